#include "patch/PatchCheck.h"

#include "common/BigEndianStream.h"
#include "common/PackedAttributes.h"
#include "common/ReusedBuffer.h"
#include "format/DiffFormat.h"
#include "patch/DiffItem.h"
#include "patch/PatchJournal.h"
#include "patch/TargetFiles.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/SafeFolder.h"

#include <map>
#include <optional>
#include <set>

namespace {

using namespace DiffFormat;
using platform::EntryKind;

// An entry as the run would find it at that point.
struct Entry {
    EntryKind kind = EntryKind::other;
    // What the run wrote there: its content's CRC-32 is known without
    // reading anything.
    std::optional<uint32_t> crc;
};

EntryKind KindOfFileItem(int nAttributes) {
    return (nAttributes & packedLink) ? EntryKind::link : EntryKind::file;
}

// The prefixes of a relative path that end at a component's end, shortest
// first: the target itself (""), ..., the path itself.
std::vector<std::string> Prefixes(const std::string& strPath) {
    std::vector<std::string> prefixes{std::string()};
    if (strPath.empty())
        return prefixes;
    for (size_t end = strPath.find(platform::kPathSeparator); end != std::string::npos;
         end = strPath.find(platform::kPathSeparator, end + 1))
        prefixes.push_back(strPath.substr(0, end));
    prefixes.push_back(strPath);
    return prefixes;
}

class CPatchCheck {
public:
    CPatchCheck(const std::string& strTarget, PatchObserverFn pfnObserver, void* pUserData)
        : m_folder(strTarget), m_pfnObserver(pfnObserver), m_pUserData(pUserData) {}

    CheckReport Run(CBigEndianStream& body);

private:
    void CheckItem(const DiffItem& item);
    void CheckDeletion(const DiffItem& item, int nMissing, int nWrongKind, bool bFolder);
    void CheckAddedFolder(const DiffItem& item);
    void CheckAddedFile(const DiffItem& item);
    void CheckFile(const DiffItem& item, uint32_t dwCrc, std::optional<uint32_t> dwNewCrc);
    void CheckFolder(const DiffItem& item);
    // Makes sure every prefix of strFolder can be a folder, noting the ones
    // the run would create; false (and a failure with nCode for the item)
    // when something stands in the way.
    bool MakeFolders(const std::string& strFolder, const DiffItem& item, int nCode);
    bool CanCreateTarget() const;

    std::optional<Entry> Find(const std::string& strPath) const;
    uint32_t CrcOf(const std::string& strPath, const Entry& entry);
    void Fail(int nCode, const std::string& strPath);
    void Warn(int nCode, const std::string& strPath);
    void Ask(int nKind, int nCode = 0, const std::string& strName = {});

