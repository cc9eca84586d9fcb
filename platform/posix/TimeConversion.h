/*
 * Shifts the epoch and rescales the fraction; nanoseconds below a full 100 are lost on the way to
 * FileTime.
 */
#pragma once
// Between POSIX times and FileTime (100-ns units since 1601-01-01 UTC).

#include "platform/FileSystem.h"

#include <ctime>

namespace platform::posix {

inline constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
inline constexpr int64_t kTicksPerSecond = 10000000;

inline FileTime ToFileTime(const timespec& time) {
    const int64_t seconds = static_cast<int64_t>(time.tv_sec) + kSecondsFrom1601To1970;
    // Times before 1601 become 0.
    if (seconds < 0)
        return 0;
    return static_cast<FileTime>(seconds) * kTicksPerSecond +
           static_cast<FileTime>(time.tv_nsec / 100);
}

inline timespec FromFileTime(FileTime time) {
    timespec result{};
    // Subtracting as signed numbers allows times before 1970: FileTime 0 gives -11644473600
    // seconds.
    result.tv_sec =
        static_cast<time_t>(static_cast<int64_t>(time / kTicksPerSecond) - kSecondsFrom1601To1970);
    result.tv_nsec = static_cast<long>(time % kTicksPerSecond) * 100;
    return result;
}

} // namespace platform::posix
