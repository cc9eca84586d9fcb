#pragma once
// The steps the three console front ends share: the command line parsed or
// explained, typed paths made full, and a run on the program's own thread
// that Ctrl+C asks to stop.

#include "platform/Console.h"
#include "platform/Interrupt.h"
#include "shell/ZVException.h"

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

// Parses argv into the command line (a CCommandLineParser record with a help
// flag). A refused command line is explained above the usage text on `err`
// and ends the program with `refusedStatus`; help prints the usage on `out`
// and ends it with 0. Nothing returned: the run goes on.
template <class CommandLine>
std::optional<int> ParseConsoleCommandLine(CommandLine& commandLine,
                                           std::span<const std::string> argv,
                                           std::string_view usage, std::ostream& out,
                                           std::ostream& err, int refusedStatus) {
    try {
        commandLine.Parse(argv);
    } catch (const CZVException& error) {
        err << error.Message() << "\n\n" << usage << std::endl;
        return refusedStatus;
    }
    if (commandLine.m_bHelp) {
        out << usage << std::endl;
        return 0;
    }
    return std::nullopt;
}

// A path given on the command line as a full path, or the preset where none
// was given.
inline std::string GivenPathOr(const std::string& given, const std::string& preset,
                               const std::string& currentFolder) {
    return given.empty() ? preset : platform::MakeAbsolutePath(given, currentFolder);
}

// Runs `threadProc(&run)` on this thread, marked as running. An interrupt
// meanwhile sets the run's cancel flag, so that the run stops at its next
// safe point and undoes its work instead of leaving half of it behind.
template <class Run, class ThreadProc> void RunInterruptible(Run& run, ThreadProc threadProc) {
    run.bRunning = true;
    {
        const platform::InterruptFlag interrupt(run.bCancel);
        threadProc(&run);
    }
    run.bRunning = false;
}
