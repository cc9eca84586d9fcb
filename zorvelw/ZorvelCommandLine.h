#pragma once
// The diff maker's command line: switches that preset every field of the
// dialog, start a run at once and end the program after success.

#include "shell/CommandLineParser.h"

#include <cstdint>
#include <span>
#include <string>

class CZorvelCommandLine : public CCommandLineParser<CZorvelCommandLine> {
public:
    CZorvelCommandLine();

    // argv as main() gets it: the program name first. Throws CException for
    // the first switch that cannot be taken; the record is then incomplete.
    void Parse(std::span<const std::string> argv);

    bool m_bAutorun = false;
    bool m_bHelp = false;
    bool m_bSfx = false;
    bool m_bPlain = false;
    bool m_bExit = false;
    std::string m_strOldFolder;
    std::string m_strNewFolder;
    std::string m_strDiffFile;
    std::string m_strRegPath;
    std::string m_strTitle;
    int32_t m_nCriticalSize = 0; // megabytes; 0: not given

    // Console front end only: answer the overwrite question with yes; stay
    // in the terminal even where a display is available; print the version,
    // errors only, the outcome as JSON.
    bool m_bYes = false;
    bool m_bConsole = false;
    bool m_bVersion = false;
    bool m_bQuiet = false;
    bool m_bJson = false;

    static std::span<const SwitchEntry> Switches();

private:
    int OnCriticalSize(int nIndex, int nLeft);
    int OnSfx(int nIndex, int nLeft);
    int OnPlain(int nIndex, int nLeft);
};
