#pragma once
// Opening, reading, writing and positioning a file on disk, with the
// operating system's error code kept for every failure.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class SafeFolder;

// An operating-system error code (errno on POSIX); 0 means success.
using OsError = int;

// What kind of failure an error code stands for, so that the layers above
// can choose their own error causes without knowing the system's codes.
enum class ErrorKind {
    none,
    notFound,      // the file or a folder on its path does not exist
    badPath,       // the path is malformed, too long or loops through links
    tooManyOpen,   // the process or the system is out of file handles
    accessDenied,  // permissions, a read-only file system, a folder, a wrong handle mode
    alreadyExists, // creating something that is already there
    notEmpty,      // removing a folder that still holds entries
    diskFull,      // no space or quota left, or the file became too large
    badSeek,       // a position before the start of the file
    hardIo,        // the device reported an input/output error
    sharing,       // the file is busy (an executable being run, a mount point)
    other,
};

ErrorKind ClassifyError(OsError error);

// The system's own text for an error code.
std::string DescribeError(OsError error);

enum class OpenMode {
    read,               // existing file, reading only
    createWrite,        // create or truncate, writing only
    createReadWrite,    // create or truncate, reading and writing
    writeExisting,      // existing file, writing only, content kept
    readWriteExisting,  // existing file, reading and writing, content kept
    createNewReadWrite, // create; fails with alreadyExists when the name is taken
};

// Options that may be added to an open mode.
enum OpenOption : unsigned {
    openDefault = 0,
    // Refuse to open the file when the last component of the path is a
    // symbolic link (the patcher never writes through a link).
    openNoFollow = 1,
};

// A file handle that closes itself. Only regular files are opened: a folder
// is refused with an access error and a device, pipe or socket with an
// "other" error, so that nothing blocks on a pipe or reads a device.
// POSIX has no sharing modes; a file that someone else writes is opened
// all the same.
class NativeFile {
public:
    NativeFile() = default;
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;
    NativeFile(NativeFile&& other) noexcept;
    NativeFile& operator=(NativeFile&& other) noexcept;
    ~NativeFile();

    OsError Open(const std::string& path, OpenMode mode, unsigned options = openDefault);
    // Opens a new file that has no name in `folder`, for reading and writing
    // by its owner (or, without `ownerOnly`, with the permissions of any new
    // file): nothing shows in the folder, and its space goes back to the
    // file system when it closes unless LinkNameless names it. Fails where
    // the file system cannot make such files.
    OsError OpenNameless(const std::string& folder, bool ownerOnly = true);
    // Gives a file of OpenNameless the name `path`, which must be free.
    OsError LinkNameless(const std::string& path) const;
    bool IsOpen() const { return m_fd >= 0; }

    // Reads until `count` bytes are in or the file ends; `done` tells how
    // many arrived (also when an error ends the read part-way).
    OsError Read(void* buffer, size_t count, size_t& done);
    // Writes all `count` bytes or fails.
    OsError Write(const void* buffer, size_t count);
    // Moves to `offset` from `from` (0 begin, 1 current, 2 end); a target
    // before the start fails with a badSeek error and moves nothing.
    OsError Seek(int64_t offset, int from, uint64_t& position);
    OsError GetLength(uint64_t& length) const;
    OsError Truncate(uint64_t length);
    // Puts the file's data (and what is needed to read it back) on disk.
    OsError SyncData();
    // Puts everything written to the file system that holds the file on disk.
    OsError SyncFileSystem();
    // Has the system begin writing the file's data to disk now, without
    // waiting for it, so that a later sync finds it done; where the system
    // cannot, nothing happens.
    void StartWriteback() const;
    // Takes the file for this process alone among those that ask the same;
    // fails with a sharing error at once when another holds it. Released
    // when the handle closes.
    OsError TryLockExclusive();
    // Closes the handle; the error of the close itself (a delayed write
    // failure on some file systems) is returned. Closing twice is harmless.
    OsError Close();

private:
    friend class SafeFolder; // opens files relative to an open folder
    friend class FileView;   // maps the file into memory
    int m_fd = -1;
};

} // namespace platform
