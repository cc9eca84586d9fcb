#include "zorvelw/DiffRun.h"

#include "diff/MkDiff.h"

#include <algorithm>
#include <utility>

namespace {

// Bar position for `done` of `total`, with a 64-bit intermediate; an empty
// total counts as finished.
int32_t BarPosition(uint64_t done, uint64_t total, int32_t range) {
    if (total == 0)
        return range;
    return static_cast<int32_t>(std::min(done, total) * static_cast<uint64_t>(range) / total);
}

// Tells the observer about a new bar position, but only when it moved.
template <typename Report> void MoveBar(int32_t& lastPos, int32_t position, Report report) {
    if (position == lastPos)
        return;
    lastPos = position;
    report(position);
}

DiffRun& RunOf(void* user) {
    return *static_cast<DiffRun*>(user);
}

bool GoOn(const DiffRun& run) {
    return !run.bCancel.load(std::memory_order_relaxed);
}

} // namespace

void DiffRun::Set(DiffRunObserver* observer, uint32_t critical, std::string oldFolder,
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
    DiffRunObserver& observer = *run.pObserver;
    switch (record->nKind) {
    case CDiffProgress::kindAdded:
    case CDiffProgress::kindChanged:
        observer.OnRunStatus(record->pszPath, record->nKind == CDiffProgress::kindAdded
                                                  ? statusAdded
                                                  : statusChanged);
        run.nLastPos = 0;
        observer.OnCurrentProgress(0);
        break;
    case CDiffProgress::kindProgress:
        MoveBar(run.nLastPos,
                BarPosition(static_cast<uint64_t>(record->nDone),
                            static_cast<uint64_t>(record->nTotal), run.nRange),
                [&](int32_t position) { observer.OnCurrentProgress(position); });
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
    MoveBar(run.nLastPackPos, BarPosition(totalAndDone[1], totalAndDone[0], run.nPackRange),
            [&](int32_t position) { run.pObserver->OnCompressProgress(position); });
    return GoOn(run) ? 1 : 0;
}

} // namespace diffrun
