#pragma once
// Files written under a temporary name and then moved over their real name,
// so that a reader of the real name sees the old file or the new one whole.

#include "platform/FileIo.h"

#include <string>

namespace platform {

// Creates and opens (reading and writing) a new file in `folder` named
// `prefix`, random digits and ".tmp"; `path` tells its full path.
OsError CreateTemporaryFile(const std::string& folder, const std::string& prefix, NativeFile& file,
                            std::string& path);

// Opens a new file in `folder` for output that gets its name only once it
// is complete (NameTemporaryFile, then ReplaceFile): a nameless file with
// the permissions of any new file, so that a process that dies meanwhile
// leaves nothing behind; where the file system cannot make one that can be
// named later, a file made like CreateTemporaryFile, whose name `path` then
// tells. `path` is empty for a nameless file.
OsError CreateOutputFile(const std::string& folder, const std::string& prefix, NativeFile& file,
                         std::string& path);

// Gives a nameless file of CreateOutputFile a name in `folder` made like
// those of CreateTemporaryFile; `path` tells it.
OsError NameTemporaryFile(const NativeFile& file, const std::string& folder,
                          const std::string& prefix, std::string& path);

// Opens a scratch file in `folder` that nobody else sees and that leaves
// nothing behind, whatever ends the process: a nameless file, or where the
// file system has none, a file made like CreateTemporaryFile and deleted at
// once while it stays open.
OsError OpenScratchFile(const std::string& folder, const std::string& prefix, NativeFile& file);

// Renames `from` over `to` in the same folder, replacing a file there, and
// puts the folder's changed entry on disk.
OsError ReplaceFile(const std::string& from, const std::string& to);

// Deletes the file (or the link itself) at `path`.
OsError DeleteFileAt(const std::string& path);

} // namespace platform
