// KelpaW in a terminal: applies a diff file, or the diff data appended to
// this executable, to a target folder.

#include "kelpaw/KelpaWConsole.h"
#include "platform/Console.h"
#include "platform/Process.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> arguments(argv, argv + argc);
        const KelpaWConsoleIo io{std::cout, std::cerr,
                                 platform::IsTerminal(platform::StandardStream::error)};
        return RunKelpaWConsole(arguments, platform::GetExecutablePath(),
                                platform::GetCurrentFolder(), io);
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return runUnknownError;
    }
}
