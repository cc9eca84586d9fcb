// Entries moved out of the way under a free "~KP" name in their own folder:
// the old version of a changed file, an entry replaced by an added one, and
// an entry to delete that stands where a new one goes.

#include "patch/MkPatch.h"
#include "patch/TargetEntries.h"
#include "platform/Path.h"
#include "platform/SafeFolder.h"

namespace {

constexpr const char* kKeptCopyPrefix = "~KP";

} // namespace

// An entry in the way of a new one that this run deletes anyway (the old
// version had a file where the new one has a folder, or the reverse) is
// renamed out of the way now; the commit deletes it there and a rollback
// puts it back.
bool CMkPatch::SetAsidePendingDeletion(const std::string& strPath) {
    const auto found = m_pendingDeletions.find(strPath);
    if (found == m_pendingDeletions.end())
        return false;
    CUndoInfo& owner = *found->second;
    std::string strTemp;
    std::optional<uint32_t> permissions;
    SetAsideFile(strPath, strTemp, permissions,
                 [&](const std::string& strKept, std::optional<uint32_t> before,
                     std::optional<uint64_t> entryId) {
                     owner.permissions = before;
                     owner.entryId = entryId;
                     m_journal.SetAside(owner.nJournal, strKept, before, entryId);
                     m_journal.Flush();
                 });
    owner.bSetAside = true;
    if (permissions)
        m_pFolder->SetPermissions(strTemp, *permissions);
    MovePendingDeletions(strPath, strTemp);
    return true;
}

// Every deletion still to come of the entry at strFrom or of anything inside
// it now finds its entry under strTo.
void CMkPatch::MovePendingDeletions(const std::string& strFrom, const std::string& strTo) {
    std::vector<std::pair<std::string, CUndoInfo*>> moved;
    auto take = [&](auto first, auto last) {
        for (auto it = first; it != last; it = m_pendingDeletions.erase(it))
            moved.emplace_back(strTo + it->first.substr(strFrom.size()), it->second);
    };
    const auto [first, last] = m_pendingDeletions.equal_range(strFrom);
    take(first, last);
    // Paths inside strFrom sort between strFrom + separator and strFrom + the
    // character after the separator.
    take(m_pendingDeletions.lower_bound(strFrom + platform::kPathSeparator),
         m_pendingDeletions.lower_bound(strFrom + char(platform::kPathSeparator + 1)));
    for (auto& [strNow, info] : moved) {
        info->strPath2 = strNow;
        m_journal.Moved(info->nJournal, strNow);
        m_pendingDeletions.emplace(std::move(strNow), info);
    }
}

// Renames the entry at strPath to a free "~KP" name in its own folder. The
// name is noted (with the entry's permissions and identity, which tell a
// later recovery whether the entry had moved yet) before the platform makes
// the empty file that reserves it, and before anything else changes.
void CMkPatch::SetAsideFile(const std::string& strPath, std::string& strTemp,
                            std::optional<uint32_t>& permissions, const SetAsideNote& note) {
    const std::optional<uint64_t> entryId = NoteKeptEntry(strPath, permissions);
    strTemp = FreeKeptName(strPath);
    note(strTemp, permissions, entryId);
    MoveAside(strPath, strTemp, permissions);
}

// The entry's permissions and identity, and its folder's time before the
// run changed it.
std::optional<uint64_t> CMkPatch::NoteKeptEntry(const std::string& strPath,
                                                std::optional<uint32_t>& permissions) {
    TouchFolder(std::string(platform::ParentOf(strPath)));
    uint32_t nPermissions = 0;
    permissions.reset();
    if (m_pFolder->GetPermissions(strPath, nPermissions) == 0)
        permissions = nPermissions;
    platform::FileInfo info;
    if (Exists(*m_pFolder, strPath, info))
        return info.fileId;
    return std::nullopt;
}

std::string CMkPatch::FreeKeptName(const std::string& strPath) const {
    return m_pFolder->FreeTempName(std::string(platform::ParentOf(strPath)), kKeptCopyPrefix);
}

void CMkPatch::MoveAside(const std::string& strPath, const std::string& strTemp,
                         const std::optional<uint32_t>& permissions) {
    if (const platform::OsError error = m_pFolder->CreateTempFileNamed(strTemp))
        throw CMkPatchException(patchNoTempFile, FullPath(std::string(platform::ParentOf(strPath))),
                                error);
    m_pFolder->DeleteFile(strTemp);
    if (const platform::OsError error = m_pFolder->ClearReadOnly(strPath))
        throw CMkPatchException(patchFileInUse, FullPath(strPath), error);
    if (const platform::OsError error = m_pFolder->Rename(strPath, strTemp)) {
        if (permissions)
            m_pFolder->SetPermissions(strPath, *permissions);
        throw CMkPatchException(patchFileInUse, FullPath(strPath), error);
    }
}

// Undoes SetAsideFile after the new entry failed.
void CMkPatch::PutBack(const std::string& strPath, const std::string& strTemp,
                       const std::optional<uint32_t>& permissions) {
    m_pFolder->ClearReadOnly(strPath);
    m_pFolder->DeleteFile(strPath);
    if (m_pFolder->Rename(strTemp, strPath) == 0 && permissions)
        m_pFolder->SetPermissions(strPath, *permissions);
}
