/*
 * Creates output files, nameless where possible, and moves finished ones over their target.
 */
#include "platform/TemporaryFile.h"

#include "platform/Path.h"
#include "platform/posix/Descriptor.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

OsError CreateOutputFile(const std::string& folder, const std::string& prefix, NativeFile& file,
                         std::string& path) {
    // The path stays empty when the nameless file succeeds; if opening it fails for whatever
    // reason, a named temporary file is tried instead.
    path.clear();
    // Without /proc a nameless file could never be named.
    if (access("/proc/self/fd", F_OK) == 0 && file.OpenNameless(folder, false) == 0)
        return 0;
    return CreateTemporaryFile(folder, prefix, file, path);
}

OsError ReplaceFile(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return errno;
    // Syncing the folder makes the rename itself durable. An error from here on is returned
    // although `to` has already been replaced.
    const posix::Descriptor opened(open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.IsOpen())
        return errno;
    return fsync(opened.Get()) == 0 ? 0 : errno;
}

OsError DeleteFileAt(const std::string& path) {
    return unlink(path.c_str()) == 0 ? 0 : errno;
}

} // namespace platform
