#include "tests/support/SmallFileSystem.h"

#include <cstdlib>
#include <string>

namespace testsupport {

namespace {

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

SmallFileSystem::SmallFileSystem(const std::filesystem::path& folder, unsigned kib)
    : m_folder(folder) {
    std::filesystem::create_directories(folder);
    const std::string command = "mount -t tmpfs -o size=" + std::to_string(kib) + "k tmpfs " +
                                Quoted(folder.string()) + " 2>/dev/null";
    m_bMounted = std::system(command.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    if (m_bMounted)
        std::system(("umount " + Quoted(m_folder.string())).c_str());
}

} // namespace testsupport
