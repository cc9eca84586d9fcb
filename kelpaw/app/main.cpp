// KelpaW in a terminal: applies a diff file, or the diff data appended to
// this executable, to a target folder.

#include "kelpaw/KelpaWConsole.h"
#include "platform/Process.h"
#include "shell/ConsoleFrontEnd.h"

int main(int argc, char** argv) {
    return RunConsoleProgram(
        argc, argv, StandardConsoleIo(),
        [](std::span<const std::string> arguments, const ConsoleIo& io) {
            return RunKelpaWConsole(arguments, platform::GetExecutablePath(),
                                    platform::GetCurrentFolder(), io);
        },
        runUnknownError);
}
