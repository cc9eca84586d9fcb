#pragma once
// The console mode of the patcher: the command line, the self-extracting
// check and one patch run whose completion code becomes the exit status.

#include "kelpaw/ConsoleObserver.h"

#include <span>
#include <string>

// The -1 of a damaged self-extracting diff, as a POSIX exit status.
inline constexpr int kExitDamagedSfx = 255;

// argv as main() gets it; selfPath is the running executable, checked for
// appended diff data; paths from the command line are made absolute against
// currentFolder. Returns the exit status.
int RunKelpaWConsole(std::span<const std::string> argv, const std::string& selfPath,
                     const std::string& currentFolder, const ConsoleIo& io);
