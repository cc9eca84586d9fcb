/*
 * Keeps the diff maker's texts in one constant table, each id with its English and its Russian
 * wording, and gives it out through a single accessor. Texts with variable parts carry numbered
 * inserts such as %1!s! for a text and %1!d! for a number, in the style of FormatMessage. The
 * number picks the argument and the part between the exclamation marks says how it is printed, so
 * a translation may move an insert but must keep its number and type: one argument list serves
 * both languages. A change of meaning in one wording belongs in the other too.
 */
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
     " -q, --quiet\tprint errors only\n"
     " --json\tprint the outcome and the statistics as one JSON object\n"
     "\t(shape zorvel-diff-statistics, see the README)\n"
     " --console\twork in the terminal, without the dialog\n"
     " --version\tthe program's name and version\n"
     "\n"
     "Usage: ZorvelW [-o path] [-n path] [-d file] [-c size] [--sfx | --plain]\n"
     "               [-r path] [-t caption] [-a] [-x] [-y] [-q] [--json] [--console]\n"
     "\n"
     "Makes one diff file from an old and a new version folder: every deleted, added\n"
     "and changed file and folder, with the data that rebuilds each added or changed\n"
     "file. KelpaW applies it to a copy of the old version.\n"
     "\n"
     "Every switch in detail (the long forms may be shortened to the part in\n"
     "brackets: --au[torun], --he[lp], --di[ff], --crit[size], --pl[ain],\n"
     "--reg[path], --ti[tle], --ex[it]; /a, /h, /o, /n, /d, /c, /r, /t and /x are\n"
     "the short switches too):\n"
     " -o, --old path\tthe old version folder (default: Old in the current folder)\n"
     " -n, --new path\tthe new version folder (default: New in the current folder)\n"
     " -d, --diff file\tthe diff file to write (default: default.exe, or default.zv\n"
     "\twith --plain, in the current folder); its extension is made .exe for a\n"
     "\tself-extracting diff and .zv for a plain one\n"
     " -c, --critsize size\tin megabytes, 1 to 1024: a pair of file versions larger than\n"
     "\tthis together is compared by streaming instead of in memory (default and\n"
     "\tlimit: a third of the physical memory)\n"
     " --sfx\ta self-extracting diff: KelpaW with the diff appended (the default)\n"
     " --pl[ain]\ta plain diff file, applied with KelpaW -d\n"
     " -r, --regpath value\tself-extracting only: the registry value (HKCU\\Key\\Value or\n"
     "\tHKLM\\Key\\Value) that holds the folder to patch\n"
     " -t, --title caption\tself-extracting only: the patcher's window title\n"
     "\n"
     "In the terminal the run starts at once: -a changes nothing there, and -x only\n"
     "leaves out the statistics table. On a desktop the dialog opens, unless\n"
     "--console, -y, -q, --json or --version keeps the program in the terminal; -h\n"
     "prints this help where a terminal or a script reads it, and shows it in a box\n"
     "otherwise. A terminal shows the progress on one line; the run ends with a line\n"
     "naming the file written, its kind and size, the items and the time taken.",
     "\n\n"
     "Ключи консольного режима:\n"
     " -y, --yes\tперезаписать существующий файл обновления без вопроса\n"
     " -q, --quiet\tвыводить только ошибки\n"
     " --json\tвывести итог и статистику одним объектом JSON\n"
     "\t(форма zorvel-diff-statistics, см. README)\n"
     " --console\tработать в терминале, без диалогового окна\n"
     " --version\tназвание и версия программы\n"
     "\n"
     "Использование: ZorvelW [-o путь] [-n путь] [-d файл] [-c размер] [--sfx | --plain]\n"
     "               [-r путь] [-t заголовок] [-a] [-x] [-y] [-q] [--json] [--console]\n"
     "\n"
     "Создает один файл обновления из папок старой и новой версии: все удаленные,\n"
     "добавленные и измененные файлы и папки и данные, из которых восстанавливается\n"
     "каждый добавленный или измененный файл. KelpaW применяет его к копии старой версии.\n"
     "\n"
     "Подробно о каждом ключе (длинные формы можно сокращать до части в скобках:\n"
     "--au[torun], --he[lp], --di[ff], --crit[size], --pl[ain], --reg[path],\n"
     "--ti[tle], --ex[it]; /a, /h, /o, /n, /d, /c, /r, /t и /x также короткие ключи):\n"
     " -o, --old путь\tпапка старой версии (по умолчанию Old в текущей папке)\n"
     " -n, --new путь\tпапка новой версии (по умолчанию New в текущей папке)\n"
     " -d, --diff файл\tсоздаваемый файл обновления (по умолчанию default.exe, а с\n"
     "\t--plain default.zv в текущей папке); расширение становится .exe для\n"
     "\tсаморазворачивающегося обновления и .zv для обычного\n"
     " -c, --critsize размер\tв мегабайтах, от 1 до 1024: пара версий файла, которые\n"
     "\tвместе больше этого размера, сравнивается потоком, а не в памяти (по\n"
     "\tумолчанию и не более: треть физической памяти)\n"
     " --sfx\tсаморазворачивающееся обновление: KelpaW с данными обновления\n"
     "\t(по умолчанию)\n"
     " --pl[ain]\tобычный файл обновления, применяется командой KelpaW -d\n"
     " -r, --regpath параметр\tтолько для саморазворачивающегося: параметр реестра\n"
     "\t(HKCU\\Ключ\\Параметр или HKLM\\Ключ\\Параметр) с обновляемой папкой\n"
     " -t, --title заголовок\tтолько для саморазворачивающегося: заголовок окна\n"
     "\n"
     "В терминале работа начинается сразу: -a ничего не меняет, а -x только убирает\n"
     "таблицу статистики. На рабочем столе открывается диалоговое окно, если только\n"
     "--console, -y, -q, --json или --version не оставляют программу в терминале; -h\n"
     "выводит эту справку, где ее читает терминал или сценарий, а иначе показывает ее\n"
     "в окне сообщения.\n"
     "Терминал показывает ход работы в одной строке; в конце выводится строка с именем\n"
     "созданного файла, его видом и размером, числом элементов и затраченным временем."},
    {IDS_CONSOLE_EXIT_STATUS,
     "\n\n"
     "Exit status: 0 when the diff file is complete, 1 to 7 when the run failed\n"
     "(the code of its message), 64 for a bad command line or critical size,\n"
     "65 when an existing diff file was not to be overwritten. Ctrl+C, a closed\n"
     "terminal or a termination request stops the run (status 5); a second one ends\n"
     "the program.\n"
     "\n"
     "Examples:\n"
     " ZorvelW -o app-1.0 -n app-1.1 -d app-1.1-update --plain\n"
     " ZorvelW -o app-1.0 -n app-1.1 -d setup -t \"App 1.1 update\" -y --json",
     "\n\n"
     "Код завершения: 0, если файл обновления создан, от 1 до 7 при ошибке\n"
     "(код её сообщения), 64 при ошибке в командной строке или пороговом размере,\n"
     "65, если существующий файл обновления не разрешено переписать. Ctrl+C,\n"
     "закрытие терминала или запрос завершения прерывают работу (код 5); повторный\n"
     "сигнал завершает программу.\n"
     "\n"
     "Примеры:\n"
     " ZorvelW -o app-1.0 -n app-1.1 -d app-1.1-update --plain\n"
     " ZorvelW -o app-1.0 -n app-1.1 -d setup -t \"App 1.1 update\" -y --json"},
    {IDS_CONSOLE_CRITICAL_RANGE, "Please enter an integer between 0 and 1024.",
     "Введите целое число от 0 до 1024."},
    {IDS_LINK_LEAVES, "Link points out of the version folder, shipped as it is: %1!s! -> %2!s!",
     "Ссылка указывает за пределы папки версии и передаётся как есть: %1!s! -> %2!s!"},
    {IDS_SPECIAL_ENTRY, "%1!s!: a device, pipe or socket cannot go into a diff",
     "%1!s!: устройство, канал или сокет нельзя включить в обновление"},
    {IDS_MORE_LINKS_LEAVE, "... and %1!d! more links like these.",
     "... и ещё таких ссылок: %1!d!."},
    {IDS_DOT_ENTRY, "Left out, its name begins with a full stop: %1!s!",
     "Пропущено, имя начинается с точки: %1!s!"},
    {IDS_MORE_DOT_ENTRIES, "... and %1!d! more entries left out for their names.",
     "... и ещё пропущенных из-за имени: %1!d!."},
    {IDS_CONSOLE_VERSION, "ZorvelW Version 4.2.0", "ZorvelW версия 4.2.0"},
    {IDS_CONSOLE_SUMMARY,
     "%1!s! written (%2!s!, %3!s!): %4!d! added, %5!d! changed, %6!d! deleted in %7!s! s",
     "Записан %1!s! (%2!s!, %3!s!): добавлено %4!d!, изменено %5!d!, удалено %6!d! за %7!s! с"},
    {IDS_CONSOLE_KIND_PLAIN, "plain", "обычный"},
    {IDS_CONSOLE_KIND_SFX, "self-extracting", "саморазворачивающийся"},
    {IDS_CONSOLE_COMPRESSING, "Compressing", "Сжатие"},
};
// Evaluated while compiling, so a table that fails the check does not build. Gaps between ids are
// accepted: 115 is followed by 117, and 127 by 900. The check needs kEntries to stay constexpr.
// For a new insert text, IDS_STAT_ENTRY shows the rules at work: the arguments "a.dll", 1000, 250,
// 750, 75 and "-" give "a.dll:", then on the next line "File:    1000, Diff:     250 (-750byte(s),
// 75%)". The sixth argument is printed before the fourth, 8ld pads to eight places, and the
// doubled percent sign prints one.
static_assert(IsValidStringTable(kEntries));

} // namespace

// The texts are stored raw, and their users rely on their shape. The file filters are pairs of a
// name and a pattern, each part ended by a line feed, the last one included. IDS_USAGE ends
// without a line feed, and the two console texts appended to it each begin with two: the first
// ends the line before, the second leaves a blank one. Within the usage texts a tab parts a switch
// from its description, and a continued description starts with a tab. IDS_CONSOLE_SUMMARY takes
// the size and the time as texts, so they are formatted before they are inserted.
const CStringTable& ZorvelStrings() {
    // Built at compile time, so it is ready before any code runs and may be asked for while other
    // static objects are still being set up. kEntries has static storage too, so the table may
    // refer to the entries for as long as the program runs. The usage texts in them repeat rules
    // kept elsewhere: the presets Old, New and default.exe and the exchange of .exe and .zv come
    // from ZorvelFields.cpp, so a change there needs the same change in both languages here.
    static constexpr CStringTable table(kEntries);
    // Each call gives the same object, which is never destroyed before its users. ZorvelIdentity()
    // depends on this: it stores the table's address rather than a table of its own.
    return table;
}
