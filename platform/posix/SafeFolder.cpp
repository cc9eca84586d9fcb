#include "platform/SafeFolder.h"

#include "platform/Path.h"
#include "platform/posix/ModeMapping.h"
#include "platform/posix/TimeConversion.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

OsError Result(int returned) {
    return returned == 0 ? 0 : errno;
}

// A descriptor that closes itself.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Descriptor() {
        if (m_fd >= 0)
            close(m_fd);
    }
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Where an entry is: the open folder that holds it and its own name. The
// root is reached by its path as given (links in it followed, as the user
// chose it); everything below it without following any link.
struct Location {
    Descriptor folder;
    std::string name;
    bool isRoot = false;

    int FolderFd() const { return isRoot ? AT_FDCWD : folder.Get(); }
    int NoFollow() const { return isRoot ? 0 : AT_SYMLINK_NOFOLLOW; }
};

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

OsError OpenFolderBelow(Descriptor& folder, std::string_view component) {
    const int fd = openat(folder.Get(), std::string(component).c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0)
        return errno == ELOOP ? ENOTDIR : errno;
    Descriptor opened(fd);
    struct stat status {};
    if (fstat(fd, &status) != 0)
        return errno;
    if (!S_ISDIR(status.st_mode))
        return ENOTDIR;
    folder = std::move(opened);
    return 0;
}

OsError Locate(const std::string& root, std::string_view relative, Location& location) {
    if (relative.empty()) {
        location.isRoot = true;
        location.name = root;
        return 0;
    }
    Descriptor folder(open(root.c_str(), kFolderFlags));
    if (folder.Get() < 0)
        return errno;
    const std::string_view parent = ParentOf(relative);
    size_t start = 0;
    while (start < parent.size()) {
        size_t end = parent.find(kPathSeparator, start);
        if (end == std::string_view::npos)
            end = parent.size();
        if (const OsError error = OpenFolderBelow(folder, parent.substr(start, end - start)))
            return error;
        start = end + 1;
    }
    location.folder = std::move(folder);
    location.name = std::string(relative.substr(parent.empty() ? 0 : parent.size() + 1));
    return 0;
}

OsError StatAt(const Location& location, struct stat& status) {
    return Result(
        fstatat(location.FolderFd(), location.name.c_str(), &status, location.NoFollow()));
}

// Changes the mode of an entry that is not a link. Systems that cannot
// refuse to follow a link here get the mode through the link check instead.
OsError ChangeMode(const Location& location, mode_t mode) {
    const char* name = location.name.c_str();
    if (fchmodat(location.FolderFd(), name, mode & 07777, location.NoFollow()) == 0)
        return 0;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    struct stat status {};
    if (const OsError error = StatAt(location, status))
        return error;
    if (S_ISLNK(status.st_mode))
        return EOPNOTSUPP;
    return Result(fchmodat(location.FolderFd(), name, mode & 07777, 0));
}

template <typename Action>
OsError AtLocation(const std::string& root, const std::string& relative, Action action) {
    Location location;
    if (const OsError error = Locate(root, relative, location))
        return error;
    return action(location);
}

// Sets the last-write time and leaves the access time.
OsError SetWriteTime(const Location& location, const timespec& time) {
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = time;
    return Result(
        utimensat(location.FolderFd(), location.name.c_str(), times, location.NoFollow()));
}

std::string UniquePart() {
    thread_local std::mt19937 generator{std::random_device{}()};
    char text[8];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(generator() & 0xFFFFu));
    return text;
}

} // namespace

std::string_view ParentOf(std::string_view relative) {
    const size_t last = relative.rfind(kPathSeparator);
    return last == std::string_view::npos ? std::string_view() : relative.substr(0, last);
}

SafeFolder::SafeFolder(std::string root) : m_root(std::move(root)) {}

std::string SafeFolder::FullPath(std::string_view relative) const {
    return relative.empty() ? m_root : JoinPath(m_root, relative);
}

OsError SafeFolder::Query(const std::string& relative, FileInfo& info) const {
    return AtLocation(m_root, relative, [&info](const Location& location) {
        struct stat status {};
        if (const OsError error = StatAt(location, status))
            return error;
        info = FileInfo{};
        info.isLink = S_ISLNK(status.st_mode);
        posix::Describe(status, info);
        return OsError{0};
    });
}

OsError SafeFolder::OpenFile(const std::string& relative, OpenMode mode, NativeFile& file,
                             bool ownerOnly) const {
    if (mode != OpenMode::read && mode != OpenMode::createNewReadWrite)
        return EINVAL;
    const mode_t permissions = ownerOnly ? 0600 : 0666;
    return AtLocation(m_root, relative, [mode, permissions, &file](const Location& location) {
        int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        flags |= mode == OpenMode::read ? O_RDONLY : O_RDWR | O_CREAT | O_EXCL;
        Descriptor opened(openat(location.FolderFd(), location.name.c_str(), flags, permissions));
        if (opened.Get() < 0)
            return errno;
        struct stat status {};
        if (fstat(opened.Get(), &status) != 0)
            return errno;
        if (!S_ISREG(status.st_mode))
            return S_ISDIR(status.st_mode) ? EISDIR : ENODEV;
        if (fcntl(opened.Get(), F_SETFL, fcntl(opened.Get(), F_GETFL) & ~O_NONBLOCK) != 0)
            return errno;
        file = NativeFile();
        file.m_fd = opened.Release();
        return OsError{0};
    });
}

