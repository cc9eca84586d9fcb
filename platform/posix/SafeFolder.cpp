#include "platform/SafeFolder.h"

#include "platform/Path.h"
#include "platform/posix/ModeMapping.h"
#include "platform/posix/TimeConversion.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/syscall.h>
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
// chose it); everything below it without following any link. The folder
// belongs to the cache of open folders unless `owned` holds it.
struct Place {
    int folder = -1;
    Descriptor owned;
    std::string name;
    bool isRoot = false;

    int FolderFd() const { return isRoot ? AT_FDCWD : folder; }
    int NoFollow() const { return isRoot ? 0 : AT_SYMLINK_NOFOLLOW; }
    // Takes a folder of its own, so that the cache may close its copy.
    OsError Detach() {
        if (isRoot || owned.Get() >= 0)
            return 0;
        owned = Descriptor(fcntl(folder, F_DUPFD_CLOEXEC, 0));
        if (owned.Get() < 0)
            return errno;
        folder = owned.Get();
        return 0;
    }
};

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// O_DIRECTORY refuses anything but a folder; with O_NOFOLLOW a link to a
// folder is refused as well, so no check of what was opened is needed.
OsError OpenFolderBelow(int parent, std::string_view component, int& fd) {
    fd = openat(parent, std::string(component).c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0)
        return errno == ELOOP ? ENOTDIR : errno;
    return 0;
}

// Whether `path` is `folder` or lies inside it ("" holds everything).
bool IsAtOrBelow(std::string_view path, std::string_view folder) {
    if (folder.empty() || path == folder)
        return true;
    return path.size() > folder.size() && path.starts_with(folder) &&
           path[folder.size()] == kPathSeparator;
}

OsError StatAt(const Place& location, struct stat& status) {
    return Result(
        fstatat(location.FolderFd(), location.name.c_str(), &status, location.NoFollow()));
}

// The system call that changes a mode without following a link (Linux 6.6
// and later; the number is the same on every architecture but alpha). The C
// library's fchmodat does the same in four calls through /proc.
#if !defined(SYS_fchmodat2) && (defined(__x86_64__) || defined(__aarch64__))
#define SYS_fchmodat2 452
#endif

int ChangeModeAt(int folder, const char* name, mode_t mode, int flags) {
#ifdef SYS_fchmodat2
    if (flags != 0) {
        const long done = syscall(SYS_fchmodat2, folder, name, mode, flags);
        if (done == 0 || errno != ENOSYS)
            return static_cast<int>(done);
    }
#endif
    return fchmodat(folder, name, mode, flags);
}

// Changes the mode of an entry that is not a link. Systems that cannot
// refuse to follow a link here get the mode through the link check instead.
OsError ChangeMode(const Place& location, mode_t mode) {
    const char* name = location.name.c_str();
    if (ChangeModeAt(location.FolderFd(), name, mode & 07777, location.NoFollow()) == 0)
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

// Sets the last-write time and leaves the access time.
OsError SetWriteTime(const Place& location, const timespec& time) {
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = time;
    return Result(
        utimensat(location.FolderFd(), location.name.c_str(), times, location.NoFollow()));
}

// Sixteen hexadecimal digits: a folder would need billions of kept copies
// before two tries in a row met taken names.
std::string UniquePart() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

} // namespace

std::string_view ParentOf(std::string_view relative) {
    const size_t last = relative.rfind(kPathSeparator);
    return last == std::string_view::npos ? std::string_view() : relative.substr(0, last);
}

struct SafeFolder::Location : Place {};

SafeFolder::SafeFolder(std::string root) : m_root(std::move(root)) {}

SafeFolder::~SafeFolder() {
    CloseFrom(0);
}

// The root stays open: a run works on the folder it started with, also when
// its path is given to another folder meanwhile.
void SafeFolder::ForgetOpenFolders() const {
    CloseFrom(m_open.empty() ? 0 : 1);
}

OsError SafeFolder::OpenRoot() const {
    int fd = -1;
    return FolderAt({}, fd);
}

void SafeFolder::CloseFrom(size_t first) const {
    while (m_open.size() > first) {
        close(m_open.back().fd);
        m_open.pop_back();
    }
}

void SafeFolder::Forget(std::string_view relative) const {
    if (relative.empty())
        return ForgetOpenFolders();
    for (size_t i = 0; i < m_open.size(); ++i) {
        if (IsAtOrBelow(m_open[i].relative, relative))
            return CloseFrom(i);
    }
}

OsError SafeFolder::FolderAt(std::string_view relative, int& fd) const {
    if (m_open.empty()) {
        Descriptor root(open(m_root.c_str(), kFolderFlags));
        if (root.Get() < 0)
            return errno;
        m_open.push_back({std::string(), root.Get()});
        root.Release();
    }
    // m_open[depth] is the folder of the first `depth` components.
    size_t depth = 0, start = 0;
    while (start < relative.size()) {
        size_t end = relative.find(kPathSeparator, start);
        if (end == std::string_view::npos)
            end = relative.size();
        const std::string_view prefix = relative.substr(0, end);
        ++depth;
        if (depth >= m_open.size() || m_open[depth].relative != prefix) {
            CloseFrom(depth);
            int fdBelow = -1;
            if (const OsError error = OpenFolderBelow(m_open[depth - 1].fd,
                                                      relative.substr(start, end - start), fdBelow))
                return error;
            Descriptor opened(fdBelow);
            m_open.push_back({std::string(prefix), opened.Get()});
            opened.Release();
        }
        start = end + 1;
    }
    fd = m_open[depth].fd;
    return 0;
}

