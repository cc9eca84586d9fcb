#pragma once

#include <span>
#include <string>

// Exit statuses besides the run's completion codes (documented in the usage).
inline constexpr int kExitBadCommandLine = 64;
inline constexpr int kExitNotOverwritten = 65;

// The console mode from argv (program name first) to the exit status.
int ConsoleMain(std::span<const std::string> args);
