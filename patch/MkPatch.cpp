#include "patch/MkPatch.h"

#include "common/BigEndianStream.h"
#include "common/PackedAttributes.h"
#include "format/DiffFormat.h"
#include "format/ItemHeader.h"
#include "patch/DiffItem.h"
#include "patch/ItemChecks.h"
#include "patch/RebuildFile.h"
#include "patch/TargetEntries.h"
#include "patch/TargetFiles.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/SafeFolder.h"

#include <algorithm>

// What an undo record stands for, by kind:
//   kinds 1, 2  a deletion, carried out at commit. When a new entry needs the
//               place (a file that becomes a folder, or the reverse), the old
//               one is renamed out of its way at once (m_bSetAside) and put
//               back by a rollback; deletions inside a folder that moved
//               follow it (m_strPath2 tells where the entry is now).
//   kinds 3, 4  an addition; the folders it created are removed by a
//               rollback, and get their final attributes at commit. 4 over
//               an existing entry keeps that entry under m_strPath2.
//   kind 5      a changed file, its old version kept under m_strPath2.
//   kinds 6, 7  a change of attributes and time, carried out at commit.
// Additions go to the head of the list, everything else to the tail; the
// commit walks it from the head, so that deletions happen in item order. A
// rollback undoes the records in the reverse order of their making: a file
// before the folder created for it, and a file changed or replaced twice
// (which no diff maker writes, but a diff may hold) back to its first state.

namespace {

using DiffFormat::kAddedFile;
using DiffFormat::kAddedFolder;
using DiffFormat::kChangedFile;
using DiffFormat::kChangedFileState;
using DiffFormat::kChangedFolderState;
using DiffFormat::kDeletedFile;
using DiffFormat::kDeletedFolder;

constexpr const char* kKeptCopyPrefix = "~KP";

// Up to this many entries are put on disk each at the commit point (many at
// once), beyond it the whole file system at once. One entry synced alone
// costs a flush of the disk's cache (0.3 to 0.5 ms measured here); the file
// system's sync also writes out what other programs have left unwritten on
// it. Measured on a shared machine: 50 to 390 entries one by one took 0.74x
// to 0.84x the time of the file system's sync, 1,530 entries 1.46x.
constexpr size_t kMostEntriesSyncedEach = 512;

} // namespace

namespace {

JournalRecord ToJournalRecord(const CMkPatch::CUndoInfo& info, bool bAtHead) {
    JournalRecord record;
    record.nKind = info.m_nType;
    record.bAtHead = bAtHead;
    record.bSetAside = info.m_bSetAside;
    record.bCreatedFolders = info.m_bCreatedFolders;
    record.nAttributes = info.m_nAttributes;
    record.ftWrite = info.m_ftWrite;
    record.strPath = info.m_strPath;
    record.strPath2 = info.m_strPath2;
    record.strFirstCreated = info.m_strFirstCreated;
    record.permissions = info.m_permissions;
    record.entryId = info.m_entryId;
    return record;
}

CMkPatch::CUndoInfo FromJournalRecord(const JournalRecord& record, size_t nJournal) {
    CMkPatch::CUndoInfo info(record.nKind, record.strPath, record.nAttributes, record.ftWrite);
    info.m_bSetAside = record.bSetAside;
    info.m_bCreatedFolders = record.bCreatedFolders;
    info.m_strPath2 = record.strPath2;
    info.m_strFirstCreated = record.strFirstCreated;
    info.m_permissions = record.permissions;
    info.m_entryId = record.entryId;
    info.m_nJournal = nJournal;
    return info;
}

} // namespace

CMkPatch::CMkPatch(CBigEndianStream* pStream, const std::string& strTarget,
                   PatchObserverFn pfnObserver, void* pUserData)
    : CMkPatch(pStream, std::make_unique<platform::SafeFolder>(strTarget), pfnObserver, pUserData) {
}

CMkPatch::CMkPatch(CBigEndianStream* pStream, std::unique_ptr<platform::SafeFolder> pFolder,
                   PatchObserverFn pfnObserver, void* pUserData)
    : m_pStream(pStream), m_pfnObserver(pfnObserver), m_pUserData(pUserData),
      m_nItemStart(pStream->GetFile().GetPosition()), m_pFolder(std::move(pFolder)),
      m_owners(*m_pFolder), m_journal(*m_pFolder) {}