OsError SafeFolder::Locate(std::string_view relative, Location& location) const {
    if (relative.empty()) {
        // Once open, the root is reached through its descriptor; until it
        // exists, by its path (to create it).
        if (FolderAt({}, location.folder) == 0) {
            location.name = ".";
            return 0;
        }
        location.isRoot = true;
        location.name = m_root;
        return 0;
    }
    const std::string_view parent = ParentOf(relative);
    if (const OsError error = FolderAt(parent, location.folder))
        return error;
    location.name = std::string(relative.substr(parent.empty() ? 0 : parent.size() + 1));
    return 0;
}

template <typename Action>
OsError SafeFolder::AtLocation(const std::string& relative, Action action) const {
    Location location;
    if (const OsError error = Locate(relative, location))
        return error;
    return action(location);
}

template <typename Action>
OsError SafeFolder::ChangeAt(const std::string& relative, Action action) const {
    const OsError error = AtLocation(relative, action);
    Forget(relative);
    return error;
}

std::string SafeFolder::FullPath(std::string_view relative) const {
    return relative.empty() ? m_root : JoinPath(m_root, relative);
}

OsError SafeFolder::Query(const std::string& relative, FileInfo& info) const {
    return AtLocation(relative, [&info](const Place& location) {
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
    auto open = [mode, permissions, &file](const Place& location) {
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
        // O_NONBLOCK is the only status flag that was set: clearing them all
        // clears it without asking for the others first.
        if (fcntl(opened.Get(), F_SETFL, 0) != 0)
            return errno;
        file = NativeFile();
        file.m_fd = opened.Release();
        return OsError{0};
    };
    return mode == OpenMode::read ? AtLocation(relative, open) : ChangeAt(relative, open);
}

OsError SafeFolder::CreateFolder(const std::string& relative) const {
    return ChangeAt(relative, [](const Place& location) {
        return Result(mkdirat(location.FolderFd(), location.name.c_str(), 0777));
    });
}

OsError SafeFolder::RemoveFolder(const std::string& relative) const {
    if (relative.empty()) {
        // Only a root that the run created itself is ever removed.
        CloseFrom(0);
        return Result(unlinkat(AT_FDCWD, m_root.c_str(), AT_REMOVEDIR));
    }
    return ChangeAt(relative, [](const Place& location) {
        return Result(unlinkat(location.FolderFd(), location.name.c_str(), AT_REMOVEDIR));
    });
}

OsError SafeFolder::DeleteFile(const std::string& relative) const {
    if (relative.empty())
        return EISDIR;
    return ChangeAt(relative, [](const Place& location) {
        return Result(unlinkat(location.FolderFd(), location.name.c_str(), 0));
    });
}

OsError SafeFolder::Rename(const std::string& from, const std::string& to) const {
    if (from.empty() || to.empty())
        return EINVAL;
    const OsError error = MoveEntry(from, to);
    Forget(from);
    Forget(to);
    return error;
}

OsError SafeFolder::MoveEntry(const std::string& from, const std::string& to) const {
    Location source, target;
    if (const OsError error = Locate(from, source))
        return error;
    // Reaching a folder elsewhere may close the source's folder in the cache.
    if (ParentOf(from) != ParentOf(to))
        if (const OsError error = source.Detach())
            return error;
    if (const OsError error = Locate(to, target))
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
    return AtLocation(relative, [&permissions](const Place& location) {
        struct stat status {};
        if (const OsError error = StatAt(location, status))
            return error;
        permissions = status.st_mode & 07777;
        return OsError{0};
    });
}

OsError SafeFolder::SetPermissions(const std::string& relative, uint32_t permissions) const {
    return AtLocation(relative, [permissions](const Place& location) {
        return ChangeMode(location, static_cast<mode_t>(permissions));
    });
}

namespace {

// Changes the mode of an entry as `change` says. A link has no mode of its
// own to change and is left alone, as is a mode that stays the same.
template <typename Change> OsError ModifyMode(const Place& location, Change change) {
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
    return AtLocation(relative, [attributes](const Place& location) {
        return ModifyMode(location, [attributes](mode_t mode) {
            return posix::ApplyAttributes(mode, attributes);
        });
    });
}

OsError SafeFolder::ClearReadOnly(const std::string& relative) const {
    return AtLocation(relative, [](const Place& location) {
        return ModifyMode(location, [](mode_t mode) {
            return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) ? mode : mode | S_IWUSR;
        });
    });
}

OsError SafeFolder::SetLastWriteTime(const std::string& relative, FileTime time) const {
    return AtLocation(relative, [time](const Place& location) {
        return SetWriteTime(location, posix::FromFileTime(time));
    });
}

OsError SafeFolder::GetExactWriteTime(const std::string& relative, ExactTime& time) const {
    return AtLocation(relative, [&time](const Place& location) {
        struct stat status {};
        if (const OsError error = StatAt(location, status))
            return error;
        time.seconds = status.st_mtim.tv_sec;
        time.nanoseconds = status.st_mtim.tv_nsec;
        return OsError{0};
    });
}

OsError SafeFolder::SetExactWriteTime(const std::string& relative, const ExactTime& time) const {
    return AtLocation(relative, [&time](const Place& location) {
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
        error = ChangeAt(candidate, [](const Place& location) {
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
