#pragma once
// The console command line of the checksum-image tool: which command to run
// and on which folder and image file.

#include "shell/CommandLineParser.h"

#include <span>
#include <string>

class CTovinCommandLine : public CCommandLineParser<CTovinCommandLine> {
public:
    CTovinCommandLine();

    // argv as main() gets it: the program name first. Throws CException for
    // the first switch that cannot be taken, when neither -c nor -v was
    // given without -h or --version, and for --json with -c (only the verify
    // report has a JSON shape).
    void Parse(std::span<const std::string> argv);

    bool m_bCreate = false;
    bool m_bVerify = false;
    bool m_bHelp = false;
    bool m_bVersion = false;
    bool m_bQuiet = false;   // errors only
    bool m_bJson = false;    // the verify report as JSON on the output
    bool m_bYes = false;     // answer the overwrite question with yes
    bool m_bConsole = false; // stay in the terminal even where a display is available
    std::string m_strFolder;
    std::string m_strImageFile;

private:
    int OnCreate(int nIndex, int nLeft);
    int OnVerify(int nIndex, int nLeft);

public:
    static std::span<const SwitchEntry> Switches();
};
