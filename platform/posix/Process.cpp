/*
 * Answers questions about the running process and its surroundings, such as paths, memory,
 * privilege and language, from system calls and environment variables. It also supplies a seed,
 * tunes the allocator and offers a point where a run can be made to kill itself. The functions do
 * not depend on one another.
 */
#include "platform/Process.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string_view>
#include <unistd.h>
#include <vector>

namespace platform {

std::string GetExecutablePath() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        // readlink cuts a long path without an error, so a completely filled buffer may hold a
        // truncated one; it is doubled and read again.
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

std::string GetCurrentFolder() {
    std::vector<char> buffer(PATH_MAX);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string GetTemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    if (folder != nullptr && folder[0] == '/')
        return folder;
    return "/tmp";
}

uint64_t RandomSeed() {
    uint64_t seed = 0;
    if (getentropy(&seed, sizeof seed) == 0)
        return seed;
    // Fallback without system entropy: time and process id vary between runs, and the counter
    // changes with each call that gets here.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    static std::atomic<uint64_t> calls{0};
    return (static_cast<uint64_t>(now.tv_sec) << 32) ^ static_cast<uint64_t>(now.tv_nsec) ^
           (static_cast<uint64_t>(getpid()) << 16) ^ ++calls;
}

void ReturnLargeBlocksOnFree() {
#if defined(__GLIBC__)
    // The library's own starting limit; setting it keeps it from growing.
    constexpr int kLargeBlock = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
#endif
}

uint64_t GetPhysicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

bool CanChangeOwners() {
    return geteuid() == 0;
}

// The first variable that is set and not empty decides alone: with LC_ALL=en_US and LANG=ru_RU the
// answer is false.
bool UserPrefersRussian() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return std::strncmp(value, "ru", 2) == 0;
    }
    return false;
}

void StopPoint(const char* name) {
    static const char* const wanted = std::getenv("ZV_STOP_AT");
    if (wanted == nullptr)
        return;
    const std::string_view spec(wanted);
    const std::string_view point = spec.substr(0, spec.find(':'));
    if (point != name)
        return;
    static long passed = 0;
    // A number after the colon picks the pass that kills: "name:3" lets two go by and stops at the
    // third. Without a colon the first pass does.
    const long stopAt = point.size() < spec.size() ? std::atol(wanted + point.size() + 1) : 1;
    if (++passed >= stopAt)
        kill(getpid(), SIGKILL);
}

} // namespace platform
