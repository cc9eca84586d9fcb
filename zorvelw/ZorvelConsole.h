#pragma once
// The console mode of the diff maker: the command line fills the fields and
// starts the run at once; its completion code becomes the exit status.

#include "shell/ConsoleIo.h"
#include "zorvelw/DiffRun.h"

#include <span>
#include <string>

// An existing diff file that was not to be overwritten; a refused command
// line or critical size gives kExitBadCommandLine.
inline constexpr int kExitNotOverwritten = 65;

// argv as main() gets it (program name first); paths from the command line
// are made absolute against `currentFolder`; the run goes on this thread
// through `threadProc` (the program's DiffThreadProc). Returns the exit status.
int RunZorvelConsole(std::span<const std::string> argv, const std::string& currentFolder,
                     int (*threadProc)(DiffRun*), const ConsoleIo& io);
