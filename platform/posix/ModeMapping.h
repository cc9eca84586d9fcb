#pragma once
// How POSIX modes stand for the Windows-style attributes of FileSystem.h:
// read-only is "no write bit at all", archive is set for every file, and the
// owner-execute bit of a file is attrExecutable.

#include "platform/FileSystem.h"
#include "platform/posix/TimeConversion.h"

#include <sys/stat.h>

namespace platform::posix {

// The mode after applying read-only (clears every write bit; clearing it
// gives the owner write permission back) and, for files, attrExecutable
// (execute bits where the matching read bits are set; clearing it clears all
// three).
inline mode_t ApplyAttributes(mode_t mode, uint32_t attributes) {
    if (attributes & attrReadOnly)
        mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    else
        mode |= S_IWUSR;
    if (!S_ISREG(mode))
        return mode;
    if (attributes & attrExecutable) {
        mode |= S_IXUSR;
        if (mode & S_IRGRP)
            mode |= S_IXGRP;
        if (mode & S_IROTH)
            mode |= S_IXOTH;
    } else {
        mode &= static_cast<mode_t>(~(S_IXUSR | S_IXGRP | S_IXOTH));
    }
    return mode;
}

// Kind, attributes, time and size of an entry from its status (isLink is
// the caller's business).
inline void Describe(const struct stat& status, FileInfo& info) {
    info.lastWrite = ToFileTime(status.st_mtim);
    info.fileId = static_cast<uint64_t>(status.st_ino);
    info.size = 0;
    info.attributes = 0;
    if (S_ISDIR(status.st_mode)) {
        info.kind = EntryKind::folder;
        info.attributes = attrFolder;
    } else if (S_ISREG(status.st_mode)) {
        info.kind = EntryKind::file;
        info.attributes = attrArchive;
        info.size = static_cast<uint64_t>(status.st_size);
        if (status.st_mode & S_IXUSR)
            info.attributes |= attrExecutable;
    } else if (S_ISLNK(status.st_mode)) {
        // A link has no permissions of its own: it is never read-only.
        info.kind = EntryKind::link;
        info.attributes = attrArchive | attrLink;
        info.size = static_cast<uint64_t>(status.st_size);
        return;
    } else {
        info.kind = EntryKind::other;
    }
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        info.attributes |= attrReadOnly;
}

} // namespace platform::posix
