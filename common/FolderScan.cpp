#include "common/Crc32.h"
#include "common/FolderTree.h"
#include "platform/Path.h"

#include <algorithm>
#include <vector>

namespace {

bool IsFolder(const platform::FolderEntry& entry) {
    return entry.info.kind == platform::EntryKind::folder;
}

bool Report(const ScanHooks& hooks, const std::string& path, ScanIssue issue,
            platform::OsError error) {
    return hooks.issue == nullptr || hooks.issue(path.c_str(), issue, error, hooks.user);
}

// The entry of the listing at `folder` to scan, or an issue about it.
bool TakeEntry(const ScanHooks& hooks, const std::string& folder, platform::FolderEntry& entry,
               std::vector<platform::FolderEntry>& entries) {
    if (entry.name[0] == '.')
        return Report(hooks, platform::JoinPath(folder, entry.name), ScanIssue::dotEntry, 0);
    if (entry.error != 0)
        return Report(hooks, platform::JoinPath(folder, entry.name), ScanIssue::unreadableEntry,
                      entry.error);
    if (entry.info.kind == platform::EntryKind::other)
        return Report(hooks, platform::JoinPath(folder, entry.name), ScanIssue::specialEntry, 0);
    entries.push_back(std::move(entry));
    return true;
}

// The entries worth scanning. False when an issue callback asked to stop.
bool ListFolder(const ScanHooks& hooks, const std::string& path,
                std::vector<platform::FolderEntry>& entries) {
    platform::FolderListing listing;
    if (const platform::OsError error = listing.Open(path))
        return Report(hooks, path, ScanIssue::unreadableFolder, error);
    platform::FolderEntry entry;
    while (listing.Next(entry))
        if (!TakeEntry(hooks, path, entry, entries))
            return false;
    if (listing.Error() != 0)
        return Report(hooks, path, ScanIssue::unreadableFolder, listing.Error());
    return true;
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

// The CRC-32 of a link's text; the system's reason when it cannot be read.
platform::OsError LinkCrc32(const std::string& path, uint32_t& crc) {
    crc = 0xFFFFFFFFu;
    std::string text;
    if (const platform::OsError error = platform::ReadLinkText(path, text))
        return error;
    crc = Crc32Of(text.data(), text.size());
    return 0;
}

} // namespace

bool DFSDir::Scan(const ScanHooks& hooks, const std::string& parentPath) {
    const std::string path = platform::JoinPath(parentPath, m_strName);
    if (hooks.callback != nullptr && !hooks.callback(path.c_str(), typeFolder, hooks.user))
        return false;
    std::vector<platform::FolderEntry> entries;
    if (!ListFolder(hooks, path, entries))
        return false;
    std::sort(entries.begin(), entries.end(), ScansBefore);
    std::list<std::unique_ptr<DFSEntry>> scanned;
    for (const platform::FolderEntry& entry : entries) {
        auto child = MakeEntry(hooks, path, entry.name, entry.info.lastWrite,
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

bool DFSFile::Scan(const ScanHooks& hooks, const std::string& parentPath) {
    const std::string path = platform::JoinPath(parentPath, m_strName);
    if (hooks.callback != nullptr && !hooks.callback(path.c_str(), typeFile, hooks.user))
        return false;
    const platform::OsError error = IsLink() ? LinkCrc32(path, m_dwCrc) : FileCrc32(path, m_dwCrc);
    return error == 0 || Report(hooks, path, ScanIssue::unreadableFile, error);
}

std::unique_ptr<DFSEntry> ScanTree(const std::string& path, ScanCallback callback, void* user,
                                   ScanIssueCallback issue) {
    const size_t separator = path.rfind(platform::kPathSeparator);
    if (separator == std::string::npos || separator + 1 == path.size())
        return nullptr;
    platform::FileInfo info;
    if (platform::QueryFileInfo(path, info, platform::LinkPolicy::followToFolder) != 0 ||
        (info.kind != platform::EntryKind::folder && info.kind != platform::EntryKind::file))
        return nullptr;
    const ScanHooks hooks{callback, issue, user};
    auto root = MakeEntry(hooks, path.substr(0, separator), path.substr(separator + 1),
                          info.lastWrite, Low32(info.size), info.attributes);
    if (root)
        root->SetName(path);
    return root;
}
