/*
 * Numbers the dialog's controls, so that the template's rows and the code that reads, fills or
 * disables a control mean the same one.
 */
#pragma once
// The checksum-image tool's dialog template.

#include "shell/DialogTemplate.h"

enum TovinControlId : int {
    IDC_CREATE = 1000,
    IDC_VERIFY = 1001,
    IDC_SCAN_LABEL = 1003,
    IDC_FOLDER_LABEL = 1004,
    IDC_CHECK_FOLDER = 1005,
    IDC_BROWSE_FOLDER = 1006,
    IDC_IMAGE_LABEL = 1007,
    IDC_IMAGE_FILE = 1008,
    IDC_BROWSE_IMAGE = 1009,
    IDC_OUTPUT = 1010,
};

const DialogTemplate& TovinMainTemplate();
