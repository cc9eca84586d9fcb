// The system calls of SafeFolder on POSIX: every entry is reached relative
// to a descriptor of its open folder and never through a symbolic link.

#include "platform/SafeFolder.h"

#include "platform/Path.h"
#include "platform/SafeFolderInternals.h"
#include "platform/TaskThreads.h"
#include "platform/UniqueName.h"
#include "platform/posix/Descriptor.h"
#include "platform/posix/LinkText.h"
#include "platform/posix/ModeMapping.h"
#include "platform/posix/TimeConversion.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

using posix::Descriptor;
using posix::Result;

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
// renameat2's flag, called through syscall(): not every C library (musl, which
// the self-extracting module is linked with) has a wrapper for it.
constexpr unsigned kRenameNoReplace = 1;

int FdOf(const FolderHandle& folder) {
    return static_cast<int>(folder.Native());
}

// The root is reached by its path as given, everything below it relative to
// its folder and without following a link.
int FolderFd(const EntryPlace& place) {
    return place.IsRoot() ? AT_FDCWD : FdOf(*place.folder);
}

int NoFollow(const EntryPlace& place) {
    return place.IsRoot() ? 0 : AT_SYMLINK_NOFOLLOW;
}

OsError StatAt(const EntryPlace& location, struct stat& status) {
    return Result(fstatat(FolderFd(location), location.name.c_str(), &status, NoFollow(location)));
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
OsError ChangeMode(const EntryPlace& location, mode_t mode) {
    const char* name = location.name.c_str();
    if (ChangeModeAt(FolderFd(location), name, mode & 07777, NoFollow(location)) == 0)
        return 0;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    struct stat status {};
    if (const OsError error = StatAt(location, status))
        return error;
    if (S_ISLNK(status.st_mode))
        return EOPNOTSUPP;
    return Result(fchmodat(FolderFd(location), name, mode & 07777, 0));
}

// Sets the last-write time and leaves the access time.
OsError SetWriteTime(const EntryPlace& location, const timespec& time) {
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = time;
    return Result(utimensat(FolderFd(location), location.name.c_str(), times, NoFollow(location)));
}

} // namespace

FolderHandle::~FolderHandle() {
    Descriptor(static_cast<int>(m_native)).Close();
}

OsError FolderHandle::OpenPath(const std::string& path) {
    Descriptor opened(open(path.c_str(), kFolderFlags));
    if (!opened.IsOpen())
        return errno;
    *this = FolderHandle();
    m_native = opened.Release();
    return 0;
}

// O_DIRECTORY refuses anything but a folder; with O_NOFOLLOW a link to a
// folder is refused as well, so no check of what was opened is needed.
OsError FolderHandle::OpenBelow(const FolderHandle& parent, std::string_view name) {
    Descriptor opened(openat(FdOf(parent), std::string(name).c_str(), kFolderFlags | O_NOFOLLOW));
    if (!opened.IsOpen())
        return errno == ELOOP ? ENOTDIR : errno;
    *this = FolderHandle();
    m_native = opened.Release();
    return 0;
}

OsError FolderHandle::Duplicate(FolderHandle& copy) const {
    Descriptor duplicate(fcntl(FdOf(*this), F_DUPFD_CLOEXEC, 0));
    if (!duplicate.IsOpen())
        return errno;
    copy = FolderHandle();
    copy.m_native = duplicate.Release();
    return 0;
}

OsError SafeFolder::Query(const std::string& relative, FileInfo& info) const {
    return AtLocation(relative, [&info](const EntryPlace& location) {
        struct stat status {};
        if (const OsError error = StatAt(location, status))
            return error;
        info = FileInfo{};
        info.isLink = S_ISLNK(status.st_mode);
        posix::Describe(status, info);
        return OsError{0};
    });
}

OsError SafeFolder::ListNames(const std::string& relative, std::vector<std::string>& names) const {
    return AtLocation(relative, [&names](const EntryPlace& location) {
        const int noFollow = location.IsRoot() ? 0 : O_NOFOLLOW;
        Descriptor opened(openat(FolderFd(location), location.name.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow));
        if (!opened.IsOpen())
            return errno == ELOOP ? OsError{ENOTDIR} : OsError{errno};
        DIR* dir = fdopendir(opened.Get());
        if (dir == nullptr)
            return OsError{errno};
        opened.Release();
        names.clear();
        errno = 0;
        for (const dirent* entry; (entry = readdir(dir)) != nullptr; errno = 0) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        }
        const OsError error = errno;
        closedir(dir);
        return error;
    });
}

OsError SafeFolder::ReadLink(const std::string& relative, std::string& text) const {
    return AtLocation(relative, [&text](const EntryPlace& location) {
        if (location.IsRoot())
            return OsError{EINVAL};
        return posix::ReadLinkAt(FolderFd(location), location.name.c_str(), text);
    });
}

OsError SafeFolder::CreateLink(const std::string& relative, const std::string& text) const {
    if (relative.empty())
        return EINVAL;
    return ChangeAt(relative, [&text](const EntryPlace& location) {
        return Result(symlinkat(text.c_str(), FolderFd(location), location.name.c_str()));
    });
}

