/*
 * Hands main()'s arguments to RunConsoleProgram, whose callback starts RunZorvelConsole with the
 * current folder, read at that moment, and DiffThreadProc.
 */
#include "zorvelw/app/ConsoleMain.h"

#include "platform/Process.h"
#include "shell/ConsoleFrontEnd.h"
#include "zorvelw/DiffRun.h"
#include "zorvelw/ZorvelConsole.h"

int ZorvelConsoleMain(int argc, char** argv) {
    return RunConsoleProgram(
        argc, argv, StandardConsoleIo(),
        [](std::span<const std::string> arguments, const ConsoleIo& io) {
            return RunZorvelConsole(arguments, platform::GetCurrentFolder(), DiffThreadProc, io);
        },
        diffWriteFailed);
}
