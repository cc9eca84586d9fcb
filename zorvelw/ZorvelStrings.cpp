#include "zorvelw/ZorvelStrings.h"

namespace {

// Sorted by id; keep each new entry at its place.
constexpr StringEntry kEntries[] = {
    {IDS_ABOUT_ENTRY, "&About ZorvelW...", "О программе ZorvelW..."},
    {IDS_SELECT_OLD_FOLDER, "Select folder with old version files",
     "Выберите папку с файлами старой версии"},
    {IDS_SELECT_NEW_FOLDER, "Select folder with new version files",
     "Выберите папку с файлами новой версии"},
    {IDS_PLAIN_FILTER, "All Files\n*.*\nZorvel Files\n*.zv\n",
     "Все файлы\n*.*\nФайлы обновлений\n*.zv\n"},
    {IDS_CANNOT_CREATE_DIFF, "Can't create Diff file.", "Не удается создать файл обновления"},
    {IDS_CRITICAL_SIZE_SET, "Critical size set to %1!ld!MB",
     "Пороговый размер установлен в %1!ld!MB"},
    {IDS_NO_OLD_FOLDER, "Folder with old version files does not exist or cannot be accessed.",
     "Папка с файлами старой версии не существует или недоступна"},
    {IDS_NO_NEW_FOLDER, "Folder with new version files does not exist or cannot be accessed.",
     "Папка с файлами новой версии не существует или недоступна"},
    {IDS_WRITE_FAILED, "Error writing Diff file.", "Ошибка записи файла обновления"},
    {IDS_STATUS_ADDED, "Added: %1!s!", "Добавлено: %1!s!"},
    {IDS_STATUS_CHANGED, "Changed: %1!s!", "Изменено: %1!s!"},
    {IDS_SFX_FILTER, "All Files\n*.*\nZorvel Self-extracting Files\n*.exe\n",
     "Все файлы\n*.*\nСамораспаковывающиеся файлы обновления\n*.exe\n"},
    {IDS_STATUS_SCANNING, "Scanning: %1!s!", "Сканирование: %1!s!"},
    {IDS_CANCELLED, "Operation canceled by user", "Операция прервана пользователем"},
    {IDS_CANNOT_CLOSE, "Can't close program.\nTerminate execution first.",
     "Нельзя закрыть программу\nНеобходимо сначала прервать выполнение"},
    {IDS_OVERWRITE_QUESTION, "File already exist. overwrite it?",
     "Файл уже существует. Переписать?"},
    {IDS_TITLE, "Zorvel for Windows - Version %1!d!.%2!d!.%3!d!",
     "Zorvel для Windows - Версия %1!d!.%2!d!.%3!d!"},
    {IDS_NO_SFX_MODULE,
     "Can't open the file KelpaW.exe to create SFX module.\n"
     "File must be located in the programs folder.",
     "Не удается открыть файл KelpaW.exe для создания самораспаковывающегося модуля.\n"
     "Файл должен находиться в каталоге запуска программы."},
    {IDS_BAD_SFX_MODULE, "Invalid SFX module file KelpaW.exe", "Неподходящий файл KelpaW.exe"},
    {IDS_STAT_ENTRY, "%1!s!:\r\n    File:%2!8ld!, Diff:%3!8ld! (%6!s!%4!ld!byte(s), %5!ld!%%)\r\n",
     "%1!s!:\r\n    Файл:%2!8ld!, Обн:%3!8ld! (%6!s!%4!ld!байт, %5!ld!%%)\r\n"},
    {IDS_UNKNOWN_SWITCH, "Unknown command line switch: %1!s!",
     "Неизвестный ключ командной строки: %1!s!"},
    {IDS_DUPLICATE_SWITCH, "Duplicate command line switch: %1!s!",
     "Дублирующийся ключ командной строки: %1!s!"},
    {IDS_USAGE,
     "Command line switches:\n"
     " -h\tthis help\n"
     " -o path\tpath to old version\n"
     " -n path\tpath to new version\n"
     " -d file\tresult file\n"
     " -c size\tcritical size\n"
     " --sfx\tmake SFX file\n"
     " --pl[ain]\tmake plain diff file\n"
     "\n"
     "Additional switches for SFX diff:\n"
     " -r path\tregistry path conteined path to apply changes\n"
     " -t caption\tSFX window caption\n"
     "\n"
     "Autorun switches:\n"
     " -a\tmake diff file\n"
     " -x\texit after succeeded make diff file",
     "Ключи командной строки:\n"
     " -h\tвывести справку\n"
     " -o путь\tустановить путь к каталогу старой версии\n"
     " -n путь\tустановить путь к каталогу новой версии\n"
     " -d файл\tуказать файл результата\n"
     " -c размер\tпороговый размер\n"
     " --sfx\tсоздать саморазворачивающийся файл обновления\n"
     " --pl[ain]\tсоздать обычный файл обновления\n"
     "\n"
     "Для саморазворачивающегося обновления можно задать дополнительные параметры:\n"
     " -r путь\tветка в реестре, содержащая путь установки\n"
     " -t заголовок\tзаголовок окна\n"
     "\n"
     "Параметры автоматического запуска:\n"
     " -a\tзапустить выполнение\n"
     " -x\tпосле успешного выполнения завершить работу"},
    {IDS_TOO_FEW_ARGUMENTS, "Too few arguments for command line switch: %1!s!",
     "Недостаточно аргументов для ключа командной строки: %1!s!"},
    {IDS_INVALID_ARGUMENT, "Invalid argument for command line switch: %1!s!",
     "Неправильный атрибут ключа командной строки: %1!s!"},
    {IDS_INCOMPATIBLE_SWITCH, "Command line switch incompatible with one of previous ones: %1!s!",
     "Ключ несовместим одним из предыдущих: %1!s!"},
    {IDS_CONSOLE_USAGE,
     "\n\n"
     "Console switches:\n"
     " -y, --yes\toverwrite an existing diff file without asking\n"
     " --console\twork in the terminal, without the dialog",
     "\n\n"
     "Ключи консольного режима:\n"
     " -y, --yes\tперезаписать существующий файл обновления без вопроса\n"
     " --console\tработать в терминале, без диалогового окна"},
    {IDS_CONSOLE_EXIT_STATUS,
     "\n\n"
     "Exit status: 0 when the diff file is complete, 1 to 7 when the run failed\n"
     "(the code of its message), 64 for a bad command line or critical size,\n"
     "65 when an existing diff file was not to be overwritten. Ctrl+C, a closed\n"
     "terminal or a termination request stops the run (status 5); a second one ends\n"
     "the program.",
     "\n\n"
     "Код завершения: 0, если файл обновления создан, от 1 до 7 при ошибке\n"
     "(код её сообщения), 64 при ошибке в командной строке или пороговом размере,\n"
     "65, если существующий файл обновления не разрешено переписать. Ctrl+C,\n"
     "закрытие терминала или запрос завершения прерывают работу (код 5); повторный\n"
     "сигнал завершает программу."},
    {IDS_CONSOLE_CRITICAL_RANGE, "Please enter an integer between 0 and 1024.",
     "Введите целое число от 0 до 1024."},
    {IDS_CONSOLE_YES_NO, " (y/n) ", " (д/н) "},
    {IDS_CONSOLE_NOT_ASKED, " No terminal to answer: not overwritten (-y overwrites).",
     " Нет терминала для ответа: файл не переписан (-y переписывает)."},
    {IDS_CONSOLE_LINK_LEAVES,
     "Link points out of the version folder, shipped as it is: %1!s! -> %2!s!",
     "Ссылка указывает за пределы папки версии и передаётся как есть: %1!s! -> %2!s!"},
};
static_assert(IsValidStringTable(kEntries));

} // namespace

const CStringTable& ZorvelStrings() {
    static constexpr CStringTable table(kEntries);
    return table;
}
