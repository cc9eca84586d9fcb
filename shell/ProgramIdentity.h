#pragma once
// What the dialog frame shows of a program: its name and version, the title
// and About texts, and its main help page.

#include "shell/StringTable.h"

#include <string>
#include <string_view>

struct ProgramIdentity {
    std::string_view name; // "ZorvelW"
    int nMajor = 0;
    int nMinor = 0;
    int nBuild = 0;
    const CStringTable* strings = nullptr;
    unsigned nTitleId = 0;      // "... - Version %1!d!.%2!d!.%3!d!"
    unsigned nAboutEntryId = 0; // the About entry's text; empty: no entry
    std::string_view aboutCaption[2];
    std::string_view versionLine[2];
    std::string_view mainHelpTopic; // relative to the help folder

    std::string_view AboutCaption(Language language) const {
        return aboutCaption[language == Language::Russian ? 1 : 0];
    }
    std::string_view VersionLine(Language language) const {
        return versionLine[language == Language::Russian ? 1 : 0];
    }
};

// The main window's title: the title string with the three version numbers.
std::string WindowTitle(const ProgramIdentity& program);

// The About entry's text in the user's language (empty when the program has none).
std::string AboutEntryText(const ProgramIdentity& program);
