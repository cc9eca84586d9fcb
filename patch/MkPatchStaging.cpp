// Changed and added files rebuilt ahead of their change, so that the journal
// is synced once for many of them instead of once for each.
//
// Every change to the target must reach the disk after the journal entry
// that undoes it; a sync of the journal between the two is what orders them,
// and it is the costly part. A file rebuilt without a name changes nothing
// that a cut could leave behind, so the order here is:
//   1. Staging: a changed or added file is checked and rebuilt into a file
//      without a name in its own folder (the old version read where it still
//      is). If the process or the machine dies now, the file system frees
//      the file (at its close, or in the next mount's orphan cleanup): no
//      journal entry is needed for it.
//   2. Publishing: the records of all staged files (each kept copy's name,
//      the entry's permissions and identity, the folders' times) go to the
//      journal, and the journal is synced once.
//   3. Then, in item order, each old version moves to its kept name and the
//      new file takes its name (a link that never replaces).
// A cut during 3 leaves records of changes that are done, half done or not
// begun: the recovery checks what is there for each of them, as it does for
// the one change of an item that was not staged. The new files' data need not
// be on disk before 3: until the commit point a cut rolls them back, and the
// commit point puts everything on disk before it writes its mark.
//
// The items keep their order: an item at the path of a staged file or inside
// it, and every item that changes the target at once, waits until the staged
// files are published.

#include "common/DiskFile.h"
#include "format/DiffFormat.h"
#include "patch/ItemChecks.h"
#include "patch/MkPatch.h"
#include "patch/RebuildFile.h"
#include "patch/TargetEntries.h"
#include "platform/Process.h"

#include <memory>
#include <string_view>

namespace {

using DiffFormat::kAddedFile;
using DiffFormat::kAddedFolder;
using DiffFormat::kChangedFile;
using DiffFormat::kChangedFileState;
using DiffFormat::kChangedFolderState;
using DiffFormat::kDeletedFile;
using DiffFormat::kDeletedFolder;

// Each staged file holds an open file: few enough that no limit on open
// files is near, enough that the journal's sync costs little per file.
constexpr size_t kMaxStaged = 64;

// A file this large starts on its way to the disk as soon as it is complete,
// so that the commit point finds it written. Smaller ones are left to be
// written together: one request each made many small files slower.
constexpr uint64_t kWritebackFrom = 64 * 1024;

} // namespace

bool CMkPatch::StageItem(const CItem& item) {
    const bool bChanged = item.nKind == kChangedFile;
    if ((!bChanged && item.nKind != kAddedFile) ||
        KindOfFileItem(item.nAttributes) != platform::EntryKind::file)
        return false;
    if (TouchesStaged(item.strPath))
        PublishStaged();
    const std::string strFolder(platform::ParentOf(item.strPath));
    platform::FileInfo existing;
    // An added file is staged where nothing is, in a folder that is there.
    if (!bChanged && (Exists(*m_pFolder, item.strPath, existing) ||
                      !IsKind(*m_pFolder, strFolder, platform::EntryKind::folder)))
        return false;
    platform::NativeFile nameless;
    // A file system without nameless files takes the item on its own.
    if (m_pFolder->OpenNameless(strFolder, nameless, bChanged) != 0)
        return false;
    if (bChanged) {
        CTargetOnDisk target = TargetState();
        Settle(CheckFileToUpdate(target, item));
    }
    CStagedFile staged;
    staged.item = item;
    staged.file = std::make_unique<CDiskFile>(std::move(nameless), FullPath(item.strPath));
    RebuildStaged(staged);
    m_stagedPaths.insert(item.strPath);
    m_staged.push_back(std::move(staged));
    if (m_staged.size() >= kMaxStaged)
        PublishStaged();
    platform::StopPoint("item");
    return true;
}

