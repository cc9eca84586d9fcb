/*
 * Applies Windows-style attributes to a path by turning them into mode bits; links are followed,
 * and an unchanged mode skips chmod, which needs ownership.
 */
#include "platform/FileSystem.h"
#include "platform/posix/Descriptor.h"
#include "platform/posix/ModeMapping.h"

#include <sys/stat.h>

namespace platform {

OsError SetAttributes(const std::string& path, uint32_t attributes) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return errno;
    const mode_t changed = posix::ApplyAttributes(status.st_mode, attributes);
    if (changed == status.st_mode)
        return 0;
    return posix::Result(chmod(path.c_str(), changed & 07777));
}

} // namespace platform