OsError SafeFolder::CreateFolder(const std::string& relative) const {
    return AtLocation(m_root, relative, [](const Location& location) {
        return Result(mkdirat(location.FolderFd(), location.name.c_str(), 0777));
    });
}

OsError SafeFolder::RemoveFolder(const std::string& relative) const {
    return AtLocation(m_root, relative, [](const Location& location) {
        return Result(unlinkat(location.FolderFd(), location.name.c_str(), AT_REMOVEDIR));
    });
}

OsError SafeFolder::DeleteFile(const std::string& relative) const {
    if (relative.empty())
        return EISDIR;
    return AtLocation(m_root, relative, [](const Location& location) {
        return Result(unlinkat(location.FolderFd(), location.name.c_str(), 0));
    });
}

OsError SafeFolder::Rename(const std::string& from, const std::string& to) const {
    if (from.empty() || to.empty())
        return EINVAL;
    Location source, target;
    if (const OsError error = Locate(m_root, from, source))
        return error;
    if (const OsError error = Locate(m_root, to, target))
        return error;
    const int sourceFd = source.FolderFd(), targetFd = target.FolderFd();
    if (renameat2(sourceFd, source.name.c_str(), targetFd, target.name.c_str(), RENAME_NOREPLACE) ==
        0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system cannot refuse to replace by itself: check first.
    struct stat status {};
    if (StatAt(target, status) == 0)
        return EEXIST;
    return Result(renameat(sourceFd, source.name.c_str(), targetFd, target.name.c_str()));
}

OsError SafeFolder::GetPermissions(const std::string& relative, uint32_t& permissions) const {
    return AtLocation(m_root, relative, [&permissions](const Location& location) {
        struct stat status {};
        if (const OsError error = StatAt(location, status))
            return error;
        permissions = status.st_mode & 07777;
        return OsError{0};
    });
}

OsError SafeFolder::SetPermissions(const std::string& relative, uint32_t permissions) const {
    return AtLocation(m_root, relative, [permissions](const Location& location) {
        return ChangeMode(location, static_cast<mode_t>(permissions));
    });
}

namespace {

// Changes the mode of an entry as `change` says. A link has no mode of its
// own to change and is left alone, as is a mode that stays the same.
template <typename Change> OsError ModifyMode(const Location& location, Change change) {
    struct stat status {};
    if (const OsError error = StatAt(location, status))
        return error;
    if (S_ISLNK(status.st_mode))
        return 0;
    const mode_t changed = change(status.st_mode);
    return changed == status.st_mode ? 0 : ChangeMode(location, changed);
}

} // namespace

OsError SafeFolder::SetAttributes(const std::string& relative, uint32_t attributes) const {
    return AtLocation(m_root, relative, [attributes](const Location& location) {
        return ModifyMode(location, [attributes](mode_t mode) {
            return posix::ApplyAttributes(mode, attributes);
        });
    });
}

OsError SafeFolder::ClearReadOnly(const std::string& relative) const {
    return AtLocation(m_root, relative, [](const Location& location) {
        return ModifyMode(location, [](mode_t mode) {
            return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) ? mode : mode | S_IWUSR;
        });
    });
}

OsError SafeFolder::SetLastWriteTime(const std::string& relative, FileTime time) const {
    return AtLocation(m_root, relative, [time](const Location& location) {
        return SetWriteTime(location, posix::FromFileTime(time));
    });
}

OsError SafeFolder::GetExactWriteTime(const std::string& relative, ExactTime& time) const {
    return AtLocation(m_root, relative, [&time](const Location& location) {
        struct stat status {};
        if (const OsError error = StatAt(location, status))
            return error;
        time.seconds = status.st_mtim.tv_sec;
        time.nanoseconds = status.st_mtim.tv_nsec;
        return OsError{0};
    });
}

OsError SafeFolder::SetExactWriteTime(const std::string& relative, const ExactTime& time) const {
    return AtLocation(m_root, relative, [&time](const Location& location) {
        timespec exact{};
        exact.tv_sec = static_cast<time_t>(time.seconds);
        exact.tv_nsec = static_cast<long>(time.nanoseconds);
        return SetWriteTime(location, exact);
    });
}

OsError SafeFolder::CreateTempFile(const std::string& folder, const std::string& prefix,
                                   std::string& relative) const {
    constexpr int kAttempts = 1000;
    OsError error = EEXIST;
    for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
        const std::string name = prefix + UniquePart() + ".tmp";
        const std::string candidate = folder.empty() ? name : folder + kPathSeparator + name;
        error = AtLocation(m_root, candidate, [](const Location& location) {
            const int fd = openat(location.FolderFd(), location.name.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            return fd < 0 ? errno : Result(close(fd));
        });
        if (error == 0)
            relative = candidate;
    }
    return error;
}

} // namespace platform
