#pragma once
// The patch transaction: applies the item list of a decompressed diff body to
// a target folder, keeping every replaced entry under a "~KP" name in its own
// folder until the run either commits or rolls everything back.

#include "format/ItemHeader.h"
#include "patch/ItemChecks.h"
#include "patch/OwnerRules.h"
#include "patch/PatchJournal.h"
#include "patch/RebuildFile.h"
#include "platform/SafeFolder.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CBigEndianStream;

// Why a patch run failed; the patch run turns these into completion codes.
enum PatchFailure : int {
    patchNotDiffFile = 1,   // raised by the patch run
    patchBadVersion = 2,    // raised by the patch run
    patchDamaged = 3,       // a damaged item list or data block
    patchCrcMismatch = 4,   // file path
    patchFolderCreate = 5,  // folder path, or the item's path when a file is in the way
    patchFileMissing = 6,   // file path
    patchFolderMissing = 7, // folder path
    patchNoTempFile = 8,    // folder path
    patchFileCreate = 10,   // path of the file to create
    patchOldOpen = 11,      // temporary path of the kept copy
    patchOldSize = 12,      // temporary path of the kept copy, empty for an added file
    patchFileInUse = 13,    // file path
    // Not raised by other patchers: the journal a run left in the target.
    patchJournalDamaged = 14, // journal path
    patchTargetBusy = 15,     // another run holds the target; its journal or the target
};

// Warnings; the run goes on after each of them.
enum PatchWarning : int {
    warnFolderToDeleteMissing = 1,    // folder path
    warnFolderToDeleteIsFile = 2,     // path
    warnFileToDeleteMissing = 3,      // file path
    warnFileToDeleteIsFolder = 4,     // path
    warnFolderNotRemoved = 5,         // folder path
    warnFileNotDeleted = 6,           // file path
    warnKeptCopyNotRestored = 7,      // file path, temporary path of the kept copy
    warnAddedFileNotDeleted = 9,      // file path
    warnCreatedFolderNotRemoved = 10, // folder path
    // A run that died had left the target half patched (target path).
    warnInterruptedRolledBack = 11, // its changes were undone
    warnInterruptedCommitted = 12,  // its commit was carried to the end
};

// What the engine tells its observer.
enum PatchNotifyKind : int {
    notifyChecking = 1,    // the item list is being checked
    notifyWarning = 2,     // nCode, pszName, for warning 7 also pszName2
    notifyCurrentFile = 3, // pszName: a file about to be checked for deletion
    notifyCommitting = 4,
    notifyRollingBack = 5,
    // Nothing to show: a long step on one file asks whether to go on.
    notifyBusy = 6,
    // nCode: the item kind, pszName: its full path; the item is about to be
    // applied.
    notifyApplyingItem = 7,
};

// The texts point into the engine and stay valid only during the call.
struct PatchNotify {
    int nKind = 0;
    int nCode = 0;
    const char* pszName = nullptr;
    const char* pszName2 = nullptr;
};

// Returns false to cancel the run (ignored for the commit and rollback kinds,
// and for warnings given while committing or rolling back).
using PatchObserverFn = bool (*)(const PatchNotify* pNotify, void* pUserData);

// A failure of the patch engine: one of PatchFailure, the path it concerns
// (empty when there is none) and the system's error behind it (0 when there
// is none). Full paths use the native separator.
class CMkPatchException : public std::exception {
public:
    explicit CMkPatchException(int nCode, std::string strName = {}, int nOsError = 0);
    const char* what() const noexcept override { return m_strWhat.c_str(); }

    int m_nCode;
    std::string m_strName;
    int m_nOsError;

private:
    std::string m_strWhat;
};

class CMkPatch {
public:
    // pStream reads the decompressed body and stands at its first item; it is
    // not owned. The target folder is used as given.
    CMkPatch(CBigEndianStream* pStream, const std::string& strTarget, PatchObserverFn pfnObserver,
             void* pUserData);
    // Works on the given view of the target folder (tests pass one that
    // makes single steps fail).
    CMkPatch(CBigEndianStream* pStream, std::unique_ptr<platform::SafeFolder> pFolder,
             PatchObserverFn pfnObserver, void* pUserData);
    // An engine without a diff, only to finish what a run that died left.
    CMkPatch(std::unique_ptr<platform::SafeFolder> pFolder, PatchObserverFn pfnObserver,
             void* pUserData);
    CMkPatch(const CMkPatch&) = delete;
    CMkPatch& operator=(const CMkPatch&) = delete;
    virtual ~CMkPatch();

