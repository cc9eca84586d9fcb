// The portable part of SafeFolder: the cache of open folders, walking to an
// entry's folder through it, and making temporary names. The system calls
// are in the backend (posix/SafeFolder.cpp).

#include "platform/SafeFolder.h"

#include "platform/Path.h"
#include "platform/SafeFolderInternals.h"
#include "platform/UniqueName.h"

namespace platform {

namespace {

// Whether `path` is `folder` or lies inside it ("" holds everything).
bool IsAtOrBelow(std::string_view path, std::string_view folder) {
    if (folder.empty() || path == folder)
        return true;
    return path.size() > folder.size() && path.starts_with(folder) &&
           path[folder.size()] == kPathSeparator;
}

} // namespace

std::string_view ParentOf(std::string_view relative) {
    const size_t last = relative.rfind(kPathSeparator);
    return last == std::string_view::npos ? std::string_view() : relative.substr(0, last);
}

OsError EntryPlace::Detach() {
    if (IsRoot() || owned.IsOpen())
        return 0;
    if (const OsError error = folder->Duplicate(owned))
        return error;
    folder = &owned;
    return 0;
}

SafeFolder::SafeFolder(std::string root) : m_root(std::move(root)) {}

SafeFolder::~SafeFolder() = default;

// The root stays open: a run works on the folder it started with, also when
// its path is given to another folder meanwhile.
void SafeFolder::ForgetOpenFolders() const {
    CloseFrom(m_open.empty() ? 0 : 1);
}

OsError SafeFolder::OpenRoot() const {
    const FolderHandle* root = nullptr;
    return FolderAt({}, root);
}

void SafeFolder::CloseFrom(size_t first) const {
    while (m_open.size() > first)
        m_open.pop_back();
}

void SafeFolder::Forget(std::string_view relative) const {
    if (relative.empty())
        return ForgetOpenFolders();
    for (size_t i = 0; i < m_open.size(); ++i) {
        if (IsAtOrBelow(m_open[i].relative, relative))
            return CloseFrom(i);
    }
}

OsError SafeFolder::FolderAt(std::string_view relative, const FolderHandle*& folder) const {
    if (m_open.empty()) {
        FolderHandle root;
        if (const OsError error = root.OpenPath(m_root))
            return error;
        m_open.push_back({std::string(), std::move(root)});
    }
    // m_open[depth] is the folder of the first `depth` components.
    size_t depth = 0, start = 0;
    while (start < relative.size()) {
        size_t end = relative.find(kPathSeparator, start);
        if (end == std::string_view::npos)
            end = relative.size();
        const std::string_view prefix = relative.substr(0, end);
        ++depth;
        if (depth >= m_open.size() || m_open[depth].relative != prefix) {
            CloseFrom(depth);
            FolderHandle below;
            if (const OsError error =
                    below.OpenBelow(m_open[depth - 1].handle, relative.substr(start, end - start)))
                return error;
            m_open.push_back({std::string(prefix), std::move(below)});
        }
        start = end + 1;
    }
    folder = &m_open[depth].handle;
    return 0;
}

OsError SafeFolder::Locate(std::string_view relative, EntryPlace& place) const {
    if (relative.empty()) {
        // Once open, the root is reached through its handle; until it
        // exists, by its path (to create it).
        if (FolderAt({}, place.folder) == 0) {
            // Not `= "."`: GCC 12 warns about it with a false -Wrestrict.
            place.name.assign(1, '.');
            return 0;
        }
        place.folder = nullptr;
        place.name = m_root;
        return 0;
    }
    const std::string_view parent = ParentOf(relative);
    if (const OsError error = FolderAt(parent, place.folder))
        return error;
    place.name = std::string(relative.substr(parent.empty() ? 0 : parent.size() + 1));
    return 0;
}

std::string SafeFolder::FullPath(std::string_view relative) const {
    return relative.empty() ? m_root : JoinPath(m_root, relative);
}

OsError SafeFolder::MoveEntry(const std::string& from, const std::string& to) const {
    EntryPlace source, target;
    if (const OsError error = Locate(from, source))
        return error;
    // Reaching a folder elsewhere may close the source's folder in the cache.
    if (ParentOf(from) != ParentOf(to))
        if (const OsError error = source.Detach())
            return error;
    if (const OsError error = Locate(to, target))
        return error;
    return MoveNoReplace(source, target);
}

OsError SafeFolder::CreateTempFileNamed(const std::string& relative) const {
    return CreateEmptyFile(relative);
}

OsError SafeFolder::CreateTempFile(const std::string& folder, const std::string& prefix,
                                   std::string& relative) const {
    const std::string start = folder.empty() ? prefix : JoinPath(folder, prefix);
    return CreateUniquelyNamed(
        start, [this](const std::string& candidate) { return CreateEmptyFile(candidate); },
        relative);
}

} // namespace platform
