/*
 * Turns the error codes of platform::NativeFile into CFileException and keeps the file position on
 * this side. The operations follow one pattern: call the native file, and on a nonzero code throw
 * through Fail, which adds the path and a cause chosen by CauseOf. GetPosition answers from
 * m_position without asking the system, so whatever moves the native file has to update that
 * member as well.
 */
#include "common/DiskFile.h"

#include <utility>

namespace {

platform::OpenMode ToOpenMode(CDiskFile::OpenFlags flags) {
    switch (flags) {
    case CDiskFile::modeRead:
        return platform::OpenMode::read;
    case CDiskFile::modeCreateWrite:
        return platform::OpenMode::createWrite;
    case CDiskFile::modeCreateReadWrite:
        return platform::OpenMode::createReadWrite;
    case CDiskFile::modeWriteExisting:
        return platform::OpenMode::writeExisting;
    case CDiskFile::modeReadWriteExisting:
        return platform::OpenMode::readWriteExisting;
    case CDiskFile::modeCreateNew:
        return platform::OpenMode::createNewReadWrite;
    }
    // Reached only by a value outside the enum; opening for reading cannot create or truncate
    // anything.
    return platform::OpenMode::read;
}

CFileException::Cause CauseOf(platform::ErrorKind kind) {
    using platform::ErrorKind;
    switch (kind) {
    case ErrorKind::none:
        return CFileException::none;
    case ErrorKind::notFound:
        return CFileException::fileNotFound;
    case ErrorKind::badPath:
        return CFileException::badPath;
    case ErrorKind::tooManyOpen:
        return CFileException::tooManyOpenFiles;
    // These three kinds share one cause; the system's own code, which MakeFileException stores
    // beside it, still tells them apart.
    case ErrorKind::accessDenied:
    case ErrorKind::alreadyExists:
    case ErrorKind::notEmpty:
        return CFileException::accessDenied;
    case ErrorKind::diskFull:
        return CFileException::diskFull;
    case ErrorKind::badSeek:
        return CFileException::badSeek;
    case ErrorKind::hardIo:
        return CFileException::hardIO;
    case ErrorKind::sharing:
        return CFileException::sharingViolation;
    case ErrorKind::other:
        break;
    }
    return CFileException::genericException;
}

} // namespace

CFileException MakeFileException(platform::OsError error, const std::string& path) {
    return CFileException(CauseOf(platform::ClassifyError(error)), error, path);
}

// The path is stored before the open because Fail reads it.
CDiskFile::CDiskFile(const std::string& path, OpenFlags flags, bool noFollowLinks)
    : m_strPath(path) {
    const unsigned options = noFollowLinks ? platform::openNoFollow : platform::openDefault;
    if (const platform::OsError error = m_file.Open(path, ToOpenMode(flags), options))
        Fail(error);
}

// m_position starts at 0 without asking the handle, so a handle standing elsewhere would make
// GetPosition wrong.
CDiskFile::CDiskFile(platform::NativeFile file, std::string path)
    : m_file(std::move(file)), m_strPath(std::move(path)) {}

void CDiskFile::Fail(platform::OsError error) const {
    throw MakeFileException(error, m_strPath);
}

uint64_t CDiskFile::Seek(int64_t offset, SeekPosition from) {
    if (const platform::OsError error = m_file.Seek(offset, from, m_position))
        Fail(error);
    return m_position;
}

// Replaces the three seeks of the base class by one query and leaves m_position alone.
uint64_t CDiskFile::GetLength() {
    uint64_t length = 0;
    if (const platform::OsError error = m_file.GetLength(length))
        Fail(error);
    return length;
}

// m_position stays as it is, even when the new length is smaller.
void CDiskFile::SetLength(uint64_t length) {
    if (const platform::OsError error = m_file.Truncate(length))
        Fail(error);
}

size_t CDiskFile::Read(void* buffer, size_t count) {
    size_t done = 0;
    const platform::OsError error = m_file.Read(buffer, count, done);
    // Counted before the error is looked at: if 300 bytes arrive and then the read fails, the
    // position has advanced by 300 when the exception leaves.
    m_position += done;
    if (error)
        Fail(error);
    return done;
}

void CDiskFile::Write(const void* buffer, size_t count) {
    if (const platform::OsError error = m_file.Write(buffer, count))
        Fail(error);
    // Reached only after success, so a failed write leaves m_position unchanged.
    m_position += count;
}

void CDiskFile::SyncData() {
    if (const platform::OsError error = m_file.SyncData())
        Fail(error);
}

void CDiskFile::Close() {
    if (const platform::OsError error = m_file.Close())
        Fail(error);
}

// Drops the error code that Close would throw, which is why the destructor of CBufferedFile uses
// this call.
void CDiskFile::Abort() {
    m_file.Close();
}
