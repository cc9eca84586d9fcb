#include "patch/PatchCheck.h"

#include "common/BigEndianStream.h"
#include "common/PackedAttributes.h"
#include "common/ReusedBuffer.h"
#include "common/SpillFile.h"
#include "format/DiffFormat.h"
#include "patch/BodyScratch.h"
#include "patch/DiffItem.h"
#include "patch/ItemChecks.h"
#include "patch/PatchJournal.h"
#include "patch/RebuildFile.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/SafeFolder.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace {

using namespace DiffFormat;
using platform::EntryKind;

// What the check keeps in memory of a rebuilt file that repeats parts of
// itself from far back; the rest goes to a nameless file, whose cache the
// system fills faster than the process touches fresh memory.
constexpr uint64_t kScratchMemory = uint64_t(1) << 20;

// An entry as the run would find it at that point.
struct Entry {
    EntryKind kind = EntryKind::other;
    // What the run wrote there: its content's CRC-32 is known without
    // reading anything.
    std::optional<uint32_t> crc;
};

// The prefixes of a relative path that end at a component's end, shortest
// first: the target itself (""), ..., the path itself.
std::vector<std::string> Prefixes(const std::string& strPath) {
    std::vector<std::string> prefixes{std::string()};
    for (size_t end = 0; end < strPath.size();) {
        end = NextPrefixEnd(strPath, end);
        prefixes.push_back(strPath.substr(0, end));
    }
    return prefixes;
}

// The target as the run would have left it by the item being checked: the
// disk, overlaid with what the items before it made and deleted.
class CTargetAsRun : public ITargetState {
public:
    CTargetAsRun(const platform::SafeFolder& folder, CReusedBuffer& buffer, StopCheck checkStop)
        : m_disk(folder, buffer, std::move(checkStop)) {}

    std::optional<EntryKind> KindAt(const std::string& strPath) const override {
        if (const Entry* entry = Written(strPath))
            return entry->kind;
        if (BelowWritten(strPath))
            return std::nullopt;
        return m_disk.KindAt(strPath);
    }

    uint32_t CrcAt(const std::string& strPath, EntryKind kind) override {
        if (const Entry* entry = Written(strPath); entry && entry->crc)
            return *entry->crc;
        return m_disk.CrcAt(strPath, kind);
    }

    bool IsPendingDeletion(const std::string& strPath) const override {
        return m_deleted.contains(strPath);
    }

    // The content of the entry is on disk as it was before the run.
    bool IsOnDisk(const std::string& strPath) const {
        return Written(strPath) == nullptr && !BelowWritten(strPath);
    }

    void Delete(const std::string& strPath) { m_deleted.insert(strPath); }

    // The run rewrote the entry in its place: a deletion of it stays pending.
    void Rewrite(const std::string& strPath, Entry entry) { m_written[strPath] = entry; }

    // The run made a new entry. What stood there moved out of its way first,
    // with everything the run had made inside it; one that the run deletes
    // anyway took every deletion inside it along: they are pending there, no
    // longer here.
    void Make(const std::string& strPath, Entry entry) {
        const std::string strInside = strPath + platform::kPathSeparator;
        std::erase_if(m_written,
                      [&](const auto& written) { return written.first.starts_with(strInside); });
        if (m_deleted.contains(strPath))
            std::erase_if(m_deleted, [&](const std::string& strDeleted) {
                return strDeleted == strPath || strDeleted.starts_with(strInside);
            });
        m_written[strPath] = entry;
    }

    // The run made an entry inside the folder that is still there.
    bool MadeInside(const std::string& strFolder, const std::set<std::string>& gone) const {
        const std::string strInside = strFolder + platform::kPathSeparator;
        for (auto it = m_written.lower_bound(strInside);
             it != m_written.end() && it->first.starts_with(strInside); ++it) {
            if (!gone.contains(it->first))
                return true;
        }
        return false;
    }

private:
    const Entry* Written(const std::string& strPath) const {
        const auto written = m_written.find(strPath);
        return written == m_written.end() ? nullptr : &written->second;
    }

    // Below an entry the run made, only what it made itself is there.
    bool BelowWritten(const std::string& strPath) const {
        for (const std::string& strPrefix : Prefixes(strPath)) {
            if (strPrefix != strPath && m_written.contains(strPrefix))
                return true;
        }
        return false;
    }

    CTargetOnDisk m_disk;
    std::map<std::string, Entry> m_written;
    std::set<std::string> m_deleted;
};

class CPatchCheck {
public:
    CPatchCheck(const std::string& strTarget, PatchObserverFn pfnObserver, void* pUserData)
        : m_folder(strTarget), m_pfnObserver(pfnObserver), m_pUserData(pUserData),
          m_scratch(kScratchMemory, [this] { return OpenBodyScratch(m_folder.GetRoot()); }),
          m_target(m_folder, m_checksumBuffer, [this] { Ask(notifyBusy); }) {}

