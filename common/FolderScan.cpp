#include "common/Crc32.h"
#include "common/FolderTree.h"
#include "platform/Path.h"

#include <algorithm>
#include <vector>

namespace {

bool IsFolder(const platform::FolderEntry& entry) {
    return entry.info.kind == platform::EntryKind::folder;
}

// The entries worth scanning: names beginning with '.' are left out, and so
// is everything that is neither a file nor a real folder (links to folders
// among them, so a scan never loops or leaves its tree).
std::vector<platform::FolderEntry> ListFolder(const std::string& path) {
    std::vector<platform::FolderEntry> entries;
    platform::FolderListing listing;
    if (listing.Open(path) != 0)
        return entries;
    platform::FolderEntry entry;
    while (listing.Next(entry))
        if (entry.name[0] != '.' && entry.info.kind != platform::EntryKind::other)
            entries.push_back(std::move(entry));
    return entries;
}

// The order that inserting the entries one by one with InsertSorted gives
// when they are listed in ascending byte order of their names: folders
// first, names without regard to case, and among names equal that way the
// later listed (the higher in byte order) first, since an equal child goes
// in front. Sorting once and appending avoids the quadratic insertion.
bool ScansBefore(const platform::FolderEntry& a, const platform::FolderEntry& b) {
    if (IsFolder(a) != IsFolder(b))
        return IsFolder(a);
    const int order = CompareNamesNoCase(a.name, b.name);
    if (order != 0)
        return order < 0;
    return a.name > b.name;
}

uint32_t Low32(uint64_t value) {
    return static_cast<uint32_t>(value);
}

} // namespace

bool DFSDir::Scan(ScanCallback callback, void* user, const std::string& parentPath) {
    const std::string path = platform::JoinPath(parentPath, m_strName);
    if (callback != nullptr && !callback(path.c_str(), typeFolder, user))
        return false;
    std::vector<platform::FolderEntry> entries = ListFolder(path);
    std::sort(entries.begin(), entries.end(), ScansBefore);
    std::list<std::unique_ptr<DFSEntry>> scanned;
    for (const platform::FolderEntry& entry : entries) {
        auto child = MakeEntry(callback, user, path, entry.name, entry.info.lastWrite,
                               Low32(entry.info.size), entry.info.attributes);
        if (!child)
            return false;
        scanned.push_back(std::move(child));
    }
    // Children that were already there stay behind new equal ones, as with
    // InsertSorted.
    scanned.merge(m_children, [](const auto& a, const auto& b) { return a->IsBefore(*b); });
    m_children.swap(scanned);
    return true;
}

bool DFSFile::Scan(ScanCallback callback, void* user, const std::string& parentPath) {
    const std::string path = platform::JoinPath(parentPath, m_strName);
    if (callback != nullptr && !callback(path.c_str(), typeFile, user))
        return false;
    m_dwCrc = FileCrc32(path);
    return true;
}

std::unique_ptr<DFSEntry> ScanTree(const std::string& path, ScanCallback callback, void* user) {
    const size_t separator = path.rfind(platform::kPathSeparator);
    if (separator == std::string::npos || separator + 1 == path.size())
        return nullptr;
    platform::FileInfo info;
    if (platform::QueryFileInfo(path, info, platform::LinkPolicy::followToFolder) != 0 ||
        info.kind == platform::EntryKind::other)
        return nullptr;
    auto root = MakeEntry(callback, user, path.substr(0, separator), path.substr(separator + 1),
                          info.lastWrite, Low32(info.size), info.attributes);
    if (root)
        root->SetName(path);
    return root;
}
