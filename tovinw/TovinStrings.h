#pragma once
// The checksum-image tool's string table.

#include "shell/StringTable.h"

enum TovinStringId : unsigned {
    IDS_ABOUT_ENTRY = 101,
    IDS_SELECT_FOLDER = 102,
    IDS_IMAGE_FILTER = 104,
    IDS_FOLDER_NOT_ACCESSIBLE = 105,
    IDS_CREATING_IMAGE = 106,
    IDS_CANT_CREATE_IMAGE = 107,
    IDS_OVERWRITE_IMAGE = 108,
    IDS_STORING_IMAGE = 109,
    IDS_WRITE_ERROR = 110,
    IDS_ALL_RIGHT = 111,
    IDS_CANT_OPEN_IMAGE = 112,
    IDS_COMPARING = 113,
    IDS_UNKNOWN_FORMAT = 114,
    IDS_UNSUPPORTED_VERSION = 115,
    IDS_BROKEN_IMAGE = 116,
    IDS_NO_CHANGES = 117,
    IDS_CHANGES_FOUND = 118,
    IDS_KIND_FILE = 119,
    IDS_KIND_FOLDER = 120,
    IDS_ADDED = 121,
    IDS_DELETED = 122,
    IDS_FILE_CHANGED = 123,
    IDS_SIZE_CHANGED = 124,
    IDS_CRC_CHANGED = 125,
    IDS_TITLE = 126,
    // The console front end.
    IDS_CONSOLE_USAGE = 900,
    IDS_CONSOLE_UNKNOWN_SWITCH = 901,
    IDS_CONSOLE_DUPLICATE_SWITCH = 902,
    IDS_CONSOLE_TOO_FEW_ARGUMENTS = 903,
    IDS_CONSOLE_INVALID_ARGUMENT = 904,
    IDS_CONSOLE_INCOMPATIBLE_SWITCH = 905,
    IDS_CONSOLE_NO_COMMAND = 906,
    // Said when a signal stopped the command.
    IDS_CONSOLE_STOPPED = 909,
    // The About box's version line, for --version.
    IDS_CONSOLE_VERSION = 910,
    // An entry that is no file, folder or link, left out of the scan: path.
    IDS_SPECIAL_SKIPPED = 911,
};

const CStringTable& TovinStrings();