    // The whole transaction. Returns when every item has been applied and
    // committed; otherwise the target is rolled back and the failure
    // (CMkPatchException, CUserException, CFileException, ...) is thrown on.
    void Apply();

    // Looks for the journal of a run that died on this target: rolls it back
    // as that run would have, or finishes its commit when it had passed its
    // commit point, and says so by a warning. False when there was none.
    // Throws CMkPatchException (patchJournalDamaged, patchTargetBusy) and
    // then has changed nothing.
    bool RecoverInterruptedRun();

private:
    struct CItem : DiffItem {};

    // One applied item: its journal record (what undoes or finishes it),
    // and the record's number in the journal (none before it is written).
    // Paths are relative to the target folder, with the native separator.
    struct CUndoInfo : JournalRecord {
        CUndoInfo(int nItemKind, std::string strItemPath, int nItemAttributes = 0,
                  uint64_t ftItemWrite = 0);
        CUndoInfo(const JournalRecord& record, size_t nNumber)
            : JournalRecord(record), nJournal(nNumber) {}

        static constexpr size_t kNotJournaled = ~size_t(0);
        size_t nJournal = kNotJournaled;
    };

    void Prescan();
    void ApplyItems();
    void Commit();
    void Rollback();

    DiffFormat::ItemHeader ReadItemHeader();
    CItem ReadItem(const DiffFormat::ItemHeader& header);
    void ProcessItem(const CItem& item);
    void ProcessItemKind(const CItem& item);
    void ProcessDeletedFolder(const CItem& item);
    void ProcessDeletedFile(const CItem& item);
    void ProcessAddedFolder(const CItem& item);
    void ProcessAddedFile(const CItem& item);
    void ProcessChangedFile(const CItem& item);
    void ProcessFileInfo(const CItem& item);
    void ProcessFolderInfo(const CItem& item);
    // The target as the item rules see it while items are applied.
    CTargetOnDisk TargetState();
    // True when the item may go on; a warning is given and a failure thrown.
    bool Settle(const ItemFinding& finding);
    void ReplaceFile(const CItem& item, bool bFromOld, CUndoInfo& info, bool bAtHead);
    // What follows the new file in place of a kept entry: owner,
    // permissions, time and attributes.
    void FinishReplacement(const DiffItem& item, bool bFromOld, const std::string& strTemp,
                           const std::optional<uint32_t>& permissions);
    void RebuildEntry(const CItem& item, const std::string* pstrOld);

    // New files rebuilt before their change (MkPatchStaging.cpp): their
    // records go to the journal together, under one sync, and then the
    // changes follow one after the other.
    struct CStagedFile {
        DiffItem item;
        std::unique_ptr<CDiskFile> file; // the new content, without a name yet
        std::string strKept;             // a changed file: its old version's name to come
        CUndoInfo info{0, std::string()};
    };
    // False for an item that is not staged; it is applied on its own.
    bool StageItem(const CItem& item);
    void RebuildStaged(CStagedFile& staged);
    // Whether the item sees or changes an entry that a staged file is to
    // change, or changes the target at once: then the staged files go first.
    bool NeedsStagedFirst(const CItem& item) const;
    bool TouchesStaged(const std::string& strPath) const;
    void PublishStaged();
    void PlanStaged(CStagedFile& staged);
    void PlaceStaged(CStagedFile& staged);
    void DiscardStaged();

