#pragma once
// Questions about entries of the file system (attributes, times, folder
// listing) and the attributes of a file named by its path. Changes below a
// folder the program works on go through SafeFolder.h instead.
//
// Attributes use the Windows values so that the layers above see one model:
// archive is reported set for every file and clear for folders, hidden and
// system are always clear, read-only means "no write permission bit at all".
// The owner-execute bit of a file is reported in attrExecutable. A symbolic
// link is an entry of its own (attrLink), described by itself and never by
// what it points to, unless a caller asks to follow the path it names.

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
    // The Windows value of a reparse point, which a symbolic link is there:
    // the entry is a link, its size that of its text.
    attrLink = 0x400,
    // No Windows value: the owner may execute the file.
    attrExecutable = 0x80000000u,
};

enum class EntryKind {
    file,   // a regular file
    folder, // a real folder
    link,   // a symbolic link, whatever it points to (or if it points nowhere)
    other,  // a device, a pipe or a socket
};

struct FileInfo {
    EntryKind kind = EntryKind::other;
    bool isLink = false; // the path named a symbolic link (also when it was followed)
    uint32_t attributes = 0;
    FileTime lastWrite = 0;
    uint64_t size = 0; // a file's length, a link's text length; 0 otherwise
    // Tells two entries apart while both exist (the inode on POSIX).
    uint64_t fileId = 0;
};

struct FolderEntry {
    std::string name;
    FileInfo info;
    // Why the entry could not be described (then its kind is "other"): it
    // disappeared after the listing, or cannot be asked about.
    OsError error = 0;
};

enum class LinkPolicy {
    describeLink,   // a link is described as a link, as in a listing
    followToFolder, // a link to a folder or a file is described as what it points to
};

// Describes the entry at `path`.
OsError QueryFileInfo(const std::string& path, FileInfo& info,
                      LinkPolicy links = LinkPolicy::describeLink);

// The text of the symbolic link at `path`, as it is stored (never resolved).
OsError ReadLinkText(const std::string& path, std::string& text);

// Lists the entries of a folder, "." and ".." left out, in the order the
// file system gives them. Links are described as links, never followed.
class FolderListing {
public:
    FolderListing() = default;
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;
    ~FolderListing();

    OsError Open(const std::string& folder);
    // False at the end of the listing, or when reading it fails: then
    // Error() tells why.
    bool Next(FolderEntry& entry);
    OsError Error() const { return m_error; }
    void Close();

private:
    void* m_dir = nullptr;
    OsError m_error = 0;
};

// Applies read-only (clears every write bit; clearing it gives the owner
// write permission back) and, for files, attrExecutable (sets the execute
// bits where the matching read bits are set; clearing it clears all three).
// Hidden, system and archive are ignored. Follows a link to a file.
OsError SetAttributes(const std::string& path, uint32_t attributes);

} // namespace platform
