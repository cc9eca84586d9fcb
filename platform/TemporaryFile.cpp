#include "platform/TemporaryFile.h"

#include "platform/Path.h"
#include "platform/UniqueName.h"

namespace platform {

OsError CreateTemporaryFile(const std::string& folder, const std::string& prefix, NativeFile& file,
                            std::string& path) {
    return CreateUniquelyNamed(
        JoinPath(folder, prefix),
        [&file](const std::string& candidate) {
            return file.Open(candidate, OpenMode::createNewReadWrite, openNoFollow);
        },
        path);
}

} // namespace platform
