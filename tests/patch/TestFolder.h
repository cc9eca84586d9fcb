#pragma once
// Scratch folders for the patch tests and a full picture of a folder tree
// (contents, link targets, permission bits and times) to compare with.

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

namespace patchtest {

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string operator/(const std::string& relative) const {
        return (m_path / relative).string();
    }

private:
    std::filesystem::path m_path;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
// Last-write time as a FILETIME value (100 ns since 1601), not following links.
uint64_t FileTimeOf(const std::string& path);
void SetFileTime(const std::string& path, uint64_t time);
std::filesystem::perms PermsOf(const std::string& path);

struct EntryPicture {
    char type = '?'; // 'd' folder, 'f' file, 'l' link, '?' other
    std::filesystem::perms perms{};
    int64_t mtime = 0;   // nanoseconds; 0 for links
    std::string content; // file content or link target
    bool operator==(const EntryPicture&) const = default;
};

// Every entry below `root` and the root itself (under ""), links not followed.
using TreePicture = std::map<std::string, EntryPicture>;
TreePicture PictureOf(const std::filesystem::path& root);

std::ostream& operator<<(std::ostream& out, const EntryPicture& entry);

// Names in the tree that start with "~KP" (kept copies left behind).
int CountKeptCopies(const std::filesystem::path& root);

} // namespace patchtest
