#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/posix/ModeMapping.h"
#include "platform/posix/TimeConversion.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

OsError Result(int returned) {
    return returned == 0 ? 0 : errno;
}

std::string UniquePart() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    char text[17];
    std::snprintf(text, sizeof text, "%08llx",
                  static_cast<unsigned long long>(generator() & 0xFFFFFFFFu));
    return text;
}

} // namespace

OsError SetAttributes(const std::string& path, uint32_t attributes) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return errno;
    const mode_t changed = posix::ApplyAttributes(status.st_mode, attributes);
    if (changed == status.st_mode)
        return 0;
    return Result(chmod(path.c_str(), changed & 07777));
}

OsError SetLastWriteTime(const std::string& path, FileTime time) {
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = posix::FromFileTime(time);
    return Result(utimensat(AT_FDCWD, path.c_str(), times, 0));
}

OsError RemoveFile(const std::string& path) {
    return Result(unlink(path.c_str()));
}

OsError RenameEntry(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system cannot refuse to replace by itself: check first.
    struct stat status {};
    if (lstat(to.c_str(), &status) == 0)
        return EEXIST;
    return Result(rename(from.c_str(), to.c_str()));
}

OsError CreateFolder(const std::string& path) {
    return Result(mkdir(path.c_str(), 0777));
}

OsError RemoveFolder(const std::string& path) {
    return Result(rmdir(path.c_str()));
}

OsError CreateTempFile(const std::string& folder, const std::string& prefix, std::string& path) {
    constexpr int kAttempts = 100;
    OsError error = EEXIST;
    for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
        const std::string candidate = JoinPath(folder, prefix + UniquePart() + ".tmp");
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            path = candidate;
            return 0;
        }
        error = errno;
    }
    return error;
}

} // namespace platform
