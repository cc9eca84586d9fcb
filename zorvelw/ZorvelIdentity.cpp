/*
 * Ties the program's name and version numbers to its string table and the main dialog's help
 * topic, in one shared object that lives until the program ends.
 */
#include "zorvelw/ZorvelIdentity.h"

#include "zorvelw/ZorvelStrings.h"
#include "zorvelw/ZorvelTemplates.h"

const ProgramIdentity& ZorvelIdentity() {
    // The version stands here as three numbers and again in both About texts, and
    // IDS_CONSOLE_VERSION spells it out in two languages more. A new version has to change all of
    // them together.
    static const ProgramIdentity identity{
        "ZorvelW",
        4,
        2,
        0,
        &ZorvelStrings(),
        IDS_TITLE,
        IDS_ABOUT_ENTRY,
        {"About ZorvelW", "О программе ZorvelW"},
        {"ZorvelW Version 4.2.0", "ZorvelW версия 4.2.0"},
        ZorvelMainTemplate().helpTopic,
    };
    return identity;
}
