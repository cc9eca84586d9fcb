// TovinW in a terminal: stores a checksum image of a folder or checks a
// folder against one.

#include "platform/Console.h"
#include "platform/Process.h"
#include "tovinw/TovinConsole.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> arguments(argv, argv + argc);
        const ConsoleIo io{std::cout, std::cerr, std::cin,
                           platform::IsTerminal(platform::StandardStream::input),
                           platform::IsTerminal(platform::StandardStream::error)};
        return RunTovinConsole(arguments, platform::GetCurrentFolder(), io);
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return kExitFailure;
    }
}
