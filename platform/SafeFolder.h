#pragma once
// Entries below one root folder, reached without ever following a symbolic
// link: every component below the root is opened with no-follow, and every
// change is made relative to the open folder that holds the entry. A link
// inside the tree is therefore an entry of its own ("other"); nothing that it
// points to is read, written, renamed or deleted. The root itself is reached
// by its path as given, once: from then on through its descriptor.
//
// Relative paths separate their components with kPathSeparator; the caller
// has refused empty, "." and ".." components. The empty path is the root.
// The operations are virtual so that tests can make single steps fail.
//
// The folders on the way to the last entry reached stay open, so that the
// next operation in the same folder walks nothing. Every change made through
// this object forgets the open folders at or below the paths it touches, so
// none of its own renames, deletions or creations can leave a stale folder
// in use. A change made by someone else meanwhile is not seen: an open folder
// that was moved is still used where it now is (it was reached without
// following a link, so it is always a folder that was inside the tree);
// ForgetOpenFolders starts afresh. Not for use by several threads at once.

#include "platform/FileIo.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The open folders and the places of entries belong to the implementation.
class FolderHandle;
struct EntryPlace;

// Who owns an entry: the system's user and group numbers.
struct Owner {
    uint32_t user = 0;
    uint32_t group = 0;
    bool operator==(const Owner&) const = default;
};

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
    virtual ~SafeFolder();

    const std::string& GetRoot() const { return m_root; }
    // The root, a separator and the relative path (the root alone for "").
    std::string FullPath(std::string_view relative) const;

    // Describes the entry itself; a link is kind "link", never followed.
    virtual OsError Query(const std::string& relative, FileInfo& info) const;
    // The names of the entries inside the folder at `relative`; anything
    // but a folder, a link to one included, is refused.
    virtual OsError ListNames(const std::string& relative, std::vector<std::string>& names) const;
    // The text of the link at `relative`; anything but a link is refused.
    virtual OsError ReadLink(const std::string& relative, std::string& text) const;
    // Creates a link holding `text` at `relative`, which must be free. The
    // text is stored as it is: nothing here ever follows it.
    virtual OsError CreateLink(const std::string& relative, const std::string& text) const;
    // The owner of the entry itself (of a link, not of what it points to).
    virtual OsError GetOwner(const std::string& relative, Owner& owner) const;
    // Gives the entry itself to `owner`. The system may clear the
    // set-user-ID and set-group-ID bits of a file on the way.
    virtual OsError SetOwner(const std::string& relative, const Owner& owner) const;
    // Opens a regular file (read, readWriteExisting or createNewReadWrite); a link or any other
    // kind of entry is refused. A file created `ownerOnly` is readable and
    // writable by its owner alone until its permissions are set.
    virtual OsError OpenFile(const std::string& relative, OpenMode mode, NativeFile& file,
                             bool ownerOnly = false) const;
    // A new file without a name in the folder `folder`, for reading and
    // writing (`ownerOnly` as OpenFile): nothing shows in the folder until
    // LinkNameless names it, and closed before that it leaves nothing
    // behind. Fails where the file system cannot make such files, or where
    // this process could not name one later.
    virtual OsError OpenNameless(const std::string& folder, NativeFile& file,
                                 bool ownerOnly = false) const;
    // Gives a file of OpenNameless the name `relative`, which must be free.
    virtual OsError LinkNameless(const NativeFile& file, const std::string& relative) const;
    // Puts the entry (a file or a folder, never a link) on disk: its data
    // and its own metadata, for a folder the entries in it.
    virtual OsError SyncEntry(const std::string& relative) const;
    // Puts every entry on disk as SyncEntry does, many at once: the file
    // system then writes them out together, where one after the other each
    // waited for a flush of the disk of its own. Stops at the first entry
    // that cannot be opened; tells the first failure.
    virtual OsError SyncEntries(const std::vector<std::string>& relatives) const;
    virtual OsError CreateFolder(const std::string& relative) const;
    // Removes an empty folder.
    virtual OsError RemoveFolder(const std::string& relative) const;
    // Deletes a file, or a link itself.
    virtual OsError DeleteFile(const std::string& relative) const;
    // Deletes every file as DeleteFile does, many at once: each deletion
    // waits for the file system to free what the file held, and it works on
    // many together faster. `errors` gets the outcome of each, in order.
    virtual void DeleteFiles(const std::vector<std::string>& relatives,
                             std::vector<OsError>& errors) const;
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
    // The two halves of CreateTempFile, for a caller that must note the name
    // before the file exists: a name of that form not taken now, and the
    // file made under it (failing with alreadyExists when it is taken).
    std::string FreeTempName(const std::string& folder, const std::string& prefix) const;
    virtual OsError CreateTempFileNamed(const std::string& relative) const;

    // Opens the root now; from then on every operation reaches it through
    // that descriptor and never through its path again (unless the root
    // itself is removed through this object).
    OsError OpenRoot() const;
    // Closes the folders kept open but the root; the next operation walks
    // from the root.
    void ForgetOpenFolders() const;

private:
    struct OpenFolder;

    OsError Locate(std::string_view relative, EntryPlace& place) const;
    template <typename Action> OsError AtLocation(const std::string& relative, Action action) const;
    // AtLocation for an action that may add, remove or replace the entry.
    template <typename Action> OsError ChangeAt(const std::string& relative, Action action) const;
    OsError MoveEntry(const std::string& from, const std::string& to) const;
    // The system's part of MoveEntry: the move itself, never replacing.
    static OsError MoveNoReplace(const EntryPlace& source, const EntryPlace& target);
    // The system's part of CreateTempFile: a new empty file at `relative`.
    OsError CreateEmptyFile(const std::string& relative) const;
    // The open folder `relative`, walked to from the longest open prefix.
    OsError FolderAt(std::string_view relative, const FolderHandle*& folder) const;
    // Closes the open folders at or below `relative`: whatever changes an
    // entry there may have made them stale.
    void Forget(std::string_view relative) const;
    void CloseFrom(size_t first) const;

    std::string m_root;
    // The root and folders on one path below it, each the parent of the next.
    mutable std::vector<OpenFolder> m_open;
};

// The folder part of a relative path ("" for an entry of the root).
std::string_view ParentOf(std::string_view relative);

} // namespace platform