CMkPatch::CMkPatch(std::unique_ptr<platform::SafeFolder> pFolder, PatchObserverFn pfnObserver,
                   void* pUserData)
    : m_pStream(nullptr), m_pfnObserver(pfnObserver), m_pUserData(pUserData), m_nItemStart(0),
      m_pFolder(std::move(pFolder)), m_owners(*m_pFolder), m_journal(*m_pFolder) {}

CMkPatch::~CMkPatch() = default;

void CMkPatch::Apply() {
    // A target that is missing yet is opened once the run has created it.
    m_pFolder->OpenRoot();
    Prescan();
    m_pFolder->ForgetOpenFolders();
    m_UndoList.clear();
    m_appliedOrder.clear();
    m_pendingDeletions.clear();
    m_touchedFolders.clear();
    try {
        StartJournal();
        ApplyItems();
        platform::StopPoint("applied");
        m_journal.MarkCommitted(SyncChangedEntries());
        platform::StopPoint("commit-marked");
        Commit();
        platform::StopPoint("committed");
    } catch (...) {
        DiscardStaged();
        Rollback();
        throw;
    }
    m_journal.Remove();
    // A run that changed nothing at the root leaves its time as it was.
    const auto root = m_touchedFolders.find(std::string());
    if (!m_bRootChanged && root != m_touchedFolders.end() && root->second)
        m_pFolder->SetExactWriteTime(root->first, *root->second);
}

// The journal goes into the target before its first change; a target that
// does not exist yet gets it as soon as the run has created it.
void CMkPatch::StartJournal() {
    // The root's time, before the journal changes it, is what a rollback
    // gives back.
    TouchFolder(std::string());
    m_bRootChanged = false;
    if (IsKind(*m_pFolder, std::string(), platform::EntryKind::folder))
        m_journal.Create();
}

// ---- reading the item list

DiffFormat::ItemHeader CMkPatch::ReadItemHeader() {
    const DiffFormat::ItemHeader header = DiffFormat::ReadItemHeader(*m_pStream);
    if (header.status == DiffFormat::ItemHeader::damaged)
        throw CMkPatchException(patchDamaged);
    return header;
}

CMkPatch::CItem CMkPatch::ReadItem(const DiffFormat::ItemHeader& header) {
    return CItem{ReadDiffItem(*m_pStream, header)};
}

// Checks the whole list, every item's name included, without touching the
// disk, so that a damaged or hostile list is refused before anything changes.
void CMkPatch::Prescan() {
    if (!Notify(notifyChecking))
        throw CUserException();
    CFile& file = m_pStream->GetFile();
    file.Seek(static_cast<int64_t>(m_nItemStart), CFile::begin);
    for (auto header = ReadItemHeader(); header.status == DiffFormat::ItemHeader::item;
         header = ReadItemHeader()) {
        ReadItem(header);
        if (header.kind != kAddedFile && header.kind != kChangedFile)
            continue;
        const uint32_t nBlock = m_pStream->GetDword();
        if (nBlock > file.GetLength() - file.GetPosition())
            throw CFileException(CFileException::endOfFile);
        file.Seek(nBlock, CFile::current);
    }
}

void CMkPatch::ApplyItems() {
    m_pStream->GetFile().Seek(static_cast<int64_t>(m_nItemStart), CFile::begin);
    try {
        for (auto header = ReadItemHeader(); header.status == DiffFormat::ItemHeader::item;
             header = ReadItemHeader()) {
            const CItem item = ReadItem(header);
            if (!Notify(notifyApplyingItem, item.nKind, FullPath(item.strPath)))
                throw CUserException();
            if (StageItem(item))
                continue;
            if (NeedsStagedFirst(item))
                PublishStaged();
            ProcessItem(item);
        }
        PublishStaged();
    } catch (const CUserException&) {
        throw;
    } catch (...) {
        // The items before the one that failed are carried out first, as
        // they would have been without staging: the failure reported is the
        // first in item order, and the rollback meets what it always met.
        PublishStaged();
        throw;
    }
}

