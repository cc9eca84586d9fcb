#pragma once
// The dialog framework's own texts, shared by the three programs: the
// prompts of the data exchange and the help failure.

#include "shell/StringTable.h"

enum FrameStringId : unsigned {
    IDS_FRAME_PARSE_INT = 1,
    IDS_FRAME_PARSE_INT_RANGE = 2, // %1 lowest, %2 highest
    IDS_FRAME_HELP_FAILED = 3,
    IDS_FRAME_NO_DISPLAY = 4, // %1 the program
    IDS_FRAME_ABOUT_NOTICE = 5,
};

const CStringTable& FrameStrings();
