/*
 * Builds the tool's identity record once, on first use. The version stands here as numbers and as
 * text, and again in IDS_CONSOLE_VERSION: change them together.
 */
#include "tovinw/TovinIdentity.h"

#include "tovinw/TovinStrings.h"
#include "tovinw/TovinTemplates.h"

const ProgramIdentity& TovinIdentity() {
    static const ProgramIdentity identity{
        "TovinW",
        1,
        0,
        4,
        &TovinStrings(),
        IDS_TITLE,
        IDS_ABOUT_ENTRY,
        {"About TovinW", "О программе TovinW"},
        {"TovinW Version 1.0.4", "TovinW Version 1.0.4"},
        TovinMainTemplate().helpTopic,
    };
    return identity;
}
