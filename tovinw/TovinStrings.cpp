/*
 * Holds the tool's texts in English and Russian and hands them out as one shared table. The
 * console mode, the command-line parser, the window and the program identity look texts up in it
 * by the ids of TovinStringId. The rows carry plain numbers instead of the enumerator names, so
 * nothing in the language ties the two lists together: a new text needs a row here and an
 * enumerator with the same number, as 113 is both the comparing text and IDS_COMPARING.
 */
#include "tovinw/TovinStrings.h"

namespace {

// Each row is id, English text, Russian text, in rising order of id. Both languages must keep the
// same inserts with the same types, since one set of values serves either text; the numbers let a
// translation move them. %1!08lx! pads to eight hex digits, so a checksum of 1f shows as
// 0x0000001f. Row 118 has a plain %d instead: three changes read "3 change(s) found." or "Найдено
// изменений: 3". Row 104 is a file filter made of label and pattern pairs, each part ended by a
// newline. In row 900 a tab parts a switch from its description.
constexpr StringEntry kEntries[] = {
    {101, "&About TovinW...", "О программе TovinW..."},
    {102, "Select folder for checking", "Выберите папку для проверки"},
    {104, "All Files\n*.*\nTovina Files\n*.crc\n",
     "Все файлы\n*.*\nФайлы контрольных сумм\n*.crc\n"},
    {105, "Specified folder does not exist or cannot be accessed.",
     "Указанная папка не существует или недоступна"},
    {106, "Creating an image of the specified folder...", "Создание образа указанной папки..."},
    {107, "Can't create CRC file.", "Не удается создать файл контрольных сумм"},
    {108, "File already exist. Overwrite ti?", "Файл уже существует. Перезаписать?"},
    {109, "Storing the image...", "Сортировка образа..."},
    {110, "Error writing to CRC file.", "Ошибка записи в файл контрольных сумм"},
    {111, "All right.", "Успешное завершение"},
    {112, "Can't open CRC file.", "Не удается открыть файл контрольных сумм"},
    {113, "Comparing folder with image...", "Сравнение папки с образом..."},
    {114, "Unknown format.", "Неизвестный формат"},
    {115, "Unsupported version.", "Неподдерживаемая версия"},
    {116, "Broken CRC File.", "Испорченный файл контрольных сумм"},
    {117, "No changes found.", "Изменения не обнаружены"},
    {118, "%d change(s) found.", "Найдено изменений: %d"},
    {119, "file", "файл"},
    {120, "folder", "папка"},
    {121, "Added %1!s!: %2!s!", "Добавлен(а) %1!s!: %2!s!"},
    {122, "Deleted %1!s!: %2!s!", "Удален(а) %1!s!: %2!s!"},
    {123, "File changed: %1!s!", "Файл изменен: %1!s!"},
    {124, "\tSize: Old = %1!ld!, New = %2!ld!", "\tРазмер: старый = %1!ld!, новый = %2!ld!"},
    {125, "\tCRC32: Old = 0x%1!08lx!, New = 0x%2!08lx!",
     "\tCRC32: старый = 0x%1!08lx!, новый = 0x%2!08lx!"},
    {126, "Tovin for Windows - Version %1!d!.%2!d!.%3!d!",
     "Tovin для Windows - Версия %1!d!.%2!d!.%3!d!"},
    {900,
     "Usage: TovinW (-c | -v) [-f folder] [-i file] [-y] [-q] [--json] [--console]\n"
     "       TovinW -h | --version\n"
     "\n"
     "Stores a CRC-32 image of a folder tree in a file, or compares a folder with a\n"
     "stored image and lists every added, deleted and changed file and folder.\n"
     "\n"
     " -c, --create\tstore an image of the folder in the file\n"
     " -v, --verify\tcompare the folder with the image in the file\n"
     " -f, --folder folder\tthe folder (default: Check in the current folder)\n"
     " -i, --image file\tthe image file (default: default.crc in the current folder)\n"
     " -y, --yes\toverwrite an existing image file without asking; without -y and\n"
     "\twithout a terminal to ask on, an existing image file is kept\n"
     " -q, --quiet\tprint errors only; the exit status tells the outcome\n"
     " --json\tprint the verify report as one JSON object (shape zorvel-verify,\n"
     "\tsee the README); not with -c\n"
     " --console\twork in the terminal, without the dialog (so does any other\n"
     "\tswitch: on a desktop the dialog opens for TovinW without arguments)\n"
     " -h, --help\tthis help\n"
     " --version\tthe program's name and version\n"
     "\n"
     "Exit status: 0 image stored or no changes found, 1 changes found,\n"
     "2 failure, 3 stopped by Ctrl+C, a closed terminal or a termination request\n"
     "(nothing written; a second one ends the program), 64 bad command line.\n"
     "\n"
     "Examples:\n"
     " TovinW -c -f /opt/app -i app.crc\n"
     " TovinW -v -f /opt/app -i app.crc --json",
     "Использование: TovinW (-c | -v) [-f папка] [-i файл] [-y] [-q] [--json] [--console]\n"
     "       TovinW -h | --version\n"
     "\n"
     "Сохраняет образ контрольных сумм (CRC-32) дерева папок в файле или сравнивает\n"
     "папку с сохраненным образом и перечисляет добавленные, удаленные и измененные\n"
     "файлы и папки.\n"
     "\n"
     " -c, --create\tсохранить образ папки в файле\n"
     " -v, --verify\tсравнить папку с образом из файла\n"
     " -f, --folder папка\tпапка (по умолчанию Check в текущей папке)\n"
     " -i, --image файл\tфайл образа (по умолчанию default.crc в текущей папке)\n"
     " -y, --yes\tперезаписать существующий файл образа без вопроса; без -y и без\n"
     "\tтерминала для вопроса существующий файл образа сохраняется\n"
     " -q, --quiet\tвыводить только ошибки; итог сообщает код завершения\n"
     " --json\tвывести отчет о сравнении одним объектом JSON (форма zorvel-verify,\n"
     "\tсм. README); не вместе с -c\n"
     " --console\tработать в терминале, без диалогового окна (как и с любым другим\n"
     "\tключом: на рабочем столе окно открывается для TovinW без аргументов)\n"
     " -h, --help\tвывести справку\n"
     " --version\tназвание и версия программы\n"
     "\n"
     "Код завершения: 0 образ сохранен или изменения не обнаружены,\n"
     "1 найдены изменения, 2 ошибка, 3 прервано Ctrl+C, закрытием терминала или\n"
     "запросом завершения (ничего не записано; повторный сигнал завершает программу),\n"
     "64 неправильная командная строка.\n"
     "\n"
     "Примеры:\n"
     " TovinW -c -f /opt/app -i app.crc\n"
     " TovinW -v -f /opt/app -i app.crc --json"},
    {901, "Unknown command line switch: %1!s!", "Неизвестный ключ командной строки: %1!s!"},
    {902, "Duplicate command line switch: %1!s!", "Дублирующийся ключ командной строки: %1!s!"},
    {903, "Too few arguments for command line switch: %1!s!",
     "Недостаточно аргументов для ключа командной строки: %1!s!"},
    {904, "Invalid argument for command line switch: %1!s!",
     "Неправильный атрибут ключа командной строки: %1!s!"},
    {905, "Command line switch incompatible with one of previous ones: %1!s!",
     "Ключ несовместим одним из предыдущих: %1!s!"},
    {906, "One of the switches -c and -v is needed.", "Нужен один из ключей -c и -v."},
    {909, "Operation canceled by user", "Операция прервана пользователем"},
    {910, "TovinW Version 1.0.4", "TovinW Version 1.0.4"},
    {911, "Left out, a device, pipe or socket: %1!s!",
     "Пропущено устройство, канал или сокет: %1!s!"},
};
// Evaluated by the compiler, so a table that fails the check stops the build and not a running
// program. Row 900 still has to be kept right by hand: its switches must match
// CTovinCommandLine::Switches(), its exit statuses the values of ImageOutcome, and its default
// paths those of DefaultFolder() and DefaultImageFile().
static_assert(IsValidStringTable(kEntries));

} // namespace

// Returns the same object on each call, and it lives until the program ends. Callers may therefore
// keep its address, as TovinIdentity() does.
const CStringTable& TovinStrings() {
    // Being constexpr, the table is ready before any code runs, so it can be used during the
    // start-up of other static objects without a question of order.
    static constexpr CStringTable table(kEntries);
    return table;
}
