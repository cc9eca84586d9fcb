#pragma once
// Questions about entries of the file system (attributes, times, folder
// listing) and the attributes of a file named by its path. Changes below a
// folder the program works on go through SafeFolder.h instead.
//
// Attributes use the Windows values so that the layers above see one model:
// archive is reported set for every file and clear for folders, hidden and
// system are always clear, read-only means "no write permission bit at all".
// The owner-execute bit of a file is reported in attrExecutable.

#include "platform/FileIo.h"

#include <cstdint>
#include <string>

namespace platform {

// 100-nanosecond units since 1601-01-01 UTC; times before 1601 read as 0.
using FileTime = uint64_t;

enum Attribute : uint32_t {
    attrReadOnly = 0x01,
    attrHidden = 0x02,
    attrSystem = 0x04,
    attrFolder = 0x10,
    attrArchive = 0x20,
    // No Windows value: the owner may execute the file.
    attrExecutable = 0x80000000u,
};

enum class EntryKind {
    file,   // a regular file, or a symbolic link to one (then described by its target)
    folder, // a real folder, never a link to one
    other,  // a link to a folder, a dangling link, a device, a pipe or a socket
};

struct FileInfo {
    EntryKind kind = EntryKind::other;
    bool isLink = false; // the entry itself is a symbolic link
    uint32_t attributes = 0;
    FileTime lastWrite = 0;
    uint64_t size = 0; // 0 for folders and other entries
    // Tells two entries apart while both exist (the inode on POSIX).
    uint64_t fileId = 0;
};

struct FolderEntry {
    std::string name;
    FileInfo info;
};

enum class LinkPolicy {
    describeLink,   // a link to a folder is "other", as in a listing
    followToFolder, // a link to a folder is described as the folder
};

// Describes the entry at `path`. A link to a file is described by the file.
OsError QueryFileInfo(const std::string& path, FileInfo& info,
                      LinkPolicy links = LinkPolicy::describeLink);

// Lists the entries of a folder, "." and ".." left out, in the order the
// file system gives them. An entry that disappears between the listing and
// the question about it, or that cannot be asked about, is listed as
// "other". Links to folders are never followed.
class FolderListing {
public:
    FolderListing() = default;
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;
    ~FolderListing();

    OsError Open(const std::string& folder);
    // False at the end of the listing (or when reading it fails).
    bool Next(FolderEntry& entry);
    void Close();

private:
    void* m_dir = nullptr;
};

// Applies read-only (clears every write bit; clearing it gives the owner
// write permission back) and, for files, attrExecutable (sets the execute
// bits where the matching read bits are set; clearing it clears all three).
// Hidden, system and archive are ignored. Follows a link to a file.
OsError SetAttributes(const std::string& path, uint32_t attributes);

} // namespace platform
