#pragma once
// Entries below one root folder, reached without ever following a symbolic
// link: every component below the root is opened with no-follow, and every
// change is made relative to the open folder that holds the entry. A link
// inside the tree is therefore an entry of its own ("other"); nothing that it
// points to is read, written, renamed or deleted. The root itself is used as
// given.
//
// Relative paths separate their components with kPathSeparator; the caller
// has refused empty, "." and ".." components. The empty path is the root.
// The operations are virtual so that tests can make single steps fail.

#include "platform/FileIo.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A time to the nanosecond since 1970-01-01 UTC.
struct ExactTime {
    int64_t seconds = 0;
    int64_t nanoseconds = 0; // 0 to 999999999
};

class SafeFolder {
public:
    explicit SafeFolder(std::string root);
    SafeFolder(const SafeFolder&) = delete;
    SafeFolder& operator=(const SafeFolder&) = delete;
    virtual ~SafeFolder() = default;

    const std::string& GetRoot() const { return m_root; }
    // The root, a separator and the relative path (the root alone for "").
    std::string FullPath(std::string_view relative) const;

    // Describes the entry itself; a link is kind "other" with isLink set.
    virtual OsError Query(const std::string& relative, FileInfo& info) const;
    // Opens a regular file (read, or createNewReadWrite); a link or any other
    // kind of entry is refused. A file created `ownerOnly` is readable and
    // writable by its owner alone until its permissions are set.
    virtual OsError OpenFile(const std::string& relative, OpenMode mode, NativeFile& file,
                             bool ownerOnly = false) const;
    virtual OsError CreateFolder(const std::string& relative) const;
    // Removes an empty folder.
    virtual OsError RemoveFolder(const std::string& relative) const;
    // Deletes a file, or a link itself.
    virtual OsError DeleteFile(const std::string& relative) const;
    // Moves an entry; fails with an alreadyExists error when `to` is taken.
    virtual OsError Rename(const std::string& from, const std::string& to) const;
    // The permission bits exactly, so that they can be put back later.
    virtual OsError GetPermissions(const std::string& relative, uint32_t& permissions) const;
    virtual OsError SetPermissions(const std::string& relative, uint32_t permissions) const;
    // Attributes as SetAttributes of FileSystem.h applies them.
    virtual OsError SetAttributes(const std::string& relative, uint32_t attributes) const;
    // Gives the owner write permission unless some write bit is set already.
    virtual OsError ClearReadOnly(const std::string& relative) const;
    // Sets the last-write time; the access time stays.
    virtual OsError SetLastWriteTime(const std::string& relative, FileTime time) const;
    // The last-write time as the system keeps it, to put it back exactly.
    virtual OsError GetExactWriteTime(const std::string& relative, ExactTime& time) const;
    virtual OsError SetExactWriteTime(const std::string& relative, const ExactTime& time) const;
    // Creates a new empty file named prefix + a unique part + ".tmp" in the
    // folder `folder` and tells its relative path.
    virtual OsError CreateTempFile(const std::string& folder, const std::string& prefix,
                                   std::string& relative) const;

private:
    std::string m_root;
};

// The folder part of a relative path ("" for an entry of the root).
std::string_view ParentOf(std::string_view relative);

} // namespace platform