    CheckReport Run(CBigEndianStream& body);

private:
    void CheckItem(CBigEndianStream& body, const DiffItem& item);
    void CheckAddedFile(CBigEndianStream& body, const DiffItem& item);
    void CheckChangedFile(CBigEndianStream& body, const DiffItem& item);
    // Makes sure every prefix of strFolder can be a folder, noting the ones
    // the run would create; false when something stands in the way.
    bool MakeFolders(const std::string& strFolder, const DiffItem& item, int nCode);
    bool CanCreateTarget() const;
    // Rebuilds the item's content from its data block as the run would,
    // into the scratch; the old version is the entry at the item's path.
    void CheckBlock(CBigEndianStream& body, const DiffItem& item, bool bFromOld);
    // Warns of each folder the commit could not remove: it still holds
    // entries when its turn comes.
    void ForeseeCommit();
    bool WouldHoldEntries(const std::string& strFolder, const std::set<std::string>& gone);
    // Reports what the rules found; true when the item may go on.
    bool Note(const ItemFinding& finding);
    void Ask(int nKind, int nCode = 0, const std::string& strName = {});

    struct Deletion {
        std::string strPath;
        bool bFolder = false;
    };

    platform::SafeFolder m_folder;
    PatchObserverFn m_pfnObserver;
    void* m_pUserData;
    // For every file checked or rebuilt, in turn.
    CReusedBuffer m_checksumBuffer;
    RebuildBuffers m_rebuildBuffers;
    // The content a block rebuilds, when its repeats reach farther back
    // than the rebuilt output keeps in memory.
    CSpillFile m_scratch;
    CTargetAsRun m_target;
    CheckReport m_report;
    std::vector<Deletion> m_deletions; // in item order, as the commit carries them out
    // Folders the run could not make: the items inside them fail only
    // because of that, and are not reported again.
    std::set<std::string> m_blocked;
};

CheckReport CPatchCheck::Run(CBigEndianStream& body) {
    Ask(notifyChecking);
    platform::FileInfo journal;
    m_report.bInterruptedRun = m_folder.Query(kJournalName, journal) == 0;
    for (;;) {
        const ItemHeader header = ReadItemHeader(body);
        if (header.status == ItemHeader::end) {
            // A run that fails rolls back and never reaches its commit.
            if (m_report.WouldApply())
                ForeseeCommit();
            return m_report;
        }
        if (header.status == ItemHeader::damaged)
            throw CMkPatchException(patchDamaged);
        const DiffItem item = ReadDiffItem(body, header);
        Ask(notifyApplyingItem, item.nKind, m_folder.FullPath(item.strPath));
        CheckItem(body, item);
    }
}

void CPatchCheck::CheckItem(CBigEndianStream& body, const DiffItem& item) {
    const bool bBlocked = std::ranges::any_of(
        Prefixes(item.strPath), [this](const std::string& p) { return m_blocked.contains(p); });
    if (bBlocked) {
        if (HasDataBlock(item.nKind))
            ReadBlockSizes(body);
        return;
    }
    switch (item.nKind) {
    case kDeletedFolder:
    case kDeletedFile:
        // Deletions wait for the commit, so the entry stays in view.
        if (Note(CheckDeletion(m_target, item))) {
            m_target.Delete(item.strPath);
            m_deletions.push_back({item.strPath, item.nKind == kDeletedFolder});
        }
        return;
    case kAddedFolder:
        MakeFolders(item.strPath, item, patchFolderCreate);
        return;
    case kAddedFile:
        return CheckAddedFile(body, item);
    case kChangedFile:
        return CheckChangedFile(body, item);
    case kChangedFileState:
        Note(CheckFileToUpdate(m_target, item));
        return;
    case kChangedFolderState:
        Note(CheckFolderToUpdate(m_target, item));
        return;
    }
}

// An existing entry at the path is replaced; otherwise its folders are made.
// A folder that the run does not delete is kept aside as a file would be,
// and stays there: the commit cannot delete it as one.
void CPatchCheck::CheckAddedFile(CBigEndianStream& body, const DiffItem& item) {
    const std::optional<EntryKind> kind = m_target.KindAt(item.strPath);
    if (!kind && !MakeFolders(std::string(platform::ParentOf(item.strPath)), item, patchFileCreate))
        return (void)ReadBlockSizes(body);
    if (kind == EntryKind::folder && !m_target.IsPendingDeletion(item.strPath))
        Note({ItemFinding::warning, warnFileNotDeleted, item.strPath});
    CheckBlock(body, item, false);
    m_target.Make(item.strPath, {KindOfFileItem(item.nAttributes), item.dwNewCrc});
}

void CPatchCheck::CheckChangedFile(CBigEndianStream& body, const DiffItem& item) {
    if (!Note(CheckFileToUpdate(m_target, item)))
        return (void)ReadBlockSizes(body);
    CheckBlock(body, item, true);
    m_target.Rewrite(item.strPath, {KindOfFileItem(item.nAttributes), item.dwNewCrc});
}

