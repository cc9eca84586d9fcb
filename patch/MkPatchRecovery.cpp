// Finishing a run that died, from the journal it left: its rollback, or its
// commit when it had passed the commit point.

#include "format/DiffFormat.h"
#include "patch/MkPatch.h"
#include "patch/TargetEntries.h"
#include "patch/TargetFiles.h"
#include "platform/Path.h"
#include "platform/SafeFolder.h"

namespace {

using DiffFormat::kAddedFile;
using DiffFormat::kAddedFolder;

} // namespace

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
        auto record = std::make_unique<CUndoInfo>(contents.records[n], contents.numbers[n]);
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
    switch (info.nKind) {
    case kAddedFolder:
        if (!RemoveCreatedFolders(info.strPath, info.strFirstCreated, strFailed))
            Warn(warnFolderNotRemoved, strFailed);
        return;
    case kAddedFile:
        if (info.bSetAside)
            return RecoverKeptCopy(info);
        if (const platform::OsError error = m_pFolder->DeleteFile(info.strPath);
            error != 0 && !AlreadyGone(error))
            return Warn(warnAddedFileNotDeleted, info.strPath);
        if (info.bCreatedFolders &&
            !RemoveCreatedFolders(std::string(platform::ParentOf(info.strPath)),
                                  info.strFirstCreated, strFailed))
            Warn(warnCreatedFolderNotRemoved, strFailed);
        return;
    default:
        if (info.bSetAside)
            RecoverKeptCopy(info);
        return;
    }
}

// Puts a kept copy back. When the kept copy's name exists but the entry it
// was taken from is still in its place, the run died before the move: the
// name holds only the empty file that reserved it.
void CMkPatch::RecoverKeptCopy(const CUndoInfo& info) {
    const std::string& strPath = info.strPath;
    const std::string& strTemp = info.strPath2;
    platform::FileInfo kept, now;
    const bool placeTaken = Exists(*m_pFolder, strPath, now);
    if (!Exists(*m_pFolder, strTemp, kept) ||
        (placeTaken && info.entryId && now.fileId == *info.entryId)) {
        if (kept.kind == platform::EntryKind::file && kept.size == 0 && placeTaken)
            m_pFolder->DeleteFile(strTemp);
        if (placeTaken && info.permissions)
            m_pFolder->SetPermissions(strPath, *info.permissions);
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
    if (info.permissions)
        permissions = *info.permissions;
    else if (m_pFolder->GetPermissions(strTemp, permissions) != 0)
        return Warn(warnKeptCopyNotRestored, strPath, strTemp);
    m_pFolder->ClearReadOnly(strTemp);
    if (m_pFolder->Rename(strTemp, strPath) != 0)
        return Warn(warnKeptCopyNotRestored, strPath, strTemp);
    m_pFolder->SetPermissions(strPath, permissions);
}
