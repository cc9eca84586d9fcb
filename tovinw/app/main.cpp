// TovinW in a terminal: stores a checksum image of a folder or checks a
// folder against one.

#include "platform/Process.h"
#include "shell/ConsoleFrontEnd.h"
#include "tovinw/TovinConsole.h"

int main(int argc, char** argv) {
    return RunConsoleProgram(
        argc, argv, StandardConsoleIo(),
        [](std::span<const std::string> arguments, const ConsoleIo& io) {
            return RunTovinConsole(arguments, platform::GetCurrentFolder(), io);
        },
        static_cast<int>(ImageOutcome::failed));
}
