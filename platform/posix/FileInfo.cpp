/*
 * Describes files and folder entries, either by path or while walking a folder. Both routes end in
 * DescribeAt, which takes the status of a link itself first and looks behind it only on request. A
 * listing owns its directory stream from Open until Close or destruction, and Next hands out one
 * entry per call.
 */
#include "platform/FileSystem.h"
#include "platform/posix/LinkText.h"
#include "platform/posix/ModeMapping.h"
#include "platform/posix/TimeConversion.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

// Describes `name` relative to the open folder `folderFd` (or AT_FDCWD). A
// link that is to be followed but points nowhere is described as the link.
OsError DescribeAt(int folderFd, const char* name, LinkPolicy links, FileInfo& info) {
    struct stat status {};
    if (fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    info.isLink = S_ISLNK(status.st_mode);
    if (info.isLink && links == LinkPolicy::followToFolder) {
        // isLink keeps its value, so a followed link shows the target's kind and size but is still
        // marked as a link.
        struct stat target {};
        if (fstatat(folderFd, name, &target, 0) == 0)
            status = target;
    }
    posix::Describe(status, info);
    return 0;
}

} // namespace

OsError QueryFileInfo(const std::string& path, FileInfo& info, LinkPolicy links) {
    info = FileInfo{};
    return DescribeAt(AT_FDCWD, path.c_str(), links, info);
}

OsError ReadLinkText(const std::string& path, std::string& text) {
    return posix::ReadLinkAt(AT_FDCWD, path.c_str(), text);
}

FolderListing::~FolderListing() {
    Close();
}

OsError FolderListing::Open(const std::string& folder) {
    Close();
    m_error = 0;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return errno;
    m_dir = dir;
    return 0;
}

bool FolderListing::Next(FolderEntry& entry) {
    auto* dir = static_cast<DIR*>(m_dir);
    if (dir == nullptr)
        return false;
    for (;;) {
        // readdir returns null both at the end and on failure; only errno tells them apart, so it
        // must be zero beforehand.
        errno = 0;
        const dirent* found = readdir(dir);
        if (found == nullptr) {
            m_error = errno;
            return false;
        }
        if (std::strcmp(found->d_name, ".") == 0 || std::strcmp(found->d_name, "..") == 0)
            continue;
        entry.name = found->d_name;
        entry.info = FileInfo{};
        entry.error = DescribeAt(dirfd(dir), found->d_name, LinkPolicy::describeLink, entry.info);
        // An entry that cannot be described, perhaps because it was just deleted, is still
        // returned with its error, and the listing goes on.
        if (entry.error != 0)
            entry.info.kind = EntryKind::other;
        return true;
    }
}

void FolderListing::Close() {
    if (m_dir != nullptr)
        closedir(static_cast<DIR*>(m_dir));
    m_dir = nullptr;
}

} // namespace platform
