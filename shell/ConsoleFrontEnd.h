#pragma once
// The steps the three console front ends share: the whole of main(), the
// command line parsed or explained, typed paths made full, and a run on the
// program's own thread that Ctrl+C asks to stop.

#include "platform/Console.h"
#include "platform/Interrupt.h"
#include "shell/ConsoleIo.h"
#include "shell/ZVException.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

// The exit status of a refused command line in every console program. The
// runs' completion codes and a program's other statuses stay below it.
inline constexpr int kExitBadCommandLine = 64;

// A console program's entry: `body` gets argv as strings and `io`. What
// escapes it ends the program with its message on the error stream and
// `failureStatus`, the program's own code for a failure it cannot name.
using ConsoleBody = int (*)(std::span<const std::string> argv, const ConsoleIo& io);
int RunConsoleProgram(int argc, const char* const* argv, const ConsoleIo& io, ConsoleBody body,
                      int failureStatus);

// What a console program prints when asked about itself.
struct ConsoleAbout {
    std::string usage;   // the help text
    std::string version; // "<Program> Version x.y.z", as its About box says
};

// Explains a refused command line above the usage text on the error stream;
// returns kExitBadCommandLine.
inline int RefuseCommandLine(const CZVException& error, const ConsoleAbout& about,
                             const ConsoleIo& io) {
    io.err << error.Message() << "\n\n" << about.usage << EndLine;
    return kExitBadCommandLine;
}

// Parses argv into the command line (a CCommandLineParser record with help
// and version flags). A refused command line is explained above the usage
// text on the error stream and ends the program with kExitBadCommandLine;
// help prints the usage, version the version line, on the output, and end
// it with 0. Nothing returned: the run goes on.
template <class CommandLine>
std::optional<int> ParseConsoleCommandLine(CommandLine& commandLine,
                                           std::span<const std::string> argv,
                                           const ConsoleAbout& about, const ConsoleIo& io) {
    try {
        commandLine.Parse(argv);
    } catch (const CZVException& error) {
        return RefuseCommandLine(error, about, io);
    }
    if (commandLine.m_bHelp) {
        io.out << about.usage << EndLine;
        return 0;
    }
    if (commandLine.m_bVersion) {
        io.out << about.version << EndLine;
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
