#include "tests/support/SmallFileSystem.h"

#include <string>
#include <sys/mount.h>

namespace testsupport {

// Through the system calls themselves: no shell to quote the folder for.
SmallFileSystem::SmallFileSystem(const std::filesystem::path& folder, unsigned kib)
    : m_folder(folder) {
    std::filesystem::create_directories(folder);
    const std::string options = "size=" + std::to_string(kib) + "k";
    m_bMounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    if (m_bMounted)
        ::umount(m_folder.c_str());
}

} // namespace testsupport
