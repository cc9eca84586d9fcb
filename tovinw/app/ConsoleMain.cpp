/*
 * Binds the console mode to the standard streams and the process's current folder, and supplies
 * the failed outcome as a plain status number.
 */
#include "tovinw/app/ConsoleMain.h"

#include "platform/Process.h"
#include "shell/ConsoleFrontEnd.h"
#include "tovinw/TovinConsole.h"

int TovinConsoleMain(int argc, char** argv) {
    return RunConsoleProgram(
        argc, argv, StandardConsoleIo(),
        [](std::span<const std::string> arguments, const ConsoleIo& io) {
            return RunTovinConsole(arguments, platform::GetCurrentFolder(), io);
        },
        static_cast<int>(ImageOutcome::failed));
}
