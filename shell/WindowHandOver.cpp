/*
 * Decides at start whether this process becomes the window program or goes on in the terminal. The
 * environment and the standard streams are read once and passed to the pure form of OpensWindow,
 * where the program's own callback has the last word. A successful hand-over does not return, so
 * whatever follows it deals with failure: one line on the error stream, then the console program.
 */
#include "shell/WindowHandOver.h"

#include "platform/Console.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "shell/DisplayChoice.h"
#include "shell/StringTable.h"

#include <cstdlib>
#include <vector>

namespace {

enum : unsigned { IDS_NO_WINDOW_PROGRAM = 1 };

// A table of its own: the self-extracting module links the frame's table
// and has no use for this text.
constexpr StringEntry kEntries[] = {
    {IDS_NO_WINDOW_PROGRAM,
     "%1!s!: the window program %2!s! cannot be started (%3!s!); working in the terminal.",
     "%1!s!: не удается запустить оконную программу %2!s! (%3!s!); работа продолжается в "
     "терминале."},
};
static_assert(IsValidStringTable(kEntries));

// Errors count only when they go to a terminal: with output sent to a file and errors to a pipe,
// nobody is taken to be reading.
bool OutputRead() {
    using platform::StandardStream;
    return platform::IsTerminal(StandardStream::output) ||
           platform::IsPipe(StandardStream::output) || platform::IsTerminal(StandardStream::error);
}

// Replaces this process by the window program with the same arguments.
// Returns only when that failed: the line that tells the user so.
std::string HandOverToWindow(const WindowHandOver& handOver, std::span<const std::string> argv) {
    const std::string windowProgram = platform::JoinPath(
        platform::FolderOf(platform::GetExecutablePath()), handOver.windowProgram);
    std::vector<std::string> arguments(argv.begin(), argv.end());
    // An empty argument list stays empty, since front() needs an element.
    if (!arguments.empty())
        arguments.front() = windowProgram;
    const platform::OsError error = platform::ReplaceProcess(windowProgram, arguments);
    static constexpr CStringTable table(kEntries);
    return FormatString(
        table, IDS_NO_WINDOW_PROGRAM,
        {std::string(handOver.program), windowProgram, platform::DescribeError(error)});
}

} // namespace

bool OpensWindow(std::span<const std::string> argv, const char* display, const char* waylandDisplay,
                 bool outputRead, const WindowHandOver& handOver) {
    // The callback is asked only once a display is named.
    return DisplayNamed(display, waylandDisplay) && !handOver.staysInTerminal(argv, outputRead);
}

bool OpensWindow(std::span<const std::string> argv, const WindowHandOver& handOver) {
    return OpensWindow(argv, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), OutputRead(),
                       handOver);
}

int HandOverOrRunInTerminal(int argc, char** argv, const WindowHandOver& handOver,
                            int (*consoleMain)(int, char**)) {
    const std::vector<std::string> arguments(argv, argv + argc);
    if (OpensWindow(arguments, handOver)) {
        // Reached only after a failed start; control then falls through to consoleMain with the
        // untouched argc and argv.
        platform::WriteStandard(platform::StandardStream::error,
                                HandOverToWindow(handOver, arguments) + "\n");
    }
    return consoleMain(argc, argv);
}
