/*
 * Fixes the ids by which the template's rows and CKelpaWDlg refer to the same controls, and
 * declares access to the finished template.
 */
#pragma once
// The patcher's dialog template.

#include "shell/DialogTemplate.h"

// The template also uses IDOK and ID_HELP, which are not defined here; a new id must differ from
// those too.
enum KelpaWControlId : int {
    IDC_PROGRESS_LABEL = 1000,
    IDC_UNPACK_PROGRESS = 1001,
    IDC_TARGET_FOLDER = 1005,
    IDC_BROWSE_TARGET = 1006,
    IDC_PATCH_START = 1007,
    IDC_PATCH_DIFF_FILE = 1008,
    IDC_BROWSE_PATCH_DIFF = 1009,
    IDC_WARNINGS = 1010,
    IDC_PATCH_TERMINATE = 1012,
    IDC_PATCH_STATUS = 1013,
    IDC_TARGET_LABEL = 1016,
    IDC_PATCH_DIFF_LABEL = 1017,
};

const DialogTemplate& KelpaWMainTemplate();
