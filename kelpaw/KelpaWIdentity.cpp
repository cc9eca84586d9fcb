/*
 * Gathers the patcher's version, title and About texts and help topic into one constant record,
 * built on the first call and shared by every caller.
 */
#include "kelpaw/KelpaWIdentity.h"

#include "kelpaw/KelpaWStrings.h"
#include "kelpaw/KelpaWTemplates.h"

const ProgramIdentity& KelpaWIdentity() {
    // The numbers 4, 2, 0 are repeated in the About text here and in the IDS_CONSOLE_VERSION
    // string, so a new version has to change all of them.
    static const ProgramIdentity identity{
        "KelpaW",
        4,
        2,
        0,
        &KelpaWStrings(),
        IDS_TITLE,
        IDS_ABOUT_ENTRY,
        {"About KelpaW", "О программе KelpaW"},
        {"KelpaW Version 4.2.0", "KelpaW версия 4.2.0"},
        KelpaWMainTemplate().helpTopic,
    };
    return identity;
}
