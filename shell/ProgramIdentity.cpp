/*
 * Looks up a program's title and About text in its string table, so strings must be set first.
 */
#include "shell/ProgramIdentity.h"

std::string WindowTitle(const ProgramIdentity& program) {
    return FormatString(*program.strings, program.nTitleId,
                        {program.nMajor, program.nMinor, program.nBuild});
}

std::string AboutEntryText(const ProgramIdentity& program) {
    return std::string(program.strings->Load(program.nAboutEntryId));
}
