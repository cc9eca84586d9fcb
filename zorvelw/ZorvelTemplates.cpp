/*
 * Describes the program's three dialogs as constant data, which a view turns into windows: the
 * main dialog, the statistics and the registry browser. Each control row holds an id, a kind, the
 * English and the Russian text, a rectangle for each language as left, top, width and height, and
 * optional flags for its starting state. Each template joins one such table with its titles, its
 * size per language and its help page. Moving a control therefore means checking both rectangles
 * against both dialog sizes.
 */
#include "zorvelw/ZorvelTemplates.h"

namespace {

using enum ControlKind;

// Tab order is the order of the rows.
constexpr ControlTemplate kMainControls[] = {
    {IDC_OLD_LABEL,
     label,
     "Old Version Folder:",
     "Папка старой версии:",
     {5, 5, 80, 8},
     {5, 5, 95, 8}},
    {IDC_OLD_FOLDER, edit, "", "", {90, 5, 160, 12}, {100, 5, 150, 12}, flagCompletePath},
    {IDC_BROWSE_OLD, button, "...", "...", {251, 4, 14, 14}, {251, 4, 14, 14}, flagFolderIcon},
    {IDC_NEW_LABEL,
     label,
     "New Version Folder:",
     "Папка новой версии:",
     {5, 20, 80, 8},
     {5, 20, 95, 8}},
    {IDC_NEW_FOLDER, edit, "", "", {90, 20, 160, 12}, {100, 20, 150, 12}, flagCompletePath},
    {IDC_BROWSE_NEW, button, "...", "...", {251, 19, 14, 14}, {251, 19, 14, 14}, flagFolderIcon},
    {IDC_DIFF_LABEL, label, "Diff file:", "Файл обновления:", {5, 35, 80, 8}, {5, 35, 95, 8}},
    {IDC_DIFF_FILE, edit, "", "", {90, 35, 160, 12}, {100, 35, 150, 12}, flagCompletePath},
    {IDC_BROWSE_DIFF, button, "...", "...", {251, 34, 14, 14}, {251, 34, 14, 14}, flagFolderIcon},
    {IDC_CRITICAL_LABEL,
     label,
     "Critical Size (MB):",
     "Пороговый размер (MB):",
     {5, 50, 80, 8},
     {5, 50, 95, 8}},
    {IDC_CRITICAL_SIZE, edit, "", "", {90, 50, 50, 12}, {100, 50, 40, 12}, flagDigitsOnly},
    {IDC_MAKE_SFX,
     checkBox,
     "Make SFX",
     "Самораспаковывающийся",
     {145, 50, 47, 10},
     {145, 50, 105, 10}},
    // In Russian one unit less high than drawn first: the full height
    // reached into the registry browse button below it.
    {IDC_REGISTRY_LOOKUP,
     checkBox,
     "Registry Lookup",
     "Брать путь к папке обновления из реестра",
     {195, 50, 65, 10},
     {100, 80, 165, 9}},
    {IDC_REGISTRY_LABEL,
     label,
     "Registry Path:",
     "Путь реестра:",
     {5, 65, 80, 8},
     {5, 90, 95, 8},
     flagDisabled},
    {IDC_REGISTRY_PATH, edit, "", "", {90, 65, 160, 12}, {100, 90, 150, 12}, flagDisabled},
    {IDC_BROWSE_REGISTRY,
     button,
     "...",
     "...",
     {251, 64, 14, 14},
     {251, 89, 14, 14},
     flagDisabled | flagRegistryIcon},
    {IDC_TITLE_LABEL, label, "Window Title:", "Заголовок окна:", {5, 80, 80, 8}, {5, 65, 95, 8}},
    {IDC_WINDOW_TITLE, edit, "", "", {90, 80, 175, 12}, {100, 65, 165, 12}},
    {IDC_START, defaultButton, "Start!", "Запуск!", {5, 95, 50, 14}, {5, 105, 50, 14}},
    {IDC_TERMINATE,
     button,
     "Terminate",
     "Прервать",
     {60, 95, 50, 14},
     {60, 105, 50, 14},
     flagDisabled},
    {IDOK, button, "Exit", "Выход", {160, 95, 50, 15}, {160, 105, 50, 15}},
    {ID_HELP, button, "&Help", "Справка", {215, 95, 50, 15}, {215, 105, 50, 15}},
    {IDC_CRITICAL_LINE, label, "", "", {5, 115, 260, 10}, {5, 125, 260, 10}, flagCentredText},
    {IDC_STATUS_AREA, statusArea, "", "", {5, 125, 260, 10}, {5, 135, 260, 10}},
    {IDC_CURRENT_LABEL,
     label,
     "Current operation progress:",
     "Текущая операция:",
     {5, 135, 82, 8},
     {5, 145, 75, 8},
     flagDisabled},
    {IDC_CURRENT_PROGRESS, progress, "", "", {90, 135, 175, 10}, {85, 145, 180, 10}, flagDisabled},
    {IDC_COMPRESS_LABEL,
     label,
     "Compression progress:",
     "Сжатие:",
     {5, 145, 71, 8},
     {5, 155, 75, 8},
     flagDisabled},
    {IDC_COMPRESS_PROGRESS, progress, "", "", {90, 145, 175, 10}, {85, 155, 180, 10}, flagDisabled},
};

// The radioFirst row leads the three radio rows, and the group box drawn around them comes after
// them in the table. The box spans 0 to 35 in height, and the text box starts right at 35 and ends
// at 195, five units above OK.
constexpr ControlTemplate kStatControls[] = {
    {IDC_SORT_ELIMINATED,
     radioFirst,
     "Eliminated Size",
     "Размер сжатия",
     {10, 10, 70, 10},
     {10, 10, 70, 10}},
    {IDC_SORT_RATIO,
     radio,
     "Compression Ratio",
     "Процент сжатия",
     {10, 20, 73, 10},
     {10, 20, 73, 10}},
    {IDC_SORT_SOURCE,
     radio,
     "Source File Size",
     "Размер исходного файла",
     {95, 10, 104, 10},
     {90, 10, 104, 10}},
    {IDC_SORT_DIFF,
     radio,
     "Diff File Size",
     "Размер в файле обновления",
     {95, 20, 114, 10},
     {90, 20, 114, 10}},
    {IDOK, defaultButton, "OK", "OK", {160, 200, 50, 14}, {160, 200, 50, 14}},
    {IDC_STATIC, groupBox, "Sort by", "Сортировка:", {5, 0, 205, 35}, {5, 0, 205, 35}},
    {IDC_STAT_TEXT, textBox, "", "", {5, 35, 205, 160}, {5, 35, 205, 160}},
};

// The longer Russian labels push their fields right, and the fields shrink by as much to keep the
// right edge: 30 + 175 and 45 + 160 both end at 205. The drop list's height of 165 counts the
// opened list, as in Windows dialog templates, so it does not collide with the tree at 20. Both
// labels share IDC_STATIC, so that id names no single control. The value is read-only and OK
// starts disabled, so the user cannot type a value here.
constexpr ControlTemplate kRegistryControls[] = {
    {IDC_STATIC, label, "Root:", "Корень:", {5, 5, 17, 10}, {5, 5, 30, 10}},
    {IDC_REG_ROOT, dropList, "", "", {30, 5, 175, 165}, {35, 5, 170, 165}},
    {IDC_REG_TREE, tree, "", "", {5, 20, 200, 155}, {5, 20, 200, 155}},
    {IDC_STATIC, label, "Value:", "Значение:", {5, 180, 20, 8}, {5, 180, 35, 8}},
    {IDC_REG_VALUE, edit, "", "", {30, 180, 175, 12}, {45, 180, 160, 12}, flagReadOnly},
    {IDOK, defaultButton, "OK", "OK", {100, 195, 50, 14}, {100, 195, 50, 14}, flagDisabled},
    {IDCANCEL, button, "Cancel", "Отмена", {155, 195, 50, 14}, {155, 195, 50, 14}},
};

} // namespace

