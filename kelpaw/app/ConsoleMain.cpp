/*
 * Passes the command line to RunConsoleProgram with a callback that starts RunKelpaWConsole, and
 * looks up the executable's path and current folder inside that callback.
 */
#include "kelpaw/app/ConsoleMain.h"

#include "kelpaw/KelpaWConsole.h"
#include "platform/Process.h"
#include "shell/ConsoleFrontEnd.h"

int KelpaWConsoleMain(int argc, char** argv) {
    return RunConsoleProgram(
        argc, argv, StandardConsoleIo(),
        [](std::span<const std::string> arguments, const ConsoleIo& io) {
            return RunKelpaWConsole(arguments, platform::GetExecutablePath(),
                                    platform::GetCurrentFolder(), io);
        },
        runUnknownError);
}
