#pragma once
// The console mode of the checksum-image tool.

#include "tovinw/ConsoleSink.h"

#include <span>
#include <string>

// Parses the command line (program name first), runs the command and returns
// the exit status: the command's outcome, or kExitBadCommandLine after the
// message and the usage on the error stream. Paths from the command line are
// made absolute against `currentFolder`.
int RunTovinConsole(std::span<const std::string> argv, const std::string& currentFolder,
                    const ConsoleIo& io);
