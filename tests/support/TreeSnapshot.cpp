/*
 * Walks a folder tree and turns each entry below the root into a text, kept in a map under its
 * relative path, so that two trees compare as plain values. SnapshotOf does the walk, and Describe
 * picks the text by the entry's type and appends the modes and times asked for.
 */
#include "tests/support/TreeSnapshot.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

constexpr std::uintmax_t kShownContent = 4096;

// Runs may set times the file clock cannot hold; they show as "?".
std::string TimeOf(const fs::path& path) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(path, error);
    return error ? std::string("?") : std::to_string(time.time_since_epoch().count());
}

std::string ContentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string content(std::istreambuf_iterator<char>(in), {});
    // A file of 4096 bytes is shown whole, one of 4097 as size and hash.
    if (content.size() <= kShownContent)
        return content;
    return "<" + std::to_string(content.size()) + " bytes, hash " +
           std::to_string(std::hash<std::string>()(content)) + ">";
}

std::string Describe(const fs::path& path, const SnapshotDetail& detail) {
    // Looks at a link itself, not its target, so a dangling link can be described too.
    const fs::file_status status = fs::symlink_status(path);
    std::ostringstream text;
    switch (status.type()) {
    case fs::file_type::directory:
        text << "<dir>";
        break;
    case fs::file_type::symlink:
        text << "<link> " << fs::read_symlink(path).string();
        break;
    case fs::file_type::regular:
        text << ContentOf(path);
        break;
    default:
        text << "<special " << static_cast<int>(status.type()) << ">";
        break;
    }
    if (detail.modes)
        text << " perms " << std::oct << static_cast<unsigned>(status.permissions());
    // Links and special files never get a time: last_write_time would follow a link and report its
    // target's.
    const bool timed = status.type() == fs::file_type::directory ? detail.folderTimes
                       : status.type() == fs::file_type::regular ? detail.fileTimes
                                                                 : false;
    if (timed)
        text << " time " << TimeOf(path);
    return text.str();
}

} // namespace

TreeSnapshot SnapshotOf(const fs::path& root, SnapshotDetail detail) {
    TreeSnapshot tree;
    if (detail.rootTime)
        tree[""] = TimeOf(root);
    // Links to folders are listed but not entered, so a link to a parent cannot make the walk
    // endless.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        tree[entry.path().lexically_relative(root).string()] = Describe(entry.path(), detail);
    return tree;
}

} // namespace testsupport
