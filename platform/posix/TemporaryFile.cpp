#include "platform/TemporaryFile.h"

#include "platform/Path.h"
#include "platform/posix/Descriptor.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

OsError ReplaceFile(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return errno;
    const posix::Descriptor opened(open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.IsOpen())
        return errno;
    return fsync(opened.Get()) == 0 ? 0 : errno;
}

OsError DeleteFileAt(const std::string& path) {
    return unlink(path.c_str()) == 0 ? 0 : errno;
}

} // namespace platform
