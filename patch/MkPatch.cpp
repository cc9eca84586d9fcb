#include "patch/MkPatch.h"

#include "common/BigEndianStream.h"
#include "common/PackedAttributes.h"
#include "format/DiffFormat.h"
#include "format/ItemHeader.h"
#include "patch/DiffItem.h"
#include "patch/TargetEntries.h"
#include "platform/Process.h"
#include "platform/SafeFolder.h"

// What an undo record stands for, by kind:
//   kinds 1, 2  a deletion, carried out at commit. When a new entry needs the
//               place (a file that becomes a folder, or the reverse), the old
//               one is renamed out of its way at once (bSetAside) and put
//               back by a rollback; deletions inside a folder that moved
//               follow it (strPath2 tells where the entry is now).
//   kinds 3, 4  an addition; the folders it created are removed by a
//               rollback, and get their final attributes at commit. 4 over
//               an existing entry keeps that entry under strPath2.
//   kind 5      a changed file, its old version kept under strPath2.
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

} // namespace

CMkPatch::CUndoInfo::CUndoInfo(int nItemKind, std::string strItemPath, int nItemAttributes,
                               uint64_t ftItemWrite) {
    nKind = nItemKind;
    strPath = std::move(strItemPath);
    nAttributes = nItemAttributes;
    ftWrite = ftItemWrite;
}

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
        const bool bEntriesSynced = SyncChangedEntries();
        // A stop asked for after the last item (the sync can take a while)
        // still comes before the commit point, so it undoes the run as it
        // said it would instead of committing.
        StopIfCancelled();
        m_journal.MarkCommitted(bEntriesSynced);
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

// Failures are ignored: the entry keeps its time or attributes.
void CMkPatch::SetTimeAndAttributes(const std::string& strPath, int nAttributes, uint64_t ftWrite) {
    m_pFolder->SetLastWriteTime(strPath, ftWrite);
    m_pFolder->SetAttributes(strPath, UnpackAttributes(static_cast<uint8_t>(nAttributes)));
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
    if (info.nJournal == CUndoInfo::kNotJournaled)
        info.nJournal = JournalRecordOf(info, bAtHead);
    // An attribute and time change lives in the journal alone: it has
    // nothing to undo, and the commit reads it back from there.
    if (info.nKind == kChangedFileState || info.nKind == kChangedFolderState)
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
    info.nJournal = JournalRecordOf(info, bAtHead);
    m_journal.Flush();
}

size_t CMkPatch::JournalRecordOf(CUndoInfo& info, bool bAtHead) {
    info.bAtHead = bAtHead;
    return m_journal.AddRecord(info);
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
