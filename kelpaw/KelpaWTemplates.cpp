/*
 * Describes the patcher's main dialog as constant data: a row for each control with its id, kind,
 * English and Russian text, a rectangle for each language and optional flags. Rectangles are x, y,
 * width, height. The longer Russian labels push the edit fields from x 75 to 90, and the width
 * drops from 160 to 145, so both end at 235, just before the browse button at 236. Terminate and
 * the progress controls start disabled, which matches the idle state
 * CKelpaWDlg::EnableControls(true) restores after a run.
 */
#include "kelpaw/KelpaWTemplates.h"

namespace {

using enum ControlKind;

// Tab order is the order of the rows.
constexpr ControlTemplate kControls[] = {
    {IDC_PATCH_DIFF_LABEL, label, "Diff file:", "Файл обновления:", {5, 5, 70, 8}, {5, 5, 70, 8}},
    {IDC_PATCH_DIFF_FILE, edit, "", "", {75, 5, 160, 12}, {90, 5, 145, 12}, flagCompletePath},
    {IDC_BROWSE_PATCH_DIFF,
     button,
     "...",
     "...",
     {236, 4, 14, 14},
     {236, 4, 14, 14},
     flagFolderIcon},
    {IDC_TARGET_LABEL,
     label,
     "Target Folder:",
     "Папка для изменения:",
     {5, 20, 65, 8},
     {5, 20, 80, 8}},
    {IDC_TARGET_FOLDER, edit, "", "", {75, 20, 160, 12}, {90, 20, 145, 12}, flagCompletePath},
    {IDC_BROWSE_TARGET, button, "...", "...", {236, 19, 14, 14}, {236, 19, 14, 14}, flagFolderIcon},
    {IDC_PATCH_START, defaultButton, "Start!", "Запуск!", {5, 35, 50, 14}, {5, 35, 50, 14}},
    {IDC_PATCH_TERMINATE,
     button,
     "Terminate",
     "Прервать",
     {60, 35, 50, 14},
     {60, 35, 50, 14},
     flagDisabled},
    {IDOK, button, "Exit", "Выход", {145, 35, 50, 15}, {145, 35, 50, 15}},
    {ID_HELP, button, "&Help", "Справка", {200, 35, 50, 15}, {200, 35, 50, 15}},
    {IDC_PROGRESS_LABEL,
     label,
     "Unpacking progress:",
     "Распаковка:",
     {5, 60, 64, 8},
     {5, 60, 42, 8},
     flagDisabled},
    {IDC_UNPACK_PROGRESS, progress, "", "", {75, 60, 175, 10}, {55, 60, 195, 10}, flagDisabled},
    {IDC_PATCH_STATUS, statusArea, "", "", {5, 70, 240, 10}, {5, 70, 240, 10}},
    {IDC_WARNINGS, textBox, "", "", {5, 80, 245, 100}, {5, 80, 245, 100}},
};

} // namespace

// The reference stays valid for the whole program. KelpaWIdentity() takes its help topic from
// here, so the topic is named once.
const DialogTemplate& KelpaWMainTemplate() {
    static constexpr DialogTemplate dialog{"KelpaW",         "KelpaW",  {0, 0, 257, 186},
                                           {0, 0, 257, 186}, kControls, "kelpa/kp_main.htm"};
    return dialog;
}
