#pragma once
// The console mode of the checksum-image tool.

#include "tovinw/ConsoleSink.h"

#include <span>
#include <string>

// Exit statuses besides the commands' outcomes (0 success, 1 changes found).
inline constexpr int kExitFailure = 2;

// Parses the command line (program name first), runs the command and returns
// the exit status; a bad command line prints its message and the usage on
// standard error and gives kExitFailure. Paths from the command line are
// made absolute against `currentFolder`.
int RunTovinConsole(std::span<const std::string> argv, const std::string& currentFolder,
                    const ConsoleIo& io);
