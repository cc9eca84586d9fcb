// The handlers of the item kinds: each checks its item against the target
// and makes its change, journaled before it is made.

#include "format/DiffFormat.h"
#include "patch/DiffItem.h"
#include "patch/ItemChecks.h"
#include "patch/MkPatch.h"
#include "patch/RebuildFile.h"
#include "patch/TargetEntries.h"
#include "platform/Path.h"
#include "platform/SafeFolder.h"

namespace {

using DiffFormat::kAddedFile;
using DiffFormat::kAddedFolder;
using DiffFormat::kChangedFile;
using DiffFormat::kChangedFileState;
using DiffFormat::kChangedFolderState;
using DiffFormat::kDeletedFile;
using DiffFormat::kDeletedFolder;

} // namespace

void CMkPatch::ProcessDeletedFolder(const CItem& item) {
    CTargetOnDisk target = TargetState();
    if (Settle(CheckDeletion(target, item)))
        m_pendingDeletions.emplace(item.strPath,
                                   AddUndo(false, CUndoInfo(kDeletedFolder, item.strPath)));
}

void CMkPatch::ProcessDeletedFile(const CItem& item) {
    CTargetOnDisk target = TargetState();
    const ItemFinding finding = CheckDeletion(target, item, [this, &item] {
        if (!Notify(notifyCurrentFile, 0, FullPath(item.strPath)))
            throw CUserException();
    });
    if (Settle(finding))
        m_pendingDeletions.emplace(item.strPath,
                                   AddUndo(false, CUndoInfo(kDeletedFile, item.strPath)));
}

void CMkPatch::ProcessAddedFolder(const CItem& item) {
    CUndoInfo info(kAddedFolder, item.strPath, item.nAttributes, item.ftWrite);
    if (!CreateFolderChain(item.strPath, patchFolderCreate, info))
        return;
    AddUndo(true, std::move(info));
}

void CMkPatch::ProcessAddedFile(const CItem& item) {
    const std::string& strPath = item.strPath;
    CUndoInfo info(kAddedFile, strPath, item.nAttributes, item.ftWrite);
    platform::FileInfo existing;
    if (Exists(*m_pFolder, strPath, existing) && !SetAsidePendingDeletion(strPath)) {
        ReplaceFile(item, false, info, true);
        AddUndo(true, std::move(info));
        return;
    }
    const std::string strFolder(platform::ParentOf(strPath));
    CreateFolderChain(strFolder, patchFileCreate, info);
    TouchFolder(strFolder);
    if (info.nJournal == CUndoInfo::kNotJournaled)
        JournalIntent(info, true);
    try {
        RebuildEntry(item, nullptr);
    } catch (...) {
        std::string strFailed;
        if (info.bCreatedFolders)
            RemoveCreatedFolders(strFolder, info.strFirstCreated, strFailed);
        throw;
    }
    m_owners.TakeFolderOwner(strPath);
    SetTimeAndAttributes(strPath, item.nAttributes, item.ftWrite);
    AddUndo(true, std::move(info));
}

void CMkPatch::ProcessChangedFile(const CItem& item) {
    CTargetOnDisk target = TargetState();
    Settle(CheckFileToUpdate(target, item));
    CUndoInfo info(kChangedFile, item.strPath);
    ReplaceFile(item, true, info, false);
    AddUndo(false, std::move(info));
}

void CMkPatch::ProcessFileInfo(const CItem& item) {
    CTargetOnDisk target = TargetState();
    Settle(CheckFileToUpdate(target, item));
    AddUndo(false, CUndoInfo(kChangedFileState, item.strPath, item.nAttributes, item.ftWrite));
}

void CMkPatch::ProcessFolderInfo(const CItem& item) {
    Settle(CheckFolderToUpdate(TargetState(), item));
    AddUndo(false, CUndoInfo(kChangedFolderState, item.strPath, item.nAttributes, item.ftWrite));
}

// Keeps the entry at the item's path under a "~KP" name (strTemp) and
// rebuilds the new file in its place, from the kept copy when bFromOld. A
// changed file keeps the owner and the permission bits of its old version
// but for what the item's attributes say (read-only, execute); an added one
// is owned as a new entry of its folder.
void CMkPatch::ReplaceFile(const CItem& item, bool bFromOld, CUndoInfo& info, bool bAtHead) {
    std::string& strTemp = info.strPath2;
    std::optional<uint32_t> permissions;
    SetAsideFile(item.strPath, strTemp, permissions,
                 [&](const std::string& strKept, std::optional<uint32_t> before,
                     std::optional<uint64_t> entryId) {
                     info.bSetAside = true;
                     info.strPath2 = strKept;
                     info.permissions = before;
                     info.entryId = entryId;
                     JournalIntent(info, bAtHead);
                 });
    try {
        RebuildEntry(item, bFromOld ? &strTemp : nullptr);
    } catch (...) {
        PutBack(item.strPath, strTemp, permissions);
        throw;
    }
    FinishReplacement(item, bFromOld, strTemp, permissions);
}

void CMkPatch::FinishReplacement(const DiffItem& item, bool bFromOld, const std::string& strTemp,
                                 const std::optional<uint32_t>& permissions) {
    // The owner first: giving a file away clears its set-ID bits.
    if (bFromOld)
        m_owners.KeepOwner(item.strPath, strTemp);
    else
        m_owners.TakeFolderOwner(item.strPath);
    if (permissions) {
        m_pFolder->SetPermissions(strTemp, *permissions);
        if (bFromOld)
            m_pFolder->SetPermissions(
                item.strPath, m_owners.PermissionsToPassOn(item.strPath, strTemp, *permissions));
    }
    SetTimeAndAttributes(item.strPath, item.nAttributes, item.ftWrite);
}

// The new entry of an added or changed file item: a file, or a link when
// the item's attributes say so.
void CMkPatch::RebuildEntry(const CItem& item, const std::string* pstrOld) {
    if (KindOfFileItem(item.nAttributes) == platform::EntryKind::link)
        RebuildLink(*m_pStream, *m_pFolder, item.strPath, item.dwNewCrc, pstrOld, m_rebuildBuffers);
    else
        RebuildFile(*m_pStream, *m_pFolder, item.strPath, item.dwNewCrc, pstrOld, m_rebuildBuffers,
                    [this] { StopIfCancelled(); });
}

CTargetOnDisk CMkPatch::TargetState() {
    return CTargetOnDisk(
        *m_pFolder, m_checksumBuffer, [this] { StopIfCancelled(); },
        [this](const std::string& strPath) { return m_pendingDeletions.contains(strPath); });
}

bool CMkPatch::Settle(const ItemFinding& finding) {
    switch (finding.verdict) {
    case ItemFinding::clear:
        return true;
    case ItemFinding::warning:
        Warn(finding.nCode, finding.strPath);
        return false;
    case ItemFinding::failure:
        break;
    }
    throw CMkPatchException(finding.nCode, FullPath(finding.strPath));
}
