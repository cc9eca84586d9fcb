/*
 * Wraps a file descriptor for opening, reading, writing, locking and syncing, with failures
 * returned as errno values that ClassifyError sorts into portable kinds. Both ways of opening
 * close the current file first and hold the new descriptor in a local owner until it is accepted,
 * so a failed open leaves the object empty. Reads and writes continue after interruptions and
 * partial transfers. A nameless file can get its name later through LinkNameless.
 */
#include "platform/FileIo.h"

#include "platform/posix/Descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

int FlagsFor(OpenMode mode) {
    switch (mode) {
    case OpenMode::read:
        return O_RDONLY;
    case OpenMode::createWrite:
        return O_WRONLY | O_CREAT | O_TRUNC;
    case OpenMode::createReadWrite:
        return O_RDWR | O_CREAT | O_TRUNC;
    case OpenMode::writeExisting:
        return O_WRONLY;
    case OpenMode::readWriteExisting:
        return O_RDWR;
    case OpenMode::createNewReadWrite:
        return O_RDWR | O_CREAT | O_EXCL;
    }
    return O_RDONLY;
}

// Only regular files are worth opening: a folder would fail on the first
// read, and a pipe or device could block or never end.
OsError CheckRegularFile(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0)
        return errno;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    if (!S_ISREG(status.st_mode))
        return ENODEV;
    return 0;
}

} // namespace

ErrorKind ClassifyError(OsError error) {
    switch (error) {
    case 0:
        return ErrorKind::none;
    case ENOENT:
        return ErrorKind::notFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ErrorKind::badPath;
    case EMFILE:
    case ENFILE:
        return ErrorKind::tooManyOpen;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBADF:
        return ErrorKind::accessDenied;
    case EEXIST:
        return ErrorKind::alreadyExists;
    case ENOTEMPTY:
        return ErrorKind::notEmpty;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ErrorKind::diskFull;
    case ESPIPE:
        return ErrorKind::badSeek;
    case EIO:
        return ErrorKind::hardIo;
    case ETXTBSY:
    case EBUSY:
        return ErrorKind::sharing;
    default:
        return ErrorKind::other;
    }
}

std::string DescribeError(OsError error) {
    return std::error_code(error, std::generic_category()).message();
}

NativeFile::NativeFile(NativeFile&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

NativeFile& NativeFile::operator=(NativeFile&& other) noexcept {
    // Without this check, assigning a file to itself would close it.
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

NativeFile::~NativeFile() {
    Close();
}

OsError NativeFile::Open(const std::string& path, OpenMode mode, unsigned options) {
    Close();
    // O_NONBLOCK keeps the open of a pipe from waiting for its other end: it either fails at once
    // or reaches the type check below.
    int flags = FlagsFor(mode) | O_CLOEXEC | O_NONBLOCK;
    if (options & openNoFollow)
        flags |= O_NOFOLLOW;
    posix::Descriptor opened;
    do
        opened = posix::Descriptor(open(path.c_str(), flags, 0666));
    while (!opened.IsOpen() && errno == EINTR);
    if (!opened.IsOpen())
        return errno;
    // O_NONBLOCK stays set: it has no effect on regular files.
    if (const OsError error = CheckRegularFile(opened.Get()))
        return error;
    m_fd = opened.Release();
    return 0;
}

OsError NativeFile::OpenNameless(const std::string& folder, bool ownerOnly) {
    Close();
    posix::Descriptor opened;
    do
        opened = posix::Descriptor(
            open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, ownerOnly ? 0600 : 0666));
    while (!opened.IsOpen() && errno == EINTR);
    if (!opened.IsOpen())
        return errno;
    m_fd = opened.Release();
    return 0;
}

// Named through its entry in /proc, which needs no privilege.
OsError NativeFile::LinkNameless(const std::string& path) const {
    const std::string entry = "/proc/self/fd/" + std::to_string(m_fd);
    // The /proc entry is a symbolic link, so AT_SYMLINK_FOLLOW is needed to link the file behind
    // it. An existing path is not replaced: linkat fails with EEXIST.
    return linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                           : errno;
}

// Fills the whole buffer unless the file ends or an error stops it. Success with done below count
// therefore means end of file; after an error, done still tells how many bytes arrived.
OsError NativeFile::Read(void* buffer, size_t count, size_t& done) {
    done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t got = read(m_fd, bytes + done, count - done);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<size_t>(got);
    }
    return 0;
}

OsError NativeFile::Write(const void* buffer, size_t count) {
    const auto* bytes = static_cast<const char*>(buffer);
    while (count > 0) {
        const ssize_t put = write(m_fd, bytes, count);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes += put;
        count -= static_cast<size_t>(put);
    }
    return 0;
}

// Works out the absolute target first, from the start, the current position (1) or the end (2), so
// that an overflowing or negative result is refused without moving. In a file of 100 bytes, from 2
// with offset -30 goes to 70, while offset -101 gives ESPIPE. position is set only on success.
OsError NativeFile::Seek(int64_t offset, int from, uint64_t& position) {
    int64_t base = 0;
    if (from == 1) {
        base = lseek(m_fd, 0, SEEK_CUR);
    } else if (from == 2) {
        struct stat status {};
        base = fstat(m_fd, &status) == 0 ? status.st_size : -1;
    }
    if (base < 0)
        return errno;
    int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        return ESPIPE;
    if (lseek(m_fd, static_cast<off_t>(target), SEEK_SET) < 0)
        return errno;
    position = static_cast<uint64_t>(target);
    return 0;
}

OsError NativeFile::GetLength(uint64_t& length) const {
    struct stat status {};
    if (fstat(m_fd, &status) != 0)
        return errno;
    length = static_cast<uint64_t>(status.st_size);
    return 0;
}

OsError NativeFile::Truncate(uint64_t length) {
    // Beyond INT64_MAX the cast to off_t would turn negative.
    if (length > static_cast<uint64_t>(INT64_MAX))
        return EFBIG;
    return ftruncate(m_fd, static_cast<off_t>(length)) == 0 ? 0 : errno;
}

OsError NativeFile::SyncData() {
    return fdatasync(m_fd) == 0 ? 0 : errno;
}

OsError NativeFile::SyncFileSystem() {
    return syncfs(m_fd) == 0 ? 0 : errno;
}

void NativeFile::StartWriteback() const {
    // Offset 0 with length 0 covers the file to its end. The call starts the writing without
    // waiting for it to finish, and its result is dropped, so nothing is known to be durable
    // afterwards.
    sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

// A lock held by another process reads as a busy file.
OsError NativeFile::TryLockExclusive() {
    if (flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return 0;
    return errno == EWOULDBLOCK ? EBUSY : errno;
}

OsError NativeFile::Close() {
    // m_fd is emptied before the close, so a second call or the destructor finds nothing left to
    // close, even after an error.
    return posix::Descriptor(std::exchange(m_fd, -1)).Close();
}

} // namespace platform
