/*
 * Makes temporary files by giving CreateUniquelyNamed a lambda that tries one candidate name; a
 * taken name brings another try, any other error ends it. Scratch files prefer having no name at
 * all.
 */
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

OsError NameTemporaryFile(const NativeFile& file, const std::string& folder,
                          const std::string& prefix, std::string& path) {
    return CreateUniquelyNamed(
        JoinPath(folder, prefix),
        [&file](const std::string& candidate) { return file.LinkNameless(candidate); }, path);
}

OsError OpenScratchFile(const std::string& folder, const std::string& prefix, NativeFile& file) {
    // Any failure here, not just missing support, leads to the named file below.
    if (file.OpenNameless(folder) == 0)
        return 0;
    std::string path;
    if (const OsError error = CreateTemporaryFile(folder, prefix, file, path))
        return error;
    const OsError error = DeleteFileAt(path);
    // A file that kept its name is no scratch file, so the caller gets none open.
    if (error != 0)
        file.Close();
    return error;
}

} // namespace platform