    platform::SafeFolder m_folder;
    PatchObserverFn m_pfnObserver;
    void* m_pUserData;
    CheckReport m_report;
    // Entries the run would have made or rewritten by now; what lies below
    // one of them on disk is out of the run's view.
    std::map<std::string, Entry> m_written;
    // Entries the run deletes at its end: one in the way of a new entry is
    // moved aside instead of stopping the run.
    std::set<std::string> m_deleted;
    // Folders the run could not make: the items inside them fail only
    // because of that, and are not reported again.
    std::set<std::string> m_blocked;
    CReusedBuffer m_checksumBuffer; // for every file checked, in turn
};

CheckReport CPatchCheck::Run(CBigEndianStream& body) {
    Ask(notifyChecking);
    platform::FileInfo journal;
    m_report.bInterruptedRun = m_folder.Query(kJournalName, journal) == 0;
    for (;;) {
        const ItemHeader header = ReadItemHeader(body);
        if (header.status == ItemHeader::end)
            return m_report;
        if (header.status == ItemHeader::damaged)
            throw CMkPatchException(patchDamaged);
        const DiffItem item = ReadDiffItem(body, header);
        if (HasDataBlock(item.nKind))
            ReadBlockSizes(body);
        Ask(notifyApplyingItem, item.nKind, m_folder.FullPath(item.strPath));
        CheckItem(item);
    }
}

void CPatchCheck::CheckItem(const DiffItem& item) {
    for (const std::string& strPrefix : Prefixes(item.strPath)) {
        if (m_blocked.contains(strPrefix))
            return;
    }
    switch (item.nKind) {
    case kDeletedFolder:
        return CheckDeletion(item, warnFolderToDeleteMissing, warnFolderToDeleteIsFile, true);
    case kDeletedFile:
        return CheckDeletion(item, warnFileToDeleteMissing, warnFileToDeleteIsFolder, false);
    case kAddedFolder:
        return CheckAddedFolder(item);
    case kAddedFile:
        return CheckAddedFile(item);
    case kChangedFile:
        return CheckFile(item, item.dwCrc, item.dwNewCrc);
    case kChangedFileState:
        return CheckFile(item, item.dwCrc, std::nullopt);
    case kChangedFolderState:
        return CheckFolder(item);
    }
}

// Deletions wait for the commit, so the entry is checked as it is now.
void CPatchCheck::CheckDeletion(const DiffItem& item, int nMissing, int nWrongKind, bool bFolder) {
    const std::optional<Entry> entry = Find(item.strPath);
    if (!entry || entry->kind == EntryKind::other)
        return Warn(nMissing, item.strPath);
    if ((entry->kind == EntryKind::folder) != bFolder)
        return Warn(nWrongKind, item.strPath);
    if (!bFolder && CrcOf(item.strPath, *entry) != item.dwCrc)
        return Fail(patchCrcMismatch, item.strPath);
    m_deleted.insert(item.strPath);
}

void CPatchCheck::CheckAddedFolder(const DiffItem& item) {
    MakeFolders(item.strPath, item, patchFolderCreate);
}

// An existing entry at the path is replaced; otherwise its folders are made.
void CPatchCheck::CheckAddedFile(const DiffItem& item) {
    const std::optional<Entry> entry = Find(item.strPath);
    if (!entry &&
        !MakeFolders(std::string(platform::ParentOf(item.strPath)), item, patchFileCreate))
        return;
    m_written[item.strPath] = {KindOfFileItem(item.nAttributes), item.dwNewCrc};
}

void CPatchCheck::CheckFile(const DiffItem& item, uint32_t dwCrc,
                            std::optional<uint32_t> dwNewCrc) {
    const EntryKind kind = KindOfFileItem(item.nAttributes);
    const std::optional<Entry> entry = Find(item.strPath);
    if (!entry || entry->kind != kind)
        return Fail(patchFileMissing, item.strPath);
    if (CrcOf(item.strPath, *entry) != dwCrc)
        return Fail(patchCrcMismatch, item.strPath);
    if (dwNewCrc)
        m_written[item.strPath] = {kind, dwNewCrc};
}

void CPatchCheck::CheckFolder(const DiffItem& item) {
    const std::optional<Entry> entry = Find(item.strPath);
    if (!entry || entry->kind != EntryKind::folder)
        Fail(patchFolderMissing, item.strPath);
}

bool CPatchCheck::MakeFolders(const std::string& strFolder, const DiffItem& item, int nCode) {
    for (const std::string& strPrefix : Prefixes(strFolder)) {
        const std::optional<Entry> entry = Find(strPrefix);
        if (entry && entry->kind == EntryKind::folder)
            continue;
        const bool bInTheWay = entry && !m_deleted.contains(strPrefix);
        if (bInTheWay || (strPrefix.empty() && !CanCreateTarget())) {
            Fail(bInTheWay ? nCode : patchFolderCreate, bInTheWay ? item.strPath : strPrefix);
            m_blocked.insert(strPrefix);
            return false;
        }
        m_written[strPrefix] = {EntryKind::folder, std::nullopt};
    }
    return true;
}

// A missing target is created in its parent folder, which must be there.
bool CPatchCheck::CanCreateTarget() const {
    platform::FileInfo parent;
    return platform::QueryFileInfo(platform::FolderOf(m_folder.GetRoot()), parent,
                                   platform::LinkPolicy::followToFolder) == 0 &&
           parent.kind == EntryKind::folder;
}

std::optional<Entry> CPatchCheck::Find(const std::string& strPath) const {
    if (const auto written = m_written.find(strPath); written != m_written.end())
        return written->second;
    // Below an entry the run made, only what it made itself is there.
    for (const std::string& strPrefix : Prefixes(strPath)) {
        if (strPrefix != strPath && m_written.contains(strPrefix))
            return std::nullopt;
    }
    platform::FileInfo info;
    if (m_folder.Query(strPath, info) != 0)
        return std::nullopt;
    return Entry{info.kind, std::nullopt};
}

uint32_t CPatchCheck::CrcOf(const std::string& strPath, const Entry& entry) {
    if (entry.crc)
        return *entry.crc;
    if (entry.kind == EntryKind::link)
        return TargetLinkCrc32(m_folder, strPath);
    return TargetFileCrc32(m_folder, strPath, m_checksumBuffer, [this] { Ask(notifyBusy); });
}

void CPatchCheck::Fail(int nCode, const std::string& strPath) {
    m_report.findings.push_back({true, nCode, strPath});
}

void CPatchCheck::Warn(int nCode, const std::string& strPath) {
    m_report.findings.push_back({false, nCode, strPath});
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
