/*
 * Decides from the target's state whether an item can be applied. The checks ask an ITargetState
 * for the kind first and for the CRC only when the kind fits, so content is read only when it
 * matters. CTargetOnDisk answers from the disk, while FindFolderChain steps through a path with
 * NextPrefixEnd to find where folders stop. A default ItemFinding means nothing is in the way.
 */
#include "patch/ItemChecks.h"

#include "common/PackedAttributes.h"
#include "format/DiffFormat.h"
#include "patch/MkPatch.h"
#include "platform/Path.h"
#include "platform/SafeFolder.h"

#include <algorithm>

namespace {

ItemFinding Found(ItemFinding::Verdict verdict, int nCode, const DiffItem& item) {
    return {verdict, nCode, item.strPath};
}

} // namespace

std::optional<platform::EntryKind> CTargetOnDisk::KindAt(const std::string& strPath) const {
    platform::FileInfo info;
    // Any error of the query, not just a missing entry, counts as nothing there.
    if (m_folder.Query(strPath, info) != 0)
        return std::nullopt;
    return info.kind;
}

uint32_t CTargetOnDisk::CrcAt(const std::string& strPath, platform::EntryKind kind) {
    return kind == platform::EntryKind::link
               ? TargetLinkCrc32(m_folder, strPath)
               : TargetFileCrc32(m_folder, strPath, m_buffer, m_checkStop);
}

platform::EntryKind KindOfFileItem(int nAttributes) {
    return (nAttributes & packedLink) ? platform::EntryKind::link : platform::EntryKind::file;
}

// Something that is neither a file, a link nor a folder (a fifo, a device)
// counts as missing.
ItemFinding CheckDeletion(ITargetState& target, const DiffItem& item,
                          const std::function<void()>& beforeReading) {
    const bool bFolder = item.nKind == DiffFormat::kDeletedFolder;
    const std::optional<platform::EntryKind> kind = target.KindAt(item.strPath);
    if (!kind || *kind == platform::EntryKind::other)
        return Found(ItemFinding::warning,
                     bFolder ? warnFolderToDeleteMissing : warnFileToDeleteMissing, item);
    // Links and files both pass for a file deletion; the CRC below is then taken by the kind
    // actually found.
    if ((*kind == platform::EntryKind::folder) != bFolder)
        return Found(ItemFinding::warning,
                     bFolder ? warnFolderToDeleteIsFile : warnFileToDeleteIsFolder, item);
    if (bFolder)
        return {};
    if (beforeReading)
        beforeReading();
    // Changed content stops the run, whereas a missing entry or one of the wrong kind only gives a
    // warning.
    if (target.CrcAt(item.strPath, *kind) != item.dwCrc)
        return Found(ItemFinding::failure, patchCrcMismatch, item);
    return {};
}

// A file where a link is expected does not count, nor the reverse, nor a
// folder.
ItemFinding CheckFileToUpdate(ITargetState& target, const DiffItem& item) {
    const platform::EntryKind kind = KindOfFileItem(item.nAttributes);
    // An empty optional differs from every kind, so a missing entry fails here too.
    if (target.KindAt(item.strPath) != kind)
        return Found(ItemFinding::failure, patchFileMissing, item);
    if (target.CrcAt(item.strPath, kind) != item.dwCrc)
        return Found(ItemFinding::failure, patchCrcMismatch, item);
    return {};
}

ItemFinding CheckFolderToUpdate(const ITargetState& target, const DiffItem& item) {
    if (target.KindAt(item.strPath) != platform::EntryKind::folder)
        return Found(ItemFinding::failure, patchFolderMissing, item);
    return {};
}

// For "a/b/c" where only "a" exists, the prefixes "", "a" and "a/b" are tried and firstMissing
// becomes 3, the length of "a/b". With nothing at that prefix the finding stays clear, since the
// folder can simply be created.
FolderChain FindFolderChain(const ITargetState& target, const std::string& strFolder,
                            const std::string& strItem, int nCodeForFile) {
    for (size_t end = 0;; end = NextPrefixEnd(strFolder, end)) {
        const std::string strPrefix = strFolder.substr(0, end);
        const std::optional<platform::EntryKind> kind = target.KindAt(strPrefix);
        if (kind != platform::EntryKind::folder) {
            FolderChain chain;
            chain.firstMissing = end;
            if (kind) {
                chain.bPendingInTheWay = target.IsPendingDeletion(strPrefix);
                if (!chain.bPendingInTheWay)
                    chain.finding = {ItemFinding::failure, nCodeForFile, strItem};
            }
            return chain;
        }
        // The loop has to end here, because NextPrefixEnd keeps returning the full length once it
        // is reached.
        if (end == strFolder.size())
            return {};
    }
}

// Searching from end + 1 steps over the separator at the current end. When no further one exists,
// npos is cut down to the path's length: for "a/b", 0 gives 1 and 1 gives 3.
size_t NextPrefixEnd(const std::string& strPath, size_t end) {
    return std::min(strPath.find(platform::kPathSeparator, end + 1), strPath.size());
}
