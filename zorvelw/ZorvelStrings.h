#pragma once
// The diff maker's string table.

#include "common/StringTable.h"

enum ZorvelStringId : unsigned {
    IDS_UNKNOWN_SWITCH = 122,
    IDS_DUPLICATE_SWITCH = 123,
    IDS_USAGE = 124,
    IDS_TOO_FEW_ARGUMENTS = 125,
    IDS_INVALID_ARGUMENT = 126,
    IDS_INCOMPATIBLE_SWITCH = 127,
    // The console front end's switches, appended to IDS_USAGE there.
    IDS_CONSOLE_USAGE = 900,
};

const CStringTable& ZorvelStrings();
