#pragma once
// The diff maker's string table.

#include "shell/StringTable.h"

enum ZorvelStringId : unsigned {
    IDS_ABOUT_ENTRY = 101,
    IDS_SELECT_OLD_FOLDER = 102,
    IDS_SELECT_NEW_FOLDER = 103,
    IDS_PLAIN_FILTER = 104,
    IDS_CANNOT_CREATE_DIFF = 105,
    IDS_CRITICAL_SIZE_SET = 106,
    IDS_NO_OLD_FOLDER = 107,
    IDS_NO_NEW_FOLDER = 108,
    IDS_WRITE_FAILED = 109,
    IDS_STATUS_ADDED = 110,
    IDS_STATUS_CHANGED = 111,
    IDS_SFX_FILTER = 112,
    IDS_STATUS_SCANNING = 113,
    IDS_CANCELLED = 114,
    IDS_CANNOT_CLOSE = 115,
    IDS_OVERWRITE_QUESTION = 117,
    IDS_TITLE = 118,
    IDS_NO_SFX_MODULE = 119,
    IDS_BAD_SFX_MODULE = 120,
    IDS_STAT_ENTRY = 121,
    IDS_UNKNOWN_SWITCH = 122,
    IDS_DUPLICATE_SWITCH = 123,
    IDS_USAGE = 124,
    IDS_TOO_FEW_ARGUMENTS = 125,
    IDS_INVALID_ARGUMENT = 126,
    IDS_INCOMPATIBLE_SWITCH = 127,
    // The console front end's switches, appended to IDS_USAGE there.
    IDS_CONSOLE_USAGE = 900,
    // The console's exit statuses, appended after IDS_CONSOLE_USAGE.
    IDS_CONSOLE_EXIT_STATUS = 901,
    // The console's answer to a critical size outside 0 to 1024.
    IDS_CONSOLE_CRITICAL_RANGE = 902,
    // A link of the new version that points out of it: path, text. The
    // console prints it at once, the dialog after a successful run.
    IDS_LINK_LEAVES = 905,
    // An entry of a version folder that a diff cannot hold: path.
    IDS_SPECIAL_ENTRY = 906,
    // The dialog's box ends its list of links leaving the version with this
    // count of the ones left out.
    IDS_MORE_LINKS_LEAVE = 907,
    // An entry of the new version left out for its name: path. The console
    // prints it at once, the dialog after a successful run.
    IDS_DOT_ENTRY = 908,
    // The same box ends its list of such entries with this count.
    IDS_MORE_DOT_ENTRIES = 909,
    // The About box's version line, for --version.
    IDS_CONSOLE_VERSION = 910,
    // The line that ends a successful run: the file, its kind and size, the
    // items, the time taken.
    IDS_CONSOLE_SUMMARY = 911,
    IDS_CONSOLE_KIND_PLAIN = 912,
    IDS_CONSOLE_KIND_SFX = 913,
    // The progress line's label while the body is compressed.
    IDS_CONSOLE_COMPRESSING = 914,
};

const CStringTable& ZorvelStrings();
