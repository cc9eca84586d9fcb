#include "zorvelw/ZorvelHandOver.h"

#include "zorvelw/ZorvelCommandLine.h"

#include <exception>

namespace {

bool AnswersInTheTerminal(std::span<const std::string> argv, bool outputRead) {
    // Parsing stops at the first refused switch; what came before it counts.
    CZorvelCommandLine cmdLine;
    try {
        cmdLine.Parse(argv);
    } catch (const std::exception&) {
    }
    return cmdLine.m_bConsole || cmdLine.m_bYes || cmdLine.m_bQuiet || cmdLine.m_bJson ||
           cmdLine.m_bVersion || (cmdLine.m_bHelp && outputRead);
}

} // namespace

const WindowHandOver& ZorvelWindowHandOver() {
    // The name CMake gives the window program's target.
    static constexpr WindowHandOver handOver{"ZorvelW", "ZorvelWDialog", AnswersInTheTerminal};
    return handOver;
}
