#pragma once
// A file system of a few kilobytes mounted on a folder for one test, so that
// a program meets a full disk. Mounting needs the superuser; a test that
// cannot mount one skips itself.

#include <filesystem>

namespace testsupport {

class SmallFileSystem {
public:
    // Creates `folder` and mounts a file system of `kib` KiB on it.
    SmallFileSystem(const std::filesystem::path& folder, unsigned kib);
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    // Unmounts it; what it held goes with it.
    ~SmallFileSystem();

    bool Mounted() const { return m_bMounted; }

private:
    std::filesystem::path m_folder;
    bool m_bMounted = false;
};

} // namespace testsupport