    // info is the item's record, journaled before the first folder is made.
    bool CreateFolderChain(const std::string& strFolder, int nCodeForFile, CUndoInfo& info);
    size_t FirstMissingFolder(const std::string& strFolder, const std::string& strItem,
                              int nCodeForFile);
    void CreateChainFolder(const std::string& strFolder, const std::string& strFirstCreated);
    bool SetAsidePendingDeletion(const std::string& strPath);
    void MovePendingDeletions(const std::string& strFrom, const std::string& strTo);
    // Records what the set-aside is about to do, before it does it.
    using SetAsideNote =
        std::function<void(const std::string& strTemp, std::optional<uint32_t> permissions,
                           std::optional<uint64_t> entryId)>;
    void SetAsideFile(const std::string& strPath, std::string& strTemp,
                      std::optional<uint32_t>& permissions, const SetAsideNote& note);
    // The halves of SetAsideFile: what the journal notes of the entry
    // before it moves, and the move to the name strTemp.
    std::optional<uint64_t> NoteKeptEntry(const std::string& strPath,
                                          std::optional<uint32_t>& permissions);
    std::string FreeKeptName(const std::string& strPath) const;
    void MoveAside(const std::string& strPath, const std::string& strTemp,
                   const std::optional<uint32_t>& permissions);
    void PutBack(const std::string& strPath, const std::string& strTemp,
                 const std::optional<uint32_t>& permissions);
    void SetTimeAndAttributes(const std::string& strPath, int nAttributes, uint64_t ftWrite);
    void SetCreatedFoldersState(const CUndoInfo& info);
    bool RemoveCreatedFolders(const std::string& strDeepest, const std::string& strFirst,
                              std::string& strFailed);

    bool SyncChangedEntries() const;
    void CommitDeletions();
    void CommitState(const CUndoInfo& info);
    void CommitStateRecords();
    void RollbackRecord(const CUndoInfo& info);
    bool RestoreKeptCopy(const std::string& strPath, const std::string& strTemp,
                         bool bQuietWhenGone);
    void RecoverRecord(const CUndoInfo& info);
    void RecoverKeptCopy(const CUndoInfo& info);
    void TakeJournal(const JournalContents& contents);

    void TouchFolder(const std::string& strFolder);
    void RestoreFolderTimes();
    // The record kept in memory, or null for one that lives in the journal
    // alone.
    CUndoInfo* AddUndo(bool bAtHead, CUndoInfo info);
    // Writes the record of a change about to be made to the journal.
    void JournalIntent(CUndoInfo& info, bool bAtHead);
    // Adds the record to the journal's next batch; its number.
    size_t JournalRecordOf(CUndoInfo& info, bool bAtHead);
    void StartJournal();
    // A removal that finds nothing there has nothing left to do when
    // finishing a run that died part-way.
    bool AlreadyGone(platform::OsError error) const;

    bool Notify(int nKind, int nCode = 0, const std::string& strName = {},
                const std::string& strName2 = {});
    void StopIfCancelled();
    void Warn(int nCode, const std::string& strPath, const std::string& strPath2 = {});
    std::string FullPath(const std::string& strRelative) const;

    CBigEndianStream* m_pStream;
    PatchObserverFn m_pfnObserver;
    void* m_pUserData;
    uint64_t m_nItemStart;
    std::unique_ptr<platform::SafeFolder> m_pFolder;
    COwnerRules m_owners;
    std::list<std::unique_ptr<CUndoInfo>> m_UndoList;
    // The same records in the order they were made: a rollback undoes them
    // last-first, so that an entry replaced or changed twice gets back the
    // content it had before the run.
    std::vector<CUndoInfo*> m_appliedOrder;
    // Deletions still to be carried out, by where their entry is now.
    std::multimap<std::string, CUndoInfo*> m_pendingDeletions;
    // Folders whose entries the run changed, with their times before the
    // first change (none when the folder did not exist yet), so that a
    // rollback leaves their times as they were.
    std::map<std::string, std::optional<platform::ExactTime>> m_touchedFolders;
    bool m_bFinishing = false; // committing or rolling back: warnings cannot cancel
    // Finishing a run that died: each step may have been done already.
    bool m_bRecovering = false;
    bool m_bRootChanged = false; // an item changed the entries of the root
    CPatchJournal m_journal;
    // Taken by the first file that needs them and kept to the run's end.
    RebuildBuffers m_rebuildBuffers;
    CReusedBuffer m_checksumBuffer;
    std::vector<CStagedFile> m_staged;
    std::set<std::string, std::less<>> m_stagedPaths;
};
