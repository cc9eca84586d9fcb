/*
 * Writes and reads small test files and turns a folder tree into a map that can be compared with
 * ==, so a test can take a picture before an operation and another one after it. PictureOf walks
 * the tree and has Picture describe each entry, which reads regular files whole through ReadFile.
 * A file that cannot be read, written or described throws, so a broken setup ends the test and is
 * not mistaken for a result. FileTimeOf and SetFileTime convert in opposite directions with the
 * same offset between 1601 and 1970.
 */
#include "tests/patch/TestFolder.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace patchtest {

namespace {

// 11644473600 seconds lie between the two dates, times ten million ticks of 100 ns per second.
constexpr int64_t kTicksFrom1601To1970 = 116444736000000000;

// Through whole seconds, so that times far from 1970 do not overflow.
fs::file_time_type FileClockOf(uint64_t fileTime) {
    constexpr int64_t kTicksPerSecond = 10000000;
    // Signed, because times before 1970 become negative here.
    const auto ticks = static_cast<int64_t>(fileTime) - kTicksFrom1601To1970;
    // Division rounds toward zero and the remainder keeps the sign, so the two parts always add
    // up: -15000001 ticks become -1 second and -5000001 ticks, which is -500000100 ns.
    const std::chrono::sys_seconds seconds{std::chrono::seconds(ticks / kTicksPerSecond)};
    return std::chrono::time_point_cast<fs::file_time_type::duration>(
               std::chrono::file_clock::from_sys(seconds)) +
           std::chrono::nanoseconds(ticks % kTicksPerSecond * 100);
}

// The tree walk changes access times only; fs::last_write_time follows links,
// so links are pictured by their target alone.
EntryPicture Picture(const fs::path& path) {
    EntryPicture entry;
    const fs::file_status status = fs::symlink_status(path);
    entry.perms = status.permissions();
    // Supplies the owner and group, which std::filesystem does not offer. It also catches a
    // missing path, for which symlink_status only reports "not found" without throwing.
    struct stat own {};
    if (lstat(path.c_str(), &own) != 0)
        throw std::runtime_error("cannot describe " + path.string());
    entry.user = own.st_uid;
    entry.group = own.st_gid;
    if (fs::is_symlink(status)) {
        entry.type = 'l';
        entry.content = fs::read_symlink(path).string();
        return entry;
    }
    // In the file clock's own units: times far from 1970 fit there.
    entry.mtime = fs::last_write_time(path).time_since_epoch().count();
    if (fs::is_directory(status)) {
        entry.type = 'd';
    } else if (fs::is_regular_file(status)) {
        entry.type = 'f';
        entry.content = ReadFile(path.string());
    }
    return entry;
}

} // namespace

void WriteFile(const std::string& path, const std::string& content) {
    // Creates the file or empties an existing one, but creates no folders: the parent has to be
    // there. Binary mode keeps the bytes as given.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream content;
    // For an empty file this sets the fail bit of content, since nothing was copied, but str()
    // still returns the empty string that is wanted.
    content << in.rdbuf();
    return content.str();
}

uint64_t FileTimeOf(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        throw std::runtime_error("cannot describe " + path);
    // One and a half seconds after 1970 are 1500000000 ns, or 15000000 ticks, which gives
    // 116444736015000000.
    return static_cast<uint64_t>(
        (status.st_mtim.tv_sec * 1000000000 + status.st_mtim.tv_nsec) / 100 + kTicksFrom1601To1970);
}

void SetFileTime(const std::string& path, uint64_t time) {
    // Follows a link and sets the time of its target, unlike FileTimeOf, which reads the link's
    // own.
    fs::last_write_time(path, FileClockOf(time));
}

fs::perms PermsOf(const std::string& path) {
    return fs::symlink_status(path).permissions();
}

TreePicture PictureOf(const fs::path& root) {
    TreePicture picture;
    // The iterator below yields only what is inside root, so the root is added by hand.
    picture[""] = Picture(root);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        picture[fs::relative(entry.path(), root).string()] = Picture(entry.path());
    return picture;
}

std::ostream& operator<<(std::ostream& out, const EntryPicture& entry) {
    // std::oct stays set on the stream, so std::dec has to follow before the owner and the time
    // are printed.
    return out << entry.type << " perms " << std::oct << static_cast<unsigned>(entry.perms)
               << std::dec << " owner " << entry.user << ":" << entry.group << " mtime "
               << entry.mtime << " content \"" << entry.content << "\"";
}

int CountKeptCopies(const fs::path& root) {
    int count = 0;
    // Adds 1 for each name that begins with the prefix, files and folders alike.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        count += entry.path().filename().string().rfind("~KP", 0) == 0;
    return count;
}

} // namespace patchtest
