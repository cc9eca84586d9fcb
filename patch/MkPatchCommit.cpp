// The end of a run: the commit carries out the deletions and state changes
// the items asked for; a rollback undoes every change, last first.

#include "format/DiffFormat.h"
#include "patch/MkPatch.h"
#include "patch/TargetFiles.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/SafeFolder.h"

#include <algorithm>

namespace {

using DiffFormat::kAddedFile;
using DiffFormat::kAddedFolder;
using DiffFormat::kChangedFile;
using DiffFormat::kDeletedFile;
using DiffFormat::kDeletedFolder;

// Up to this many entries are put on disk each at the commit point (many at
// once), beyond it the whole file system at once. One entry synced alone
// costs a flush of the disk's cache (0.3 to 0.5 ms measured here); the file
// system's sync also writes out what other programs have left unwritten on
// it. Measured on a shared machine: 50 to 390 entries one by one took 0.74x
// to 0.84x the time of the file system's sync, 1,530 entries 1.46x.
constexpr size_t kMostEntriesSyncedEach = 512;

} // namespace

// Puts every entry the run made or replaced, and every folder whose entries
// it changed, on disk; false when they are too many or one of them cannot
// be (a link), which leaves it to the sync of the whole file system.
bool CMkPatch::SyncChangedEntries() const {
    std::vector<std::string> entries;
    for (const CUndoInfo* info : m_appliedOrder) {
        if (info->nKind == kAddedFile || info->nKind == kChangedFile)
            entries.push_back(info->strPath);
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
    CommitDeletions();
    for (const auto& info : m_UndoList)
        CommitState(*info);
    CommitStateRecords();
}

// The files (deleted ones, kept copies) go many at once, each waiting for
// the file system to free its blocks; a folder goes once every file before
// it in the list is gone, so that it can be empty. Warnings keep the order
// of the list.
void CMkPatch::CommitDeletions() {
    std::vector<std::string> files;
    const auto deleteFiles = [this, &files] {
        std::vector<platform::OsError> errors;
        m_pFolder->DeleteFiles(files, errors);
        for (size_t n = 0; n < files.size(); ++n) {
            if (errors[n] != 0 && !AlreadyGone(errors[n]))
                Warn(warnFileNotDeleted, files[n]);
            platform::StopPoint("commit-step");
        }
        files.clear();
    };
    for (const auto& info : m_UndoList) {
        const std::string& strNow = info->strPath2.empty() ? info->strPath : info->strPath2;
        switch (info->nKind) {
        case kDeletedFolder:
            deleteFiles();
            m_pFolder->ClearReadOnly(strNow);
            if (const platform::OsError error = m_pFolder->RemoveFolder(strNow);
                error != 0 && !AlreadyGone(error))
                Warn(warnFolderNotRemoved, strNow);
            break;
        case kAddedFile:
        case kDeletedFile:
        case kChangedFile:
            if (info->nKind != kAddedFile || info->bSetAside) {
                m_pFolder->ClearReadOnly(strNow);
                files.push_back(strNow);
            }
            break;
        default:
            break;
        }
    }
    deleteFiles();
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
        m_journal.Undone((*it)->nJournal);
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
    const std::string& strPath = info.strPath;
    std::string strFailed;
    switch (info.nKind) {
    case kAddedFolder:
        if (!RemoveCreatedFolders(strPath, info.strFirstCreated, strFailed))
            Warn(warnFolderNotRemoved, strFailed);
        return;
    case kAddedFile:
        m_pFolder->ClearReadOnly(strPath);
        if (m_pFolder->DeleteFile(strPath) != 0)
            return Warn(warnAddedFileNotDeleted, strPath);
        if (info.bSetAside)
            RestoreKeptCopy(strPath, info.strPath2, true);
        else if (info.bCreatedFolders &&
                 !RemoveCreatedFolders(std::string(platform::ParentOf(strPath)),
                                       info.strFirstCreated, strFailed))
            Warn(warnCreatedFolderNotRemoved, strFailed);
        return;
    case kChangedFile:
        m_pFolder->ClearReadOnly(strPath);
        if (m_pFolder->DeleteFile(strPath) != 0)
            return Warn(warnKeptCopyNotRestored, strPath, info.strPath2);
        RestoreKeptCopy(strPath, info.strPath2, false);
        return;
    case kDeletedFolder:
    case kDeletedFile:
        if (info.bSetAside)
            RestoreKeptCopy(strPath, info.strPath2, false);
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