void CMkPatch::RebuildStaged(CStagedFile& staged) {
    const DiffItem& item = staged.item;
    const bool bChanged = item.nKind == kChangedFile;
    if (bChanged)
        staged.strKept = FreeKeptName(item.strPath);
    try {
        RebuildFileInto(*m_pStream, *m_pFolder, *staged.file, item.dwNewCrc,
                        bChanged ? &item.strPath : nullptr, m_rebuildBuffers,
                        [this] { StopIfCancelled(); });
    } catch (const CMkPatchException& e) {
        // The old version is read in its place; a failure to read it names
        // the kept copy, as when it is read from there.
        if (bChanged && (e.m_nCode == patchOldOpen || e.m_nCode == patchOldSize))
            throw CMkPatchException(e.m_nCode, FullPath(staged.strKept), e.m_nOsError);
        throw;
    }
    if (staged.file->GetLength() >= kWritebackFrom)
        staged.file->Handle().StartWriteback();
}

bool CMkPatch::NeedsStagedFirst(const CItem& item) const {
    if (m_staged.empty())
        return false;
    switch (item.nKind) {
    case kDeletedFolder:
    case kDeletedFile:
    case kChangedFileState:
    case kChangedFolderState:
        // Checked now, carried out at commit.
        return TouchesStaged(item.strPath);
    case kAddedFolder:
        // A folder that is there already changes nothing.
        return TouchesStaged(item.strPath) ||
               !IsKind(*m_pFolder, item.strPath, platform::EntryKind::folder);
    default:
        return true;
    }
}

// Whether the path or a folder above it is the path of a staged file.
bool CMkPatch::TouchesStaged(const std::string& strPath) const {
    for (std::string_view path = strPath; !path.empty(); path = platform::ParentOf(path)) {
        if (m_stagedPaths.find(path) != m_stagedPaths.end())
            return true;
    }
    return false;
}

void CMkPatch::PublishStaged() {
    // Taken out first: whatever fails below, nothing is published twice.
    std::vector<CStagedFile> batch = std::move(m_staged);
    DiscardStaged();
    for (CStagedFile& staged : batch)
        PlanStaged(staged);
    m_journal.Flush();
    for (size_t n = 0; n < batch.size(); ++n) {
        CStagedFile& staged = batch[n];
        try {
            PlaceStaged(staged);
        } catch (...) {
            // This file has undone its own step; those after it never began.
            for (size_t rest = n; rest < batch.size(); ++rest)
                m_journal.Undone(batch[rest].info.nJournal);
            m_journal.FlushQuietly();
            throw;
        }
        AddUndo(staged.item.nKind == kAddedFile, std::move(staged.info));
        platform::StopPoint("placed");
    }
}

// The record of the change, as the item's own handler makes it.
void CMkPatch::PlanStaged(CStagedFile& staged) {
    const DiffItem& item = staged.item;
    CUndoInfo& info = staged.info;
    if (item.nKind == kChangedFile) {
        info = CUndoInfo(kChangedFile, item.strPath);
        info.entryId = NoteKeptEntry(item.strPath, info.permissions);
        info.bSetAside = true;
        info.strPath2 = staged.strKept;
    } else {
        info = CUndoInfo(kAddedFile, item.strPath, item.nAttributes, item.ftWrite);
        TouchFolder(std::string(platform::ParentOf(item.strPath)));
    }
    info.nJournal = JournalRecordOf(info, item.nKind == kAddedFile);
}

void CMkPatch::PlaceStaged(CStagedFile& staged) {
    const DiffItem& item = staged.item;
    if (item.nKind == kChangedFile) {
        const std::optional<uint32_t>& permissions = staged.info.permissions;
        MoveAside(item.strPath, staged.strKept, permissions);
        if (const platform::OsError error =
                m_pFolder->LinkNameless(staged.file->Handle(), item.strPath)) {
            PutBack(item.strPath, staged.strKept, permissions);
            throw CMkPatchException(patchFileCreate, FullPath(item.strPath), error);
        }
        FinishReplacement(item, true, staged.strKept, permissions);
        return;
    }
    if (const platform::OsError error =
            m_pFolder->LinkNameless(staged.file->Handle(), item.strPath))
        throw CMkPatchException(patchFileCreate, FullPath(item.strPath), error);
    m_owners.TakeFolderOwner(item.strPath);
    SetTimeAndAttributes(item.strPath, item.nAttributes, item.ftWrite);
}

void CMkPatch::DiscardStaged() {
    m_staged.clear();
    m_stagedPaths.clear();
}
