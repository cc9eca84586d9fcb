#pragma once
// Files for the patch tests and a full picture of a folder tree (contents,
// link targets, permission bits, owners and times) to compare with.

#include "tests/support/TempFolder.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

namespace patchtest {

using testsupport::TempFolder;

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
    uint32_t user = 0;   // the owner of the entry itself
    uint32_t group = 0;
    bool operator==(const EntryPicture&) const = default;
};

// Every entry below `root` and the root itself (under ""), links not followed.
using TreePicture = std::map<std::string, EntryPicture>;
TreePicture PictureOf(const std::filesystem::path& root);

std::ostream& operator<<(std::ostream& out, const EntryPicture& entry);

// Names in the tree that start with "~KP" (kept copies left behind).
int CountKeptCopies(const std::filesystem::path& root);

} // namespace patchtest
