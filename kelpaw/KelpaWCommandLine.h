#pragma once
// The patcher's console command line: the diff file, the target folder,
// help, and the switch that keeps the program in the terminal.

#include "shell/CommandLineParser.h"

#include <span>
#include <string>

class CKelpaWCommandLine : public CCommandLineParser<CKelpaWCommandLine> {
public:
    CKelpaWCommandLine();

    // argv as main() gets it: the program name first. Throws CException for
    // the first argument that cannot be taken.
    void Parse(std::span<const std::string> argv);

    bool m_bHelp = false;
    bool m_bConsole = false;
    bool m_bVersion = false;
    bool m_bQuiet = false;         // warnings and errors only
    std::string m_strDiffFile;     // empty: not given
    std::string m_strTargetFolder; // empty: not given

    static std::span<const SwitchEntry> Switches();
};
