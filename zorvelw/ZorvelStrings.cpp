#include "zorvelw/ZorvelStrings.h"

namespace {

// Sorted by id; keep each new entry at its place.
constexpr StringEntry kEntries[] = {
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
};
static_assert(IsValidStringTable(kEntries));

} // namespace

const CStringTable& ZorvelStrings() {
    static constexpr CStringTable table(kEntries);
    return table;
}