const DialogTemplate& ZorvelMainTemplate() {
    // The Russian dialog is ten units higher because its long Registry Lookup text has a row of
    // its own, which moves the buttons from 95 to 105 and all below them by ten as well. The last
    // progress bar ends at 155 in English and 165 in Russian, six units above the bottom edge in
    // both.
    static constexpr DialogTemplate dialog{"ZorvelW",        "ZorvelW",     {0, 0, 272, 161},
                                           {0, 0, 272, 171}, kMainControls, "zorvel/zv_main.htm"};
    // ZorvelIdentity() takes its help topic from this object, so a new help page for the main
    // dialog reaches the program's identity as well.
    return dialog;
}

const DialogTemplate& StatisticsTemplate() {
    // One size serves both languages, as only the second column of sort buttons shifts, from 95 to
    // 90. OK ends at 200 + 14 = 214, which leaves a margin of five.
    static constexpr DialogTemplate dialog{"Statistics",     "Статистика",  {0, 0, 214, 219},
                                           {0, 0, 214, 219}, kStatControls, "zorvel/zv_stat.htm"};
    return dialog;
}

const DialogTemplate& RegistryBrowserTemplate() {
    // The size follows from the controls: the fields end at 205, four units inside the width of
    // 209, and the buttons at 195 + 14 = 209, five above the bottom edge.
    static constexpr DialogTemplate dialog{"Registry Browser", "Просмотр реестра",
                                           {0, 0, 209, 214},   {0, 0, 209, 214},
                                           kRegistryControls,  "zorvel/zv_regbr.htm"};
    return dialog;
}
