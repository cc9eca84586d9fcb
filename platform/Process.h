#pragma once
// What a program asks of its own process and of the machine it runs on.

#include "platform/FileIo.h"

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// Full path of the running executable.
std::string GetExecutablePath();

// The current folder, without a trailing separator (but for the root itself).
std::string GetCurrentFolder();

// The folder for the process's own scratch files: $TMPDIR when it names an
// absolute path, /tmp otherwise.
std::string GetTemporaryFolder();

// Replaces this process by the program at the full path `path`, that very
// file (never one looked up on PATH), with `arguments` (its name first) and
// this process's environment. Returns only when that failed, with the
// reason: a relative path, a file that is missing, not a regular file, not
// executable by this process or not a program.
OsError ReplaceProcess(const std::string& path, std::span<const std::string> arguments);

// Makes every large block the process frees go back to the system at once.
// By default the C library keeps blocks up to the size of the largest one
// freed so far for reuse, and a run that takes buffers of a few megabytes
// for one file after another (on several threads) then holds the pieces of
// all of them at once.
void ReturnLargeBlocksOnFree();

// Total physical memory in bytes.
uint64_t GetPhysicalMemory();

// Bits nobody can guess, from the system's random source; where that is not
// available, bits that at least differ between processes and calls.
uint64_t RandomSeed();

// True when the process may give files to other owners (it runs as the
// superuser).
bool CanChangeOwners();

// True when the user's locale (LC_ALL, LC_MESSAGES, LANG, the first one set)
// asks for Russian.
bool UserPrefersRussian();

// For crash tests only: when the environment variable ZV_STOP_AT is `name`
// or `name:N`, the process is killed outright (as by SIGKILL, nothing
// cleaned up) the first or the N-th time it passes the point `name`.
void StopPoint(const char* name);

} // namespace platform