// A handler that fails has undone its own change: the journal says so, so
// that a later recovery does not undo it again.
void CMkPatch::ProcessItem(const CItem& item) {
    const size_t nFirstRecord = m_journal.RecordCount();
    try {
        ProcessItemKind(item);
    } catch (...) {
        for (size_t n = nFirstRecord; n < m_journal.RecordCount(); ++n)
            m_journal.Undone(n);
        m_journal.FlushQuietly();
        throw;
    }
    platform::StopPoint("item");
}

void CMkPatch::ProcessItemKind(const CItem& item) {
    switch (item.nKind) {
    case kDeletedFolder:
        return ProcessDeletedFolder(item);
    case kDeletedFile:
        return ProcessDeletedFile(item);
    case kAddedFolder:
        return ProcessAddedFolder(item);
    case kAddedFile:
        return ProcessAddedFile(item);
    case kChangedFile:
        return ProcessChangedFile(item);
    case kChangedFileState:
        return ProcessFileInfo(item);
    default:
        return ProcessFolderInfo(item);
    }
}

// ---- the item handlers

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
    if (info.m_nJournal == CUndoInfo::kNotJournaled)
        JournalIntent(info, true);
    try {
        RebuildEntry(item, nullptr);
    } catch (...) {
        std::string strFailed;
        if (info.m_bCreatedFolders)
            RemoveCreatedFolders(strFolder, info.m_strFirstCreated, strFailed);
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
    std::string& strTemp = info.m_strPath2;
    std::optional<uint32_t> permissions;
    SetAsideFile(item.strPath, strTemp, permissions,
                 [&](const std::string& strKept, std::optional<uint32_t> before,
                     std::optional<uint64_t> entryId) {
                     info.m_bSetAside = true;
                     info.m_strPath2 = strKept;
                     info.m_permissions = before;
                     info.m_entryId = entryId;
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

// ---- helpers of the handlers

// Makes sure strFolder is a folder, creating what is missing of it. True
// when something was created; strFirstCreated then names the topmost
// created folder (the target folder itself when it was missing).
bool CMkPatch::CreateFolderChain(const std::string& strFolder, int nCodeForFile, CUndoInfo& info) {
    size_t end = FirstMissingFolder(strFolder, info.m_strPath, nCodeForFile);
    if (end == std::string::npos)
        return false;
    const std::string& strFirstCreated = info.m_strFirstCreated = strFolder.substr(0, end);
    info.m_bCreatedFolders = true;
    JournalIntent(info, true);
    const int nAttributes = info.m_nAttributes;
    const uint64_t ftWrite = info.m_ftWrite;
    // Folders get their read-only attribute at commit: here they still have
    // to take the entries that the following items put into them.
    const int nNowAttributes = nAttributes & ~packedReadOnly;
    for (;; end = NextPrefixEnd(strFolder, end)) {
        const std::string strPrefix = strFolder.substr(0, end);
        CreateChainFolder(strPrefix, strFirstCreated);
        SetTimeAndAttributes(strPrefix, nNowAttributes, ftWrite);
        if (end == strFolder.size())
            return true;
    }
}

// Where the first prefix of strFolder ends that is no folder (npos when all
// are), the target folder itself being the first prefix. A file in the way
// fails with nCodeForFile, unless the run deletes it anyway.
size_t CMkPatch::FirstMissingFolder(const std::string& strFolder, const std::string& strItem,
                                    int nCodeForFile) {
    const FolderChain chain = FindFolderChain(TargetState(), strFolder, strItem, nCodeForFile);
    Settle(chain.finding);
    if (!chain.firstMissing)
        return std::string::npos;
    if (chain.bPendingInTheWay)
        SetAsidePendingDeletion(strFolder.substr(0, *chain.firstMissing));
    return *chain.firstMissing;
}

// Creates one folder of a chain; on failure removes those created before it.
void CMkPatch::CreateChainFolder(const std::string& strFolder, const std::string& strFirstCreated) {
    if (!strFolder.empty())
        TouchFolder(std::string(platform::ParentOf(strFolder)));
    // Noted as missing, so that a rollback never gives this folder's time to
    // an entry that comes back to its path.
    TouchFolder(strFolder);
    m_journal.Flush();
    const platform::OsError error = m_pFolder->CreateFolder(strFolder);
    if (error == 0) {
        // A target that the run had to create holds the journal from now on.
        if (strFolder.empty())
            m_journal.Create();
        m_owners.TakeFolderOwner(strFolder);
        return;
    }
    std::string strFailed;
    if (strFolder != strFirstCreated)
        RemoveCreatedFolders(std::string(platform::ParentOf(strFolder)), strFirstCreated,
                             strFailed);
    throw CMkPatchException(patchFolderCreate, FullPath(strFolder), error);
}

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
                     owner.m_permissions = before;
                     owner.m_entryId = entryId;
                     m_journal.SetAside(owner.m_nJournal, strKept, before, entryId);
                     m_journal.Flush();
                 });
    owner.m_bSetAside = true;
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
        info->m_strPath2 = strNow;
        m_journal.Moved(info->m_nJournal, strNow);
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

// Failures are ignored: the entry keeps its time or attributes.
void CMkPatch::SetTimeAndAttributes(const std::string& strPath, int nAttributes, uint64_t ftWrite) {
    m_pFolder->SetLastWriteTime(strPath, ftWrite);
    m_pFolder->SetAttributes(strPath, UnpackAttributes(static_cast<uint8_t>(nAttributes)));
}

void CMkPatch::SetCreatedFoldersState(const CUndoInfo& info) {
    if (!info.m_bCreatedFolders)
        return;
    std::string strFolder = info.m_nType == kAddedFolder
                                ? info.m_strPath
                                : std::string(platform::ParentOf(info.m_strPath));
    for (;;) {
        SetTimeAndAttributes(strFolder, info.m_nAttributes, info.m_ftWrite);
        if (strFolder == info.m_strFirstCreated)
            return;
        strFolder = std::string(platform::ParentOf(strFolder));
    }
}

// Removes strDeepest and the folders above it up to strFirst, deepest first;
// stops at the first one that cannot be removed and names it.
bool CMkPatch::RemoveCreatedFolders(const std::string& strDeepest, const std::string& strFirst,
                                    std::string& strFailed) {
    std::string strFolder = strDeepest;
    for (;;) {
        // A target that the run created goes with the journal in it.
        if (strFolder.empty())
            m_journal.Remove();
        m_pFolder->ClearReadOnly(strFolder);
        const platform::OsError error = m_pFolder->RemoveFolder(strFolder);
        if (error != 0 && !AlreadyGone(error)) {
            strFailed = strFolder;
            return false;
        }
        if (strFolder == strFirst)
            return true;
        strFolder = std::string(platform::ParentOf(strFolder));
    }
}

// ---- commit and rollback

// Puts every entry the run made or replaced, and every folder whose entries
// it changed, on disk; false when they are too many or one of them cannot
// be (a link), which leaves it to the sync of the whole file system.
bool CMkPatch::SyncChangedEntries() const {
    std::vector<std::string> entries;
    for (const CUndoInfo* info : m_appliedOrder) {
        if (info->m_nType == kAddedFile || info->m_nType == kChangedFile)
            entries.push_back(info->m_strPath);
    }
    for (const auto& touched : m_touchedFolders)
        entries.push_back(touched.first);
    return entries.size() <= kMostEntriesSyncedEach && m_pFolder->SyncEntries(entries) == 0;
}

void CMkPatch::Commit() {
    m_bFinishing = true;
    // The commit and a rollback go through the whole tree in an order of
    // their own: they start from the root, and with nothing left open that
    // the run's own changes could have made stale.
    m_pFolder->ForgetOpenFolders();
    Notify(notifyCommitting);
    // Deletions first, so that a folder made read-only by a state change
    // cannot keep a kept copy or a deleted entry in it.
    for (const auto& info : m_UndoList)
        CommitDeletion(*info);
    for (const auto& info : m_UndoList)
        CommitState(*info);
    CommitStateRecords();
}

void CMkPatch::CommitDeletion(const CUndoInfo& info) {
    const std::string& strNow = info.m_strPath2.empty() ? info.m_strPath : info.m_strPath2;
    platform::OsError error = 0;
    switch (info.m_nType) {
    case kDeletedFolder:
        m_pFolder->ClearReadOnly(strNow);
        error = m_pFolder->RemoveFolder(strNow);
        if (error != 0 && !AlreadyGone(error))
            Warn(warnFolderNotRemoved, strNow);
        return;
    case kAddedFile:
        if (!info.m_bSetAside)
            return;
        [[fallthrough]];
    case kDeletedFile:
    case kChangedFile:
        m_pFolder->ClearReadOnly(strNow);
        error = m_pFolder->DeleteFile(strNow);
        if (error != 0 && !AlreadyGone(error))
            Warn(warnFileNotDeleted, strNow);
        platform::StopPoint("commit-step");
        return;
    default:
        return;
    }
}

void CMkPatch::CommitState(const CUndoInfo& info) {
    SetCreatedFoldersState(info);
}

// The attribute and time changes were never kept in memory (a diff may hold
// millions): they come back from the journal, in item order. Like every
// single one of them, a journal that cannot be read again leaves the
// entries their times and attributes.
void CMkPatch::CommitStateRecords() {
    try {
        ReplayStateRecords(*m_pFolder, [this](const JournalRecord& record) {
            SetTimeAndAttributes(record.strPath, record.nAttributes, record.ftWrite);
        });
    } catch (const CMkPatchException&) {
    } catch (const CFileException&) {
    }
}

// Each record undone is noted in the journal before the next one is undone,
// so that a recovery after a kill here never undoes a record twice.
void CMkPatch::Rollback() {
    m_bFinishing = true;
    m_pFolder->ForgetOpenFolders();
    if (!m_bRecovering)
        Notify(notifyRollingBack);
    for (auto it = m_appliedOrder.rbegin(); it != m_appliedOrder.rend(); ++it) {
        RollbackRecord(**it);
        m_journal.Undone((*it)->m_nJournal);
        m_journal.FlushQuietly();
        platform::StopPoint("rollback-step");
    }
    // The journal goes first: removing it changes the root's time.
    m_journal.Remove();
    RestoreFolderTimes();
}

void CMkPatch::RollbackRecord(const CUndoInfo& info) {
    if (m_bRecovering)
        return RecoverRecord(info);
    const std::string& strPath = info.m_strPath;
    std::string strFailed;
    switch (info.m_nType) {
    case kAddedFolder:
        if (!RemoveCreatedFolders(strPath, info.m_strFirstCreated, strFailed))
            Warn(warnFolderNotRemoved, strFailed);
        return;
    case kAddedFile:
        m_pFolder->ClearReadOnly(strPath);
        if (m_pFolder->DeleteFile(strPath) != 0)
            return Warn(warnAddedFileNotDeleted, strPath);
        if (info.m_bSetAside)
            RestoreKeptCopy(strPath, info.m_strPath2, true);
        else if (info.m_bCreatedFolders &&
                 !RemoveCreatedFolders(std::string(platform::ParentOf(strPath)),
                                       info.m_strFirstCreated, strFailed))
            Warn(warnCreatedFolderNotRemoved, strFailed);
        return;
    case kChangedFile:
        m_pFolder->ClearReadOnly(strPath);
        if (m_pFolder->DeleteFile(strPath) != 0)
            return Warn(warnKeptCopyNotRestored, strPath, info.m_strPath2);
        RestoreKeptCopy(strPath, info.m_strPath2, false);
        return;
    case kDeletedFolder:
    case kDeletedFile:
        if (info.m_bSetAside)
            RestoreKeptCopy(strPath, info.m_strPath2, false);
        return;
    default:
        return;
    }
}

// Moves a kept copy back to its place with its former permissions.
bool CMkPatch::RestoreKeptCopy(const std::string& strPath, const std::string& strTemp,
                               bool bQuietWhenGone) {
    uint32_t permissions = 0;
    const bool known = m_pFolder->GetPermissions(strTemp, permissions) == 0;
    if (!known && bQuietWhenGone)
        return false;
    m_pFolder->ClearReadOnly(strTemp);
    if (!known || m_pFolder->Rename(strTemp, strPath) != 0) {
        if (known)
            m_pFolder->SetPermissions(strTemp, permissions);
        Warn(warnKeptCopyNotRestored, strPath, strTemp);
        return false;
    }
    m_pFolder->SetPermissions(strPath, permissions);
    return true;
}

// ---- finishing a run that died

bool CMkPatch::RecoverInterruptedRun() {
    if (m_pFolder->OpenRoot() != 0)
        return false;
    platform::NativeFile held;
    const std::optional<JournalContents> contents = ReadLeftJournal(*m_pFolder, held);
    if (!contents)
        return false;
    TakeJournal(*contents);
    m_journal.Continue(std::move(held), *contents);
    m_bRecovering = true;
    m_bFinishing = true;
    Warn(contents->bCommitted ? warnInterruptedCommitted : warnInterruptedRolledBack,
         std::string());
    if (contents->bCommitted) {
        Commit();
        m_journal.Remove();
    } else {
        Rollback();
    }
    m_bRecovering = false;
    m_bFinishing = false;
    m_UndoList.clear();
    m_appliedOrder.clear();
    m_touchedFolders.clear();
    return true;
}

// The undo list as the run that died had it: additions at the head, the
// rest at the tail, records it had undone already left out.
void CMkPatch::TakeJournal(const JournalContents& contents) {
    for (size_t n = 0; n < contents.records.size(); ++n) {
        if (contents.undone[n])
            continue;
        auto record = std::make_unique<CUndoInfo>(
            FromJournalRecord(contents.records[n], contents.numbers[n]));
        m_appliedOrder.push_back(record.get());
        if (contents.records[n].bAtHead)
            m_UndoList.push_front(std::move(record));
        else
            m_UndoList.push_back(std::move(record));
    }
    for (const JournalTouch& touch : contents.touched)
        m_touchedFolders.emplace(touch.strFolder, touch.time);
}

// Undoes one record of a run that died. Its change may be complete, half
// made (the last record), or not begun: every step checks what is there.
void CMkPatch::RecoverRecord(const CUndoInfo& info) {
    std::string strFailed;
    switch (info.m_nType) {
    case kAddedFolder:
        if (!RemoveCreatedFolders(info.m_strPath, info.m_strFirstCreated, strFailed))
            Warn(warnFolderNotRemoved, strFailed);
        return;
    case kAddedFile:
        if (info.m_bSetAside)
            return RecoverKeptCopy(info);
        if (const platform::OsError error = m_pFolder->DeleteFile(info.m_strPath);
            error != 0 && !AlreadyGone(error))
            return Warn(warnAddedFileNotDeleted, info.m_strPath);
        if (info.m_bCreatedFolders &&
            !RemoveCreatedFolders(std::string(platform::ParentOf(info.m_strPath)),
                                  info.m_strFirstCreated, strFailed))
            Warn(warnCreatedFolderNotRemoved, strFailed);
        return;
    default:
        if (info.m_bSetAside)
            RecoverKeptCopy(info);
        return;
    }
}

// Puts a kept copy back. When the kept copy's name exists but the entry it
// was taken from is still in its place, the run died before the move: the
// name holds only the empty file that reserved it.
void CMkPatch::RecoverKeptCopy(const CUndoInfo& info) {
    const std::string& strPath = info.m_strPath;
    const std::string& strTemp = info.m_strPath2;
    platform::FileInfo kept, now;
    const bool placeTaken = Exists(*m_pFolder, strPath, now);
    if (!Exists(*m_pFolder, strTemp, kept) ||
        (placeTaken && info.m_entryId && now.fileId == *info.m_entryId)) {
        if (kept.kind == platform::EntryKind::file && kept.size == 0 && placeTaken)
            m_pFolder->DeleteFile(strTemp);
        if (placeTaken && info.m_permissions)
            m_pFolder->SetPermissions(strPath, *info.m_permissions);
        return;
    }
    if (placeTaken) {
        m_pFolder->ClearReadOnly(strPath);
        const platform::OsError error = now.kind == platform::EntryKind::folder
                                            ? m_pFolder->RemoveFolder(strPath)
                                            : m_pFolder->DeleteFile(strPath);
        if (error != 0)
            return Warn(warnKeptCopyNotRestored, strPath, strTemp);
    }
    uint32_t permissions = 0;
    if (info.m_permissions)
        permissions = *info.m_permissions;
    else if (m_pFolder->GetPermissions(strTemp, permissions) != 0)
        return Warn(warnKeptCopyNotRestored, strPath, strTemp);
    m_pFolder->ClearReadOnly(strTemp);
    if (m_pFolder->Rename(strTemp, strPath) != 0)
        return Warn(warnKeptCopyNotRestored, strPath, strTemp);
    m_pFolder->SetPermissions(strPath, permissions);
}

// ---- folder times

void CMkPatch::TouchFolder(const std::string& strFolder) {
    if (strFolder.empty())
        m_bRootChanged = true;
    if (m_touchedFolders.count(strFolder) != 0)
        return;
    platform::ExactTime exact;
    std::optional<platform::ExactTime> time;
    if (IsKind(*m_pFolder, strFolder, platform::EntryKind::folder) &&
        m_pFolder->GetExactWriteTime(strFolder, exact) == 0)
        time = exact;
    m_touchedFolders.emplace(strFolder, time);
    m_journal.Touched({strFolder, time});
}

void CMkPatch::RestoreFolderTimes() {
    for (const auto& [strFolder, time] : m_touchedFolders) {
        if (time && IsKind(*m_pFolder, strFolder, platform::EntryKind::folder))
            m_pFolder->SetExactWriteTime(strFolder, *time);
    }
}

// ---- bookkeeping and reports

CMkPatch::CUndoInfo* CMkPatch::AddUndo(bool bAtHead, CUndoInfo info) {
    // A record of something that changes nothing before the commit waits
    // in memory for the next batch.
    if (info.m_nJournal == CUndoInfo::kNotJournaled)
        info.m_nJournal = JournalRecordOf(info, bAtHead);
    // An attribute and time change lives in the journal alone: it has
    // nothing to undo, and the commit reads it back from there.
    if (info.m_nType == kChangedFileState || info.m_nType == kChangedFolderState)
        return nullptr;
    auto record = std::make_unique<CUndoInfo>(std::move(info));
    m_appliedOrder.push_back(record.get());
    if (bAtHead)
        m_UndoList.push_front(std::move(record));
    else
        m_UndoList.push_back(std::move(record));
    return m_appliedOrder.back();
}

void CMkPatch::JournalIntent(CUndoInfo& info, bool bAtHead) {
    info.m_nJournal = JournalRecordOf(info, bAtHead);
    m_journal.Flush();
}

size_t CMkPatch::JournalRecordOf(const CUndoInfo& info, bool bAtHead) {
    return m_journal.AddRecord(ToJournalRecord(info, bAtHead));
}

bool CMkPatch::AlreadyGone(platform::OsError error) const {
    return m_bRecovering && platform::ClassifyError(error) == platform::ErrorKind::notFound;
}

bool CMkPatch::Notify(int nKind, int nCode, const std::string& strName,
                      const std::string& strName2) {
    if (m_pfnObserver == nullptr)
        return true;
    PatchNotify notify;
    notify.nKind = nKind;
    notify.nCode = nCode;
    notify.pszName = strName.c_str();
    notify.pszName2 = strName2.c_str();
    return m_pfnObserver(&notify, m_pUserData);
}

// Large files are read and rebuilt in many steps; a cancellation is noticed
// between them, not only between items.
void CMkPatch::StopIfCancelled() {
    if (!Notify(notifyBusy))
        throw CUserException();
}

// While the items are applied, an observer that answers false cancels the
// run; while committing or rolling back, the answer cannot stop anything.
void CMkPatch::Warn(int nCode, const std::string& strPath, const std::string& strPath2) {
    const bool bGoOn = Notify(notifyWarning, nCode, FullPath(strPath),
                              strPath2.empty() ? std::string() : FullPath(strPath2));
    if (!bGoOn && !m_bFinishing)
        throw CUserException();
}

std::string CMkPatch::FullPath(const std::string& strRelative) const {
    return m_pFolder->FullPath(strRelative);
}