bool CPatchCheck::MakeFolders(const std::string& strFolder, const DiffItem& item, int nCode) {
    const FolderChain chain = FindFolderChain(m_target, strFolder, item.strPath, nCode);
    if (!chain.firstMissing)
        return true;
    const size_t firstMissing = *chain.firstMissing;
    ItemFinding finding = chain.finding;
    // The engine learns this only when it tries: a missing target is
    // created in its parent folder, which must be there.
    if (finding.verdict == ItemFinding::clear && firstMissing == 0 && !CanCreateTarget())
        finding = {ItemFinding::failure, patchFolderCreate, std::string()};
    if (!Note(finding)) {
        m_blocked.insert(strFolder.substr(0, firstMissing));
        return false;
    }
    for (size_t end = firstMissing;; end = NextPrefixEnd(strFolder, end)) {
        m_target.Make(strFolder.substr(0, end), {EntryKind::folder, std::nullopt});
        if (end == strFolder.size())
            return true;
    }
}

bool CPatchCheck::CanCreateTarget() const {
    platform::FileInfo parent;
    return platform::QueryFileInfo(platform::FolderOf(m_folder.GetRoot()), parent,
                                   platform::LinkPolicy::followToFolder) == 0 &&
           parent.kind == EntryKind::folder;
}

// An old version that the run itself would have written is not on disk to
// copy from: that block is only walked. An old version that the block does
// not fit fails the item alone; any other fault of the block is the diff's.
void CPatchCheck::CheckBlock(CBigEndianStream& body, const DiffItem& item, bool bFromOld) {
    CFile& file = body.GetFile();
    const uint64_t blockStart = file.GetPosition();
    if (bFromOld && !m_target.IsOnDisk(item.strPath)) {
        ReadBlockSizes(body);
        return;
    }
    // Each block writes the scratch from its start again: what an earlier
    // one left behind its end is never read, as repeats reach only into
    // what this block wrote.
    m_scratch.Seek(0, CFile::begin);
    try {
        CheckDataBlock(body, m_folder, KindOfFileItem(item.nAttributes) == EntryKind::link,
                       item.dwNewCrc, bFromOld ? &item.strPath : nullptr, m_scratch,
                       m_rebuildBuffers, [this] { Ask(notifyBusy); });
    } catch (const CMkPatchException& e) {
        if (e.m_nCode != patchOldSize && e.m_nCode != patchOldOpen)
            throw;
        Note({ItemFinding::failure, e.m_nCode, item.strPath});
        file.Seek(static_cast<int64_t>(blockStart), CFile::begin);
        ReadBlockSizes(body);
    }
}

void CPatchCheck::ForeseeCommit() {
    std::set<std::string> gone;
    for (const Deletion& deletion : m_deletions) {
        if (deletion.bFolder && WouldHoldEntries(deletion.strPath, gone))
            Note({ItemFinding::warning, warnFolderNotRemoved, deletion.strPath});
        else
            gone.insert(deletion.strPath);
    }
}

// What the folder held before the run, less what the commit has deleted by
// then, and what the run put into it. A folder that a new entry took the
// place of (no longer pending at its path) was moved aside with its old
// content alone.
bool CPatchCheck::WouldHoldEntries(const std::string& strFolder,
                                   const std::set<std::string>& gone) {
    if (m_target.IsPendingDeletion(strFolder) && m_target.MadeInside(strFolder, gone))
        return true;
    const std::string strInside = strFolder + platform::kPathSeparator;
    std::vector<std::string> names;
    m_folder.ListNames(strFolder, names);
    return std::ranges::any_of(
        names, [&](const std::string& strName) { return !gone.contains(strInside + strName); });
}

bool CPatchCheck::Note(const ItemFinding& finding) {
    if (finding.verdict != ItemFinding::clear)
        m_report.findings.push_back(
            {finding.verdict == ItemFinding::failure, finding.nCode, finding.strPath});
    return finding.verdict == ItemFinding::clear;
}

void CPatchCheck::Ask(int nKind, int nCode, const std::string& strName) {
    if (m_pfnObserver == nullptr)
        return;
    PatchNotify notify;
    notify.nKind = nKind;
    notify.nCode = nCode;
    notify.pszName = strName.c_str();
    if (!m_pfnObserver(&notify, m_pUserData))
        throw CUserException();
}

} // namespace

bool CheckReport::WouldApply() const {
    for (const CheckFinding& finding : findings) {
        if (finding.bFailure)
            return false;
    }
    return true;
}

CheckReport CheckPatch(CBigEndianStream& body, const std::string& strTarget,
                       PatchObserverFn pfnObserver, void* pUserData) {
    return CPatchCheck(strTarget, pfnObserver, pUserData).Run(body);
}
