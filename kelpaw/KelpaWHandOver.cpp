/*
 * Parses the command line only to decide whether the patcher stays in the terminal or opens its
 * window, and supplies that test to the shell with the two program names.
 */
#include "kelpaw/KelpaWHandOver.h"

#include "kelpaw/KelpaWCommandLine.h"

namespace {

bool AnswersInTheTerminal(std::span<const std::string> argv, bool /*outputRead*/) {
    CKelpaWCommandLine cmdLine;
    try {
        cmdLine.Parse(argv);
    } catch (const std::exception&) {
        return true;
    }
    // For example, "-d a.zv -t dir" sets none of these flags and opens the window, while adding -q
    // keeps the run in the terminal.
    return cmdLine.m_bConsole || cmdLine.m_bHelp || cmdLine.m_bVersion || cmdLine.m_bQuiet ||
           cmdLine.m_bList || cmdLine.m_bDryRun || cmdLine.m_bJson;
}

} // namespace

const WindowHandOver& KelpaWWindowHandOver() {
    // The name CMake gives the window program's target.
    static constexpr WindowHandOver handOver{"KelpaW", "KelpaWDialog", AnswersInTheTerminal};
    return handOver;
}
