// Folders a run creates for its items: made one by one under a journaled
// record, removed again by a rollback, given their final state at commit.

#include "common/PackedAttributes.h"
#include "format/DiffFormat.h"
#include "patch/ItemChecks.h"
#include "patch/MkPatch.h"
#include "patch/TargetEntries.h"
#include "platform/Path.h"
#include "platform/SafeFolder.h"

namespace {

using DiffFormat::kAddedFolder;

} // namespace

// Makes sure strFolder is a folder, creating what is missing of it. True
// when something was created; strFirstCreated then names the topmost
// created folder (the target folder itself when it was missing).
bool CMkPatch::CreateFolderChain(const std::string& strFolder, int nCodeForFile, CUndoInfo& info) {
    size_t end = FirstMissingFolder(strFolder, info.strPath, nCodeForFile);
    if (end == std::string::npos)
        return false;
    const std::string& strFirstCreated = info.strFirstCreated = strFolder.substr(0, end);
    info.bCreatedFolders = true;
    JournalIntent(info, true);
    const int nAttributes = info.nAttributes;
    const uint64_t ftWrite = info.ftWrite;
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

void CMkPatch::SetCreatedFoldersState(const CUndoInfo& info) {
    if (!info.bCreatedFolders)
        return;
    std::string strFolder =
        info.nKind == kAddedFolder ? info.strPath : std::string(platform::ParentOf(info.strPath));
    for (;;) {
        SetTimeAndAttributes(strFolder, info.nAttributes, info.ftWrite);
        if (strFolder == info.strFirstCreated)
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
