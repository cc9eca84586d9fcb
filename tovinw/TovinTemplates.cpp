/*
 * Describes the main dialog as constant data: one row per control with its text and rectangle in
 * English and Russian, gathered into a single template. The window builds itself from it, and the
 * program identity takes its help topic from it.
 */
#include "tovinw/TovinTemplates.h"

namespace {

using enum ControlKind;

// Tab order is the order of the rows. Exit is the button that Enter
// presses: Enter in an edit box closes the program, as Esc does.
constexpr ControlTemplate kControls[] = {
    {IDC_FOLDER_LABEL, label, "Folder:", "Папка:", {5, 5, 22, 8}, {5, 5, 45, 8}},
    {IDC_CHECK_FOLDER, edit, "", "", {40, 5, 160, 12}, {50, 5, 150, 12}, flagCompletePath},
    {IDC_BROWSE_FOLDER, button, "...", "...", {205, 5, 12, 12}, {205, 5, 12, 12}},
    {IDC_IMAGE_LABEL, label, "CRC File:", "Файл CRC:", {5, 20, 29, 8}, {5, 20, 45, 8}},
    {IDC_IMAGE_FILE, edit, "", "", {40, 20, 160, 12}, {50, 20, 150, 12}, flagCompletePath},
    {IDC_BROWSE_IMAGE, button, "...", "...", {205, 20, 12, 12}, {205, 20, 12, 12}},
    {IDC_CREATE, button, "Create", "Создать", {5, 35, 50, 14}, {5, 35, 50, 14}},
    {IDC_VERIFY, button, "Verify", "Проверить", {60, 35, 50, 14}, {60, 35, 50, 14}},
    {IDC_SCAN_LABEL, label, "Current:", "Текущий:", {5, 55, 24, 8}, {5, 55, 35, 8}, flagDisabled},
    {IDC_OUTPUT, textBox, "", "", {5, 65, 215, 130}, {5, 65, 215, 130}},
    {IDOK, defaultButton, "Exit", "Выход", {115, 35, 50, 14}, {115, 35, 50, 14}},
    {ID_HELP, button, "&Help", "Справка", {170, 35, 50, 14}, {170, 35, 50, 14}},
};

} // namespace

// The second rectangles make room for longer Russian labels without moving the right edge: the
// folder box goes from x 40, width 160 to x 50, width 150, and both end at 200, before the browse
// button at 205. A wider label needs its edit box shifted the same way.
const DialogTemplate& TovinMainTemplate() {
    static constexpr DialogTemplate dialog{"TovinW",         "TovinW",  {0, 0, 224, 199},
                                           {0, 0, 224, 199}, kControls, "tovin/tv_main.htm"};
    return dialog;
}