OsError SafeFolder::GetOwner(const std::string& relative, Owner& owner) const {
    return AtLocation(relative, [&owner](const EntryPlace& location) {
        struct stat status {};
        if (const OsError error = StatAt(location, status))
            return error;
        owner.user = status.st_uid;
        owner.group = status.st_gid;
        return OsError{0};
    });
}

OsError SafeFolder::SetOwner(const std::string& relative, const Owner& owner) const {
    return AtLocation(relative, [&owner](const EntryPlace& location) {
        return Result(fchownat(FolderFd(location), location.name.c_str(),
                               static_cast<uid_t>(owner.user), static_cast<gid_t>(owner.group),
                               NoFollow(location)));
    });
}

OsError SafeFolder::OpenFile(const std::string& relative, OpenMode mode, NativeFile& file,
                             bool ownerOnly) const {
    if (mode != OpenMode::read && mode != OpenMode::createNewReadWrite &&
        mode != OpenMode::readWriteExisting)
        return EINVAL;
    const mode_t permissions = ownerOnly ? 0600 : 0666;
    auto open = [mode, permissions, &file](const EntryPlace& location) {
        int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        flags |= mode == OpenMode::read                ? O_RDONLY
                 : mode == OpenMode::readWriteExisting ? O_RDWR
                                                       : O_RDWR | O_CREAT | O_EXCL;
        Descriptor opened(openat(FolderFd(location), location.name.c_str(), flags, permissions));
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
    return mode == OpenMode::createNewReadWrite ? ChangeAt(relative, open)
                                                : AtLocation(relative, open);
}

namespace {

// A nameless file is named through its entry in /proc, which needs no
// privilege; where there is no /proc, OpenNameless fails at once rather than
// leave a file that could never be named.
std::string ProcEntryOf(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

OsError SafeFolder::OpenNameless(const std::string& folder, NativeFile& file,
                                 bool ownerOnly) const {
    const FolderHandle* handle = nullptr;
    if (const OsError error = FolderAt(folder, handle))
        return error;
    Descriptor opened(
        openat(FdOf(*handle), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, ownerOnly ? 0600 : 0666));
    if (!opened.IsOpen())
        return errno;
    struct stat status {};
    if (stat(ProcEntryOf(opened.Get()).c_str(), &status) != 0)
        return errno;
    file = NativeFile();
    file.m_fd = opened.Release();
    return 0;
}

OsError SafeFolder::LinkNameless(const NativeFile& file, const std::string& relative) const {
    if (relative.empty())
        return EINVAL;
    return ChangeAt(relative, [&file](const EntryPlace& location) {
        return Result(linkat(AT_FDCWD, ProcEntryOf(file.m_fd).c_str(), FolderFd(location),
                             location.name.c_str(), AT_SYMLINK_FOLLOW));
    });
}

namespace {

// Entries open at once for their sync or deletion: enough that the file
// system works on them together, few enough that no limit on open files is
// near.
constexpr size_t kSyncedTogether = 64;
// Each sync waits for the disk, each deletion for the file system to free
// what the file held, not for a processor.
constexpr size_t kSyncThreads = 8;

Descriptor OpenToSync(const EntryPlace& location) {
    return Descriptor(openat(FolderFd(location), location.name.c_str(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

// Syncs every descriptor; the first failure.
OsError SyncAll(const std::vector<Descriptor>& opened) {
    std::atomic<OsError> failure{0};
    RunTasksOn(kSyncThreads, opened.size(), [&](size_t n) {
        OsError none = 0;
        if (fsync(opened[n].Get()) != 0)
            failure.compare_exchange_strong(none, errno);
    });
    return failure;
}

// A file to delete: a folder of its own (the cache may close its copy
// meanwhile) and the name in it.
struct FileToDelete {
    Descriptor folder;
    std::string name;
    size_t index; // in the caller's list
};

} // namespace

OsError SafeFolder::SyncEntry(const std::string& relative) const {
    return AtLocation(relative, [](const EntryPlace& location) {
        const Descriptor opened = OpenToSync(location);
        if (!opened.IsOpen())
            return errno;
        return Result(fsync(opened.Get()));
    });
}

OsError SafeFolder::SyncEntries(const std::vector<std::string>& relatives) const {
    for (size_t start = 0; start < relatives.size(); start += kSyncedTogether) {
        std::vector<Descriptor> opened;
        for (size_t n = start; n < std::min(relatives.size(), start + kSyncedTogether); ++n) {
            const OsError error = AtLocation(relatives[n], [&opened](const EntryPlace& location) {
                Descriptor entry = OpenToSync(location);
                if (!entry.IsOpen())
                    return errno;
                opened.push_back(std::move(entry));
                return 0;
            });
            if (error != 0)
                return error;
        }
        if (const OsError error = SyncAll(opened))
            return error;
    }
    return 0;
}

void SafeFolder::DeleteFiles(const std::vector<std::string>& relatives,
                             std::vector<OsError>& errors) const {
    errors.assign(relatives.size(), 0);
    for (size_t start = 0; start < relatives.size(); start += kSyncedTogether) {
        std::vector<FileToDelete> files;
        for (size_t n = start; n < std::min(relatives.size(), start + kSyncedTogether); ++n) {
            if (relatives[n].empty()) {
                errors[n] = EISDIR;
                continue;
            }
            errors[n] = ChangeAt(relatives[n], [&files, n](const EntryPlace& location) {
                Descriptor folder(fcntl(FolderFd(location), F_DUPFD_CLOEXEC, 0));
                if (!folder.IsOpen())
                    return errno;
                files.push_back({std::move(folder), location.name, n});
                return 0;
            });
        }
        RunTasksOn(kSyncThreads, files.size(), [&](size_t n) {
            const FileToDelete& file = files[n];
            errors[file.index] = Result(unlinkat(file.folder.Get(), file.name.c_str(), 0));
        });
    }
}

OsError SafeFolder::CreateFolder(const std::string& relative) const {
    return ChangeAt(relative, [](const EntryPlace& location) {
        return Result(mkdirat(FolderFd(location), location.name.c_str(), 0777));
    });
}

OsError SafeFolder::RemoveFolder(const std::string& relative) const {
    if (relative.empty()) {
        // Only a root that the run created itself is ever removed.
        CloseFrom(0);
        return Result(unlinkat(AT_FDCWD, m_root.c_str(), AT_REMOVEDIR));
    }
    return ChangeAt(relative, [](const EntryPlace& location) {
        return Result(unlinkat(FolderFd(location), location.name.c_str(), AT_REMOVEDIR));
    });
}

OsError SafeFolder::DeleteFile(const std::string& relative) const {
    if (relative.empty())
        return EISDIR;
    return ChangeAt(relative, [](const EntryPlace& location) {
        return Result(unlinkat(FolderFd(location), location.name.c_str(), 0));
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

OsError SafeFolder::MoveNoReplace(const EntryPlace& source, const EntryPlace& target) {
    const int sourceFd = FolderFd(source), targetFd = FolderFd(target);
    if (syscall(SYS_renameat2, sourceFd, source.name.c_str(), targetFd, target.name.c_str(),
                kRenameNoReplace) == 0)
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
    return AtLocation(relative, [&permissions](const EntryPlace& location) {
        struct stat status {};
        if (const OsError error = StatAt(location, status))
            return error;
        permissions = status.st_mode & 07777;
        return OsError{0};
    });
}

OsError SafeFolder::SetPermissions(const std::string& relative, uint32_t permissions) const {
    return AtLocation(relative, [permissions](const EntryPlace& location) {
        return ChangeMode(location, static_cast<mode_t>(permissions));
    });
}

namespace {

// Changes the mode of an entry as `change` says. A link has no mode of its
// own to change and is left alone, as is a mode that stays the same.
template <typename Change> OsError ModifyMode(const EntryPlace& location, Change change) {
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
    return AtLocation(relative, [attributes](const EntryPlace& location) {
        return ModifyMode(location, [attributes](mode_t mode) {
            return posix::ApplyAttributes(mode, attributes);
        });
    });
}

OsError SafeFolder::ClearReadOnly(const std::string& relative) const {
    return AtLocation(relative, [](const EntryPlace& location) {
        return ModifyMode(location, [](mode_t mode) {
            return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) ? mode : mode | S_IWUSR;
        });
    });
}

OsError SafeFolder::SetLastWriteTime(const std::string& relative, FileTime time) const {
    return AtLocation(relative, [time](const EntryPlace& location) {
        return SetWriteTime(location, posix::FromFileTime(time));
    });
}

OsError SafeFolder::GetExactWriteTime(const std::string& relative, ExactTime& time) const {
    return AtLocation(relative, [&time](const EntryPlace& location) {
        struct stat status {};
        if (const OsError error = StatAt(location, status))
            return error;
        time.seconds = status.st_mtim.tv_sec;
        time.nanoseconds = status.st_mtim.tv_nsec;
        return OsError{0};
    });
}

OsError SafeFolder::SetExactWriteTime(const std::string& relative, const ExactTime& time) const {
    return AtLocation(relative, [&time](const EntryPlace& location) {
        timespec exact{};
        exact.tv_sec = static_cast<time_t>(time.seconds);
        exact.tv_nsec = static_cast<long>(time.nanoseconds);
        return SetWriteTime(location, exact);
    });
}

OsError SafeFolder::CreateEmptyFile(const std::string& relative) const {
    return ChangeAt(relative, [](const EntryPlace& location) {
        Descriptor created(openat(FolderFd(location), location.name.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        return created.IsOpen() ? created.Close() : errno;
    });
}

// A name that is free now; the one of the last try when none was.
std::string SafeFolder::FreeTempName(const std::string& folder, const std::string& prefix) const {
    const std::string start = folder.empty() ? prefix : JoinPath(folder, prefix);
    std::string name;
    CreateUniquelyNamed(
        start,
        [this, &name](const std::string& candidate) {
            name = candidate;
            FileInfo info;
            return Query(candidate, info) == 0 ? EEXIST : 0;
        },
        name);
    return name;
}

} // namespace platform
