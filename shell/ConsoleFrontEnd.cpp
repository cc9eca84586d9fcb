#include "shell/ConsoleFrontEnd.h"

#include <exception>
#include <vector>

int RunConsoleProgram(int argc, const char* const* argv, const ConsoleIo& io, ConsoleBody body,
                      int failureStatus) {
    // Output that nobody reads any more is not a reason to break off a run.
    platform::IgnoreBrokenPipe();
    try {
        const std::vector<std::string> arguments(argv, argv + argc);
        return body(arguments, io);
    } catch (const std::exception& error) {
        io.err << error.what() << EndLine;
        return failureStatus;
    }
}
