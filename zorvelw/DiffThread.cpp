#include "common/BufferedFile.h"
#include "common/Crc32.h"
#include "common/FolderTree.h"
#include "common/ReplacingFile.h"
#include "diff/CompareTrees.h"
#include "platform/Containment.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "shell/PrintableName.h"
#include "shell/SystemReason.h"
#include "zorvelw/DiffRun.h"
#include "zorvelw/DiffWrite.h"
#include "zorvelw/LinkNotice.h"
#include "zorvelw/ZorvelStrings.h"

#include <exception>
#include <memory>
#include <stdexcept>

namespace {

constexpr uint32_t kDiffBufferSize = 64;
constexpr uint32_t kModuleBufferSize = 1024;

// Opens the SFX module and checks that it belongs to this build: diffDone,
// diffNoSfxModule or diffBadSfxModule.
int OpenSfxModule(const SfxModule& sfx, std::unique_ptr<CFile>& module) {
    uint32_t crc = 0;
    try {
        module =
            std::make_unique<CBufferedFile>(sfx.path, CBufferedFile::modeRead, kModuleBufferSize);
        crc = StreamCrc32(*module, kCrcToEnd);
    } catch (const std::exception&) {
        return diffNoSfxModule;
    }
    return sfx.crcKnown && crc == sfx.crc ? diffDone : diffBadSfxModule;
}

// One version folder being scanned. A diff made from part of a version
// would delete or lose on every target what the scan did not see, so the
// first entry that cannot be taken in as it is stops the scan. Names that
// begin with '.' are left out as always; those of the new version, which
// then do not ship, are named.
struct VersionScan {
    DiffRun& run;
    const std::string& root;
    bool bNewVersion;
    std::string reason; // why the scan stopped at an entry; empty if it did not
    bool atRoot = false;
};

bool ScanProgress(const char* path, int type, void* user) {
    return diffrun::ScanCallback(path, type, &static_cast<VersionScan*>(user)->run);
}

bool OnScanIssue(const char* path, ScanIssue issue, platform::OsError error, void* user) {
    auto& scan = *static_cast<VersionScan*>(user);
    if (issue == ScanIssue::dotEntry) {
        if (scan.bNewVersion)
            scan.run.pObserver->OnDotEntryLeftOut(path);
        return true;
    }
    scan.reason = issue == ScanIssue::specialEntry
                      ? FormatString(ZorvelStrings(), IDS_SPECIAL_ENTRY, {PrintableName(path)})
                      : PathAndReason(path, error);
    scan.atRoot = path == scan.root;
    return false;
}

// Scans the version folder at `path` into `root`; diffDone, or the code that
// ends the run: `missingCode` when the folder itself is missing or cannot be
// read, diffWriteFailed when something inside it cannot.
int ScanFolder(DiffRun& run, const std::string& path, int missingCode,
               std::unique_ptr<DFSEntry>& root) {
    VersionScan scan{run, path, missingCode == diffNoNewFolder, {}, false};
    root = ScanTree(path, ScanProgress, &scan, OnScanIssue);
    if (root && root->GetType() != DFSEntry::typeFolder)
        root.reset();
    if (root)
        return diffDone;
    if (scan.reason.empty()) {
        if (!run.bCancel)
            scan.reason = UnreachableReason(path);
        scan.atRoot = true;
    }
    if (!scan.reason.empty())
        run.pObserver->OnRunError(scan.reason);
    return scan.atRoot ? missingCode : diffWriteFailed;
}

// A diff file inside a version folder would be read as part of that version
// while it is being written, and the diff would not rebuild what it claims.
void CheckDiffFileOutside(const DiffRun& run) {
    for (const std::string* folder : {&run.pszOld, &run.pszNew})
        if (platform::NamesBelow(run.pszDiff, *folder))
            throw std::invalid_argument("The diff file lies inside a version folder: " +
                                        run.pszDiff);
}

// Scans, compares and writes; the completion code.
int ScanAndWrite(DiffRun& run, CReplacingFile& diffFile, CFile* module) {
    std::unique_ptr<DFSEntry> oldRoot, newRoot;
    if (const int code = ScanFolder(run, run.pszOld, diffNoOldFolder, oldRoot))
        return code;
    if (const int code = ScanFolder(run, run.pszNew, diffNoNewFolder, newRoot))
        return code;
    ReportLinksLeaving(static_cast<const DFSDir&>(*newRoot), *run.pObserver);
    try {
        DFSDir deleted(oldRoot->m_strName, 0, 0);
        DFSDir added(newRoot->m_strName, 0, 0);
        DFSDir changed(oldRoot->m_strName, 0, 0);
        CompareTrees(static_cast<DFSDir&>(*oldRoot), static_cast<DFSDir&>(*newRoot), deleted, added,
                     changed);
        newRoot.reset();
        WriteDiff(run, diffFile.File(), module, deleted, added, changed);
    } catch (const CUserException&) {
        return diffCancelled;
    } catch (const std::exception& error) {
        run.pObserver->OnRunError(FailureReason(error, diffFile));
        return diffWriteFailed;
    }
    return diffDone;
}

// The diff is written under a temporary name beside the diff file and takes
// its name only when complete and on disk: a failed or cancelled run leaves
// no diff file and an existing one as it was.
int MakeDiff(DiffRun& run, CFile* module) {
    try {
        CheckDiffFileOutside(run);
    } catch (const std::exception& error) {
        run.pObserver->OnRunError(FailureReason(error));
        return diffWriteFailed;
    }
    std::unique_ptr<CReplacingFile> diffFile;
    try {
        diffFile = std::make_unique<CReplacingFile>(run.pszDiff, kDiffBufferSize);
    } catch (const std::exception& error) {
        run.pObserver->OnRunError(FailureReason(error));
        return diffCannotCreate;
    }
    int code = diffWriteFailed;
    try {
        code = ScanAndWrite(run, *diffFile, module);
    } catch (const std::exception& error) {
        // Memory ran out while scanning.
        run.pObserver->OnRunError(FailureReason(error));
    }
    if (code != diffDone) {
        diffFile->Discard();
        return code;
    }
    try {
        diffFile->Commit();
    } catch (const std::exception& error) {
        run.pObserver->OnRunError(FailureReason(error, *diffFile));
        return diffWriteFailed;
    }
    return diffDone;
}

// A self-extracting diff is a program: its users start it, so it must be
// executable wherever it may be read.
int MakeExecutable(DiffRun& run) {
    const platform::OsError error =
        platform::SetAttributes(run.pszDiff, platform::attrArchive | platform::attrExecutable);
    if (!error)
        return diffDone;
    run.pObserver->OnRunError(PathAndReason(run.pszDiff, error));
    return diffWriteFailed;
}

} // namespace

void RunDiff(DiffRun& run, const SfxModule& sfx) {
    platform::ReturnLargeBlocksOnFree();
    std::unique_ptr<CFile> module;
    int code = diffDone;
    if (run.bSfx)
        code = OpenSfxModule(sfx, module);
    if (code == diffDone)
        code = MakeDiff(run, module.get());
    module.reset();
    if (code == diffDone && run.bSfx)
        code = MakeExecutable(run);
    run.pObserver->OnRunDone(code);
}
