/*
 * Numbers the controls of three dialogs and declares the functions that return their templates. A
 * view passes its template to the TemplateDialog base and then reaches its controls through these
 * ids, so an id has to match the one used in the template.
 */
#pragma once
// The diff maker's dialog templates: the main dialog, the statistics dialog
// and the registry browser.

#include "shell/DialogTemplate.h"

enum ZorvelControlId : int {
    IDC_OLD_FOLDER = 1003,
    IDC_BROWSE_OLD = 1004,
    IDC_NEW_FOLDER = 1005,
    IDC_BROWSE_NEW = 1006,
    IDC_START = 1007,
    IDC_DIFF_FILE = 1008,
    IDC_BROWSE_DIFF = 1009,
    IDC_CRITICAL_SIZE = 1010,
    IDC_CRITICAL_LINE = 1011,
    IDC_TERMINATE = 1012,
    IDC_STATUS_AREA = 1013,
    IDC_CURRENT_PROGRESS = 1014,
    IDC_OLD_LABEL = 1015,
    IDC_NEW_LABEL = 1016,
    IDC_DIFF_LABEL = 1017,
    IDC_CRITICAL_LABEL = 1018,
    IDC_COMPRESS_PROGRESS = 1019,
    IDC_CURRENT_LABEL = 1020,
    IDC_COMPRESS_LABEL = 1021,
    IDC_MAKE_SFX = 1022,
    IDC_REGISTRY_LABEL = 1023,
    IDC_REGISTRY_PATH = 1024,
    IDC_BROWSE_REGISTRY = 1025,
    IDC_TITLE_LABEL = 1026,
    IDC_WINDOW_TITLE = 1027,
    IDC_REGISTRY_LOOKUP = 1028,
    // The statistics dialog.
    IDC_STAT_TEXT = 1029,
    IDC_SORT_ELIMINATED = 1030,
    IDC_SORT_RATIO = 1031,
    IDC_SORT_SOURCE = 1032,
    IDC_SORT_DIFF = 1033,
    // The registry browser.
    IDC_REG_ROOT = 1024,
    // 1024, 1026 and 1027 repeat IDC_REGISTRY_PATH, IDC_TITLE_LABEL and IDC_WINDOW_TITLE, so an id
    // names one control only within its own dialog.
    IDC_REG_TREE = 1026,
    IDC_REG_VALUE = 1027,
};

const DialogTemplate& ZorvelMainTemplate();
const DialogTemplate& StatisticsTemplate();
const DialogTemplate& RegistryBrowserTemplate();
