#pragma once
// What a folder tree holds, entry by entry, so that a test compares a tree
// before and after a run and sees at once which entry differs and how.

#include <filesystem>
#include <map>
#include <string>

namespace testsupport {

struct SnapshotDetail {
    bool modes = false;       // permission bits of every entry
    bool fileTimes = false;   // modification times of files
    bool folderTimes = false; // modification times of folders
    bool rootTime = false;    // the root's own time, as the entry ""
};

// Relative path -> description: "<dir>", "<link> TEXT", or a file's content
// (beyond 4 KiB its size and a hash, so that a failure prints little), then
// the details asked for.
using TreeSnapshot = std::map<std::string, std::string>;

TreeSnapshot SnapshotOf(const std::filesystem::path& root, SnapshotDetail detail = {});

} // namespace testsupport
