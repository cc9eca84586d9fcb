/*
 * Holds the patcher's messages as pairs of English and Russian text under one id, for the dialog
 * and the console alike, and gives them out through a single shared table. Code asks for an id and
 * never names a language itself. Texts with inserts mark them as %1!s! for a string or %1!d! for a
 * number; the digit is the argument's position, not its order in the sentence.
 * IDS_WARN_NOT_RESTORED shows this: its English text prints argument 2, the temporary file, before
 * argument 1. A translation may therefore reorder its inserts freely, as long as numbers and types
 * stay the same.
 */
#include "kelpaw/KelpaWStrings.h"

namespace {

// Sorted by id; keep each new entry at its place.
constexpr StringEntry kEntries[] = {
    {IDS_ABOUT_ENTRY, "&About KelpaW...", "О программе KelpaW..."},
    {IDS_SELECT_TARGET, "Select target folder", "Выберите папку для обновления"},
    {IDS_DIFF_FILTER, "All Files\n*.*\nZorvel Files\n*.zv\n",
     "Все файлы\n*.*\nФайлы обновления\n*.zv\n"},
    {IDS_CANNOT_OPEN_DIFF, "Can't open Diff file", "Ошибка открытия файла обновления"},
    {IDS_STATUS_CURRENT, "Current: %1!s!", "Текущий: %1!s!"},
    {IDS_CANCELLED, "Operation canceled by user", "Выполнение операции прервано пользователем"},
    {IDS_CANNOT_CLOSE, "Can't close program.\nTerminate execution first.",
     "Нельзя закрыть программу.\nНеобходимо сначала прервать выполнение."},
    {IDS_PATCHED, "Patched successfully", "Обновление  успешно завершено"},
    {IDS_CHECKING, "Checking Diff File...", "Проверка файла обновления..."},
    {IDS_UNKNOWN_ERROR, "Unknown error", "Неизвестная ошибка"},
    {IDS_UNKNOWN_FORMAT, "Unknown Diff File format", "Неизвестный формат файла обновления"},
    {IDS_UNSUPPORTED_VERSION, "Unsupported Diff File version",
     "Данная версия файла обновления не поддерживается"},
    {IDS_BROKEN_DIFF, "Broken Diff File", "Испорченный файл обновления"},
    {IDS_UNEXPECTED_END, "Unexpected end of Diff file", "Неожиданный конец файла обновления"},
    {IDS_TITLE, "Kelpa for Windows - Version %1!d!.%2!d!.%3!d!",
     "Kelpa для Windows - Версия %1!d!.%2!d!.%3!d!"},
    {IDS_WARN_FOLDER_MISSING,
     "Warning: can't delete folder %1!s!\n    Issue: folder not exist or cannot be accessed",
     "Предупреждение: не удается удалить папку %1!s!\n    Проблема: папка отсутствует или "
     "недоступна"},
    {IDS_WARN_FOLDER_IS_FILE, "Warning: can't delete %1!s!\n    Issue: wanted to be a folder",
     "Предупреждение: не удается удалить %1!s!\n    Проблема: предполагается, что это должна "
     "быть папка"},
    {IDS_WARN_FILE_MISSING,
     "Warning: can't delete file %1!s!\n    Issue: file not exist or cannot be accessed",
     "Предупреждение: не удается удалить файл %1!s!\n    Проблема: файл отсутствует или "
     "недоступен"},
    {IDS_WARN_FILE_IS_FOLDER, "Warning: can't delete %1!s!\n    Issue: wanted to be a file",
     "Предупреждение: не удается удалить %1!s!\n    Проблема: предполагается, что это должен "
     "быть файл"},
    {IDS_CRC_MISMATCH, "Can't apply patch\nFile %1!s!: different CRC32",
     "Не удается выполнить обновление\nФайл %1!s!: отличается контрольная сумма (CRC32)"},
    {IDS_COMMITTING, "Fine patch, fix changes...", "Успешное обновление, закрепление изменений..."},
    {IDS_ROLLING_BACK, "Warning: can't apply patch, undo changes...",
     "Предупреждение: обновление невозможно, откат произведенных изменений..."},
    {IDS_WARN_FOLDER_NOT_REMOVED, "Warning: can't delete folder %1!s!",
     "Предупреждение: не удается удалить папку %1!s!"},
    {IDS_WARN_FILE_NOT_DELETED, "Warning: can't delete file %1!s!",
     "Предупреждение: не удается удалить файл %1!s!"},
    {IDS_WARN_NOT_RESTORED, "Warning: can't rename temporary file %2!s! to %1!s!",
     "Предупреждение: не удается переименовать временный файл %2!s! в %1!s!"},
    {IDS_WARN_ADDED_FILE, "Warning: can't delete added file %1!s!",
     "Предупреждение: не удается удалить добавленный файл %1!s!"},
    {IDS_WARN_ADDED_FOLDER, "Warning: can't delete added folder %1!s!",
     "Предупреждение: не удается удалить добавленную папку %1!s!"},
    {IDS_CANNOT_CREATE_FOLDER, "Can't create folder %1!s!", "Не удается создать папку %1!s!"},
    {IDS_FILE_MISSING, "File not exist or cannot be accessed: %1!s!",
     "Файл отсутствует или недоступен: %1!s!"},
    {IDS_FOLDER_MISSING, "Folder not exist or cannot be accessed: %1!s!",
     "Папка отсутствует или недоступна: %1!s!"},
    {IDS_NO_TEMP_FILE, "Can't create temporary file in the folder %1!s!",
     "Не удается создать временный файл в папке %1!s!"},
    {IDS_CANNOT_CREATE_FILE, "Can't create file %1!s!", "Не удается создать файл %1!s!"},
    {IDS_CANNOT_OPEN_FILE, "Can't open file %1!s!", "Не удается открыть файл %1!s!"},
    {IDS_WRONG_SIZE, "Patched file have incorrect size: %1!s!",
     "Размер обновляемого файла %1!s! отличается от ожидаемого"},
    {IDS_SELF, "<self>", "<самораспаковывающийся>"},
    {IDS_BROKEN_SFX, "Broken Self Extraction File",
     "Самораспаковывающийся файл обновления испорчен"},
    {IDS_FILE_IN_USE, "File is in use: %1!s!", "Файл используется: %1!s!"},
    {IDS_PATCHED_WITH_WARNINGS, "Patched successfully\n\nPleases, read warning messages carefully",
     "Обновление успешно завершено\n\nПожалуйста, прочитайте предупреждения, \nвозникшие в "
     "процессе обновления."},
    {IDS_SFX_TOO_SHORT, "Broken SFX file\nThe length of file is too short.",
     "Файл самораспаковывающегося обновления поврежден\nДлина файла меньше требуемой."},
    {IDS_JOURNAL_DAMAGED,
     "The record of an interrupted update is damaged: %1!s!\nNothing was changed. Check the "
     "folder, then delete that file.",
     "Журнал прерванного обновления поврежден: %1!s!\nНичего не изменено. Проверьте папку, "
     "затем удалите этот файл."},
    {IDS_TARGET_BUSY, "Another update is running on this folder: %1!s!",
     "Эта папка сейчас обновляется другим процессом: %1!s!"},
    {IDS_RECOVERED_ROLLED_BACK,
     "Warning: an interrupted update had left %1!s! half done; its changes were undone",
     "Предупреждение: прерванное обновление оставило папку %1!s! обновленной не полностью; его "
     "изменения отменены"},
    {IDS_RECOVERED_COMMITTED,
     "Warning: an interrupted update had left %1!s! half done; it was completed",
     "Предупреждение: прерванное обновление оставило папку %1!s! обновленной не полностью; оно "
     "завершено"},
    {IDS_CONSOLE_USAGE,
     "Usage: KelpaW [-d file] [-t folder] [-q] [--console]\n"
     "       KelpaW [-q] [--console] DIFF [TARGET]\n"
     "       KelpaW -l [--json] [DIFF]\n"
     "       KelpaW -n [--json] [DIFF [TARGET]]\n"
     "       KelpaW -h | --version\n"
     "\n"
     "Applies a diff file made by ZorvelW to a target folder as one transaction: every\n"
     "file it deletes or changes is checked first, and on any failure everything is\n"
     "put back as it was. DIFF and TARGET, given without switches, stand for -d and\n"
     "-t. It names the target folder first and, on a terminal, shows the item at\n"
     "work with the bytes done and the time left on one line.\n"
     "\n"
     " -d, --diff file\tdiff file to apply (default: default.zv in the current folder)\n"
     " -t, --target folder\tfolder to patch (default: Target in the current folder)\n"
     " -q, --quiet\tprint warnings and errors only\n"
     " -l, --list\tprint the diff's items (what, old and new size in bytes, path)\n"
     "\tand change nothing; no target is needed\n"
     " -n, --dry-run\tcheck the diff against the target as a run would, change\n"
     "\tnothing, and list every item that would fail, not only the first\n"
     " --json\tprint the list (shape zorvel-diff-list) or the check (shape\n"
     "\tzorvel-dry-run) as one JSON object, see the README; only with -l or -n\n"
     " --console\twork in the terminal, without the dialog\n"
     " -h, --help\tthis help\n"
     " --version\tthe program's name and version\n"
     "\n"
     "A self-extracting diff applies its own data and ignores -d; its one argument\n"
     "is the TARGET. When it names a registry value that holds a folder, that folder\n"
     "is patched instead.\n"
     "\n"
     "Exit status: the code of the run's message: 0 patched, 1 to 20 the run\n"
     "failed and what it had changed was undone; with -n, 0 when the diff would\n"
     "apply, else the code the run would end with; 64 for a bad command line,\n"
     "255 when the data of a self-extracting diff is damaged. Ctrl+C, a closed\n"
     "terminal or a termination request stops the run at its next check and undoes it\n"
     "(status 3); once the undo or the commit has begun, further ones wait for it.\n"
     "\n"
     "Examples:\n"
     " KelpaW -n app-1.1-update.zv /opt/app\n"
     " KelpaW -q app-1.1-update.zv /opt/app",
     "Использование: KelpaW [-d файл] [-t папка] [-q] [--console]\n"
     "       KelpaW [-q] [--console] ОБНОВЛЕНИЕ [ПАПКА]\n"
     "       KelpaW -l [--json] [ОБНОВЛЕНИЕ]\n"
     "       KelpaW -n [--json] [ОБНОВЛЕНИЕ [ПАПКА]]\n"
     "       KelpaW -h | --version\n"
     "\n"
     "Применяет файл обновления, созданный ZorvelW, к обновляемой папке как одно\n"
     "целое: каждый удаляемый или изменяемый файл сначала проверяется, и при любой\n"
     "ошибке все возвращается в прежнее состояние. ОБНОВЛЕНИЕ и ПАПКА без ключей\n"
     "означают то же, что -d и -t. Программа сначала называет обновляемую папку, а\n"
     "в терминале показывает в одной строке текущий элемент, обработанные байты и\n"
     "оставшееся время.\n"
     "\n"
     " -d, --diff файл\tприменяемый файл обновления (по умолчанию default.zv\n"
     "\tв текущей папке)\n"
     " -t, --target папка\tобновляемая папка (по умолчанию Target в текущей папке)\n"
     " -q, --quiet\tвыводить только предупреждения и ошибки\n"
     " -l, --list\tвывести элементы обновления (что, старый и новый размер в\n"
     "\tбайтах, путь), ничего не меняя; обновляемая папка не нужна\n"
     " -n, --dry-run\tпроверить обновление на папке, как это сделал бы запуск,\n"
     "\tничего не меняя, и перечислить все элементы, на которых он бы\n"
     "\tостановился\n"
     " --json\tвывести список (форма zorvel-diff-list) или проверку (форма\n"
     "\tzorvel-dry-run) одним объектом JSON, см. README; только с -l или -n\n"
     " --console\tработать в терминале, без диалогового окна\n"
     " -h, --help\tэта справка\n"
     " --version\tназвание и версия программы\n"
     "\n"
     "Самораспаковывающееся обновление применяет свои данные и не учитывает -d; его\n"
     "единственный аргумент - ПАПКА. Если оно указывает параметр реестра с папкой,\n"
     "обновляется эта папка.\n"
     "\n"
     "Код завершения: код сообщения о результате: 0 обновление выполнено, от 1 до 20\n"
     "обновление не выполнено, внесенные изменения отменены; с -n 0, если обновление\n"
     "применимо, иначе код, с которым завершился бы запуск; 64 при ошибке в командной\n"
     "строке, 255, если данные самораспаковывающегося обновления повреждены. Ctrl+C,\n"
     "закрытие терминала или запрос завершения прерывают обновление при следующей\n"
     "проверке и отменяют его (код 3); когда отмена или закрепление уже начаты,\n"
     "повторные сигналы ждут их окончания.\n"
     "\n"
     "Примеры:\n"
     " KelpaW -n app-1.1-update.zv /opt/app\n"
     " KelpaW -q app-1.1-update.zv /opt/app"},
    {IDS_CONSOLE_UNKNOWN_SWITCH, "Unknown command line switch: %1!s!",
     "Неизвестный ключ командной строки: %1!s!"},
    {IDS_CONSOLE_TOO_FEW_ARGUMENTS, "Too few arguments for the switch %1!s!",
     "Недостаточно аргументов для ключа %1!s!"},
    {IDS_CONSOLE_DUPLICATE_SWITCH, "Duplicate command line switch: %1!s!",
     "Повторный ключ командной строки: %1!s!"},
    {IDS_CONSOLE_INVALID_ARGUMENT, "Invalid argument for the switch %1!s!",
     "Недопустимый аргумент ключа %1!s!"},
    {IDS_CONSOLE_PROGRESS, "Unpacking", "Распаковка"},
    {IDS_CONSOLE_FINISHING_UNDO,
     "Interrupted: the changes made so far are being undone, please wait...\n",
     "Прерывание: сделанные изменения отменяются, подождите...\n"},
    {IDS_CONSOLE_FINISHING_COMMIT,
     "Interrupted: the patch is being committed and cannot be stopped now, please wait...\n",
     "Прерывание: обновление уже закрепляется и не может быть остановлено, подождите...\n"},
    {IDS_CONSOLE_VERSION, "KelpaW Version 4.2.0", "KelpaW версия 4.2.0"},
    {IDS_CONSOLE_INCOMPATIBLE_SWITCH,
     "Command line switch incompatible with one of previous ones: %1!s!",
     "Ключ несовместим с одним из предыдущих: %1!s!"},
    {IDS_CONSOLE_JSON_ALONE, "The switch %1!s! needs -l or -n", "Ключу %1!s! нужен ключ -l или -n"},
    {IDS_CONSOLE_TOO_MANY_OPERANDS, "Too many arguments: %1!s!", "Лишний аргумент: %1!s!"},
    {IDS_CONSOLE_OPERAND_AND_SWITCH, "Given both by a switch and as an argument: %1!s!",
     "Задано и ключом, и аргументом: %1!s!"},
    {IDS_CONSOLE_EMPTY_OPERAND, "An empty argument names no file or folder",
     "Пустой аргумент не задает ни файла, ни папки"},
    {IDS_CONSOLE_TARGET, "Target folder: %1!s!", "Обновляемая папка: %1!s!"},
    {IDS_CONSOLE_APPLYING, "Patching", "Обновление"},
    {IDS_CONSOLE_CHECKING_TARGET, "Checking", "Проверка"},
    {IDS_CONSOLE_DELETED_FOLDER, "deleted folder", "удалена папка"},
    {IDS_CONSOLE_DELETED_FILE, "deleted file", "удален файл"},
    {IDS_CONSOLE_ADDED_FOLDER, "added folder", "добавлена папка"},
    {IDS_CONSOLE_ADDED_FILE, "added file", "добавлен файл"},
    {IDS_CONSOLE_CHANGED_FILE, "changed file", "изменен файл"},
    {IDS_CONSOLE_FILE_STATE, "file attributes", "атрибуты файла"},
    {IDS_CONSOLE_FOLDER_STATE, "folder attributes", "атрибуты папки"},
    {IDS_CONSOLE_LIST_HEADER, "Item\nOld size\nNew size\nPath",
     "Элемент\nСтарый размер\nНовый размер\nПуть"},
    {IDS_CONSOLE_LIST_SUMMARY, "%1!d! item(s): %2!d! added, %3!d! changed, %4!d! deleted",
     "Элементов: %1!d!; добавлено: %2!d!, изменено: %3!d!, удалено: %4!d!"},
    {IDS_CONSOLE_WOULD_APPLY, "The diff would apply to %1!s!",
     "Обновление применимо к папке %1!s!"},
    {IDS_CONSOLE_WOULD_NOT_APPLY, "The diff would not apply to %1!s!: %2!d! item(s) would fail",
     "Обновление неприменимо к папке %1!s!: ошибок: %2!d!"},
    {IDS_CONSOLE_JOURNAL_PENDING,
     "Note: the folder holds the record of an interrupted update (%1!s!); a real run finishes "
     "that first, so its outcome may differ",
     "Примечание: в папке есть журнал прерванного обновления (%1!s!); настоящий запуск сначала "
     "завершит его, поэтому результат может отличаться"},
};
// Runs while compiling, which is possible because the table is constexpr, so a table that
// IsValidStringTable rejects stops the build instead of failing at a user's desk. When an entry
// changes, keep its inserts equal in both languages, since the caller passes one argument list for
// either. IDS_CONSOLE_WOULD_NOT_APPLY, for instance, takes the folder as %1!s! and the number of
// failing items as %2!d! in both; swapping the types in one language would make that text read a
// number as a string.
static_assert(IsValidStringTable(kEntries));

} // namespace

// Callers hold on to the result: KelpaWIdentity() stores its address, so it must stay valid until
// the program ends. Some entries are lists in one string, and their line breaks are separators,
// not layout. IDS_DIFF_FILTER alternates a label and a pattern, each closed by a line break: "All
// Files", "*.*", "Zorvel Files", "*.zv". IDS_CONSOLE_LIST_HEADER holds four column names with
// breaks only between them. A break added or dropped in one language would shift the parts that
// follow it.
const CStringTable& KelpaWStrings() {
    // Being constexpr, the table is ready before any code runs, so the first call builds nothing
    // and the dialog's thread and the worker can both call this without a lock. It is built from
    // kEntries, which has static storage as well and so lasts as long as the table. The usage text
    // in there documents behaviour kept elsewhere: its exit status 255 is kExitDamagedSfx, and its
    // switches are those the command line parser takes. A change to either has to be carried into
    // both languages of that entry.
    static constexpr CStringTable table(kEntries);
    return table;
}
