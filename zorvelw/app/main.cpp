// ZorvelW, the diff maker. Until its dialog exists it always works in the
// terminal: the command line fills the fields and starts the run at once.

#include "platform/Process.h"
#include "shell/ConsoleFrontEnd.h"
#include "zorvelw/ZorvelConsole.h"

int main(int argc, char** argv) {
    return RunConsoleProgram(
        argc, argv, StandardConsoleIo(),
        [](std::span<const std::string> arguments, const ConsoleIo& io) {
            return RunZorvelConsole(arguments, platform::GetCurrentFolder(), DiffThreadProc, io);
        },
        diffWriteFailed);
}
