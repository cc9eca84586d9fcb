/*
 * Holds the framework's own texts in English and Russian, keyed by id, and hands out one shared
 * table of them.
 */
#include "shell/FrameStrings.h"

namespace {

constexpr StringEntry kEntries[] = {
    {IDS_FRAME_PARSE_INT, "Please enter an integer.", "Введите целое число."},
    {IDS_FRAME_PARSE_INT_RANGE, "Please enter an integer between %1!ld! and %2!ld!.",
     "Введите целое число от %1!ld! до %2!ld!."},
    {IDS_FRAME_HELP_FAILED, "Failed to launch help.", "Не удается открыть справку."},
    {IDS_FRAME_NO_DISPLAY, "%1!s!: the window system cannot be reached; working in the terminal.",
     "%1!s!: оконная система недоступна; работа продолжается в терминале."},
    {IDS_FRAME_ABOUT_NOTICE, "Folder updates as binary diffs.", "Обновление папок разностями."},
};
// Checked at compile time, so an entry that breaks the table's rules stops the build instead of
// failing at run time.
static_assert(IsValidStringTable(kEntries));

} // namespace

const CStringTable& FrameStrings() {
    static constexpr CStringTable table(kEntries);
    return table;
}
