/*
 * Holds the inputs and progress state of one diff run and turns what the scanner, the diff engine
 * and the compressor report into calls on the run's observer. Set must come first, because the
 * callbacks use the observer pointer and the ranges unchecked. Each callback gets its DiffRun back
 * from the untyped user pointer, passes the news on and answers whether the work may continue.
 */
#include "zorvelw/DiffRun.h"

#include "diff/MkDiff.h"
#include "shell/Progress.h"

#include <utility>

namespace {

DiffRun& RunOf(void* user) {
    return *static_cast<DiffRun*>(user);
}

// Relaxed order is enough: the flag hands over no other data, and a request seen one callback late
// only delays the stop.
bool GoOn(const DiffRun& run) {
    return !run.bCancel.load(std::memory_order_relaxed);
}

} // namespace

void DiffRun::Set(IDiffRunObserver* observer, uint32_t critical, std::string oldFolder,
                  std::string newFolder, std::string diffFile, int32_t range, int32_t packRange,
                  bool sfx, std::string regPath, std::string title) {
    pObserver = observer;
    dwCritical = critical;
    pszOld = std::move(oldFolder);
    pszNew = std::move(newFolder);
    pszDiff = std::move(diffFile);
    nRange = range;
    nPackRange = packRange;
    nLastPos = -1;
    nLastPackPos = -1;
    bCancel = false;
    bRunning = false;
    bSfx = sfx;
    pszRegPath = std::move(regPath);
    pszTitle = sfx ? std::move(title) : std::string();
}

namespace diffrun {

bool ScanCallback(const char* path, int /*type*/, void* user) {
    DiffRun& run = RunOf(user);
    run.pObserver->OnRunStatus(path, statusScanning);
    return GoOn(run);
}

bool DiffCallback(const CDiffProgress* record, void* user) {
    DiffRun& run = RunOf(user);
    IDiffRunObserver& observer = *run.pObserver;
    switch (record->nKind) {
    case CDiffProgress::kindAdded:
    case CDiffProgress::kindChanged:
        observer.OnRunStatus(record->pszPath, record->nKind == CDiffProgress::kindAdded
                                                  ? statusAdded
                                                  : statusChanged);
        // Progress counts per file, so the remembered position goes back to 0 together with the
        // one the observer shows.
        run.nLastPos = 0;
        observer.OnCurrentProgress(0);
        break;
    case CDiffProgress::kindProgress:
        if (MoveProgress(run.nLastPos,
                         ScaleProgress(static_cast<uint64_t>(record->nDone),
                                       static_cast<uint64_t>(record->nTotal), run.nRange)))
            observer.OnCurrentProgress(run.nLastPos);
        break;
    case CDiffProgress::kindFileDone:
        observer.OnRunStat(*record);
        break;
    default:
        break;
    }
    return GoOn(run);
}

unsigned char PackCallback(const uint32_t* totalAndDone, void* user) {
    DiffRun& run = RunOf(user);
    // The total comes first in the pair and the amount done second, the reverse of the order
    // ScaleProgress takes.
    if (MoveProgress(run.nLastPackPos,
                     ScaleProgress(totalAndDone[1], totalAndDone[0], run.nPackRange)))
        run.pObserver->OnCompressProgress(run.nLastPackPos);
    return GoOn(run) ? 1 : 0;
}

} // namespace diffrun
