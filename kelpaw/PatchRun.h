#pragma once
// The patch run: one diff applied to a target folder, on the thread that
// calls PatchThreadProc. It reports to a front end (console or dialog)
// through IPatchRunObserver only.

#include "patch/DiffContents.h"
#include "patch/PatchCheck.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CFile;
struct PatchNotify;

// Completion codes, the last report of every run (the dialog's message
// 0x8001). Code 2 and 14 are not used.
enum PatchRunCode : int {
    runPatched = 0,
    runCannotOpen = 1,
    runCancelled = 3,
    runUnknownError = 4,
    runNotDiffFile = 5,
    runBadVersion = 6,
    runDamaged = 7,
    runUnexpectedEnd = 8,
    runCrcMismatch = 9, // codes 9 to 18 come with a path
    runFolderCreate = 10,
    runFileMissing = 11,
    runFolderMissing = 12,
    runNoTempFile = 13,
    runFileCreate = 15,
    runOldOpen = 16,
    runOldSize = 17,
    runFileInUse = 18,
    // Not given by other patchers: what a run that died left in the target.
    runJournalDamaged = 19, // its journal cannot be read; nothing was changed
    runTargetBusy = 20,     // another run is patching the target now
};

// True for the codes that carry a path; the run waits until their report
// has been handled (the user has seen the message).
constexpr bool RunCodeHasPath(int code) {
    return code >= runCrcMismatch && code <= runTargetBusy;
}

// What a run reports, in the order it happens, one call per message of the
// dialog (numbers in brackets). Reports that carry data (the current file,
// a warning, the progress) are handled before the run goes on, so the texts
// and records they point to need to live only during the call. The phase
// reports (checking, committing, rolling back) carry nothing: a dialog may
// queue them without waiting, but behind the reports before them. OnRunDone
// comes exactly once and last; the run waits for it only when the code has
// a path (RunCodeHasPath).
class IPatchRunObserver {
public:
    virtual ~IPatchRunObserver() = default;

    virtual void OnRunDone(int code, const std::string& path) = 0; // 0x8001
    virtual void OnRunStatus(const char* path) = 0;                // 0x8002, current file
    virtual void OnChecking() = 0;                                 // 0x8003
    virtual void OnWarning(const PatchNotify& notify) = 0;         // 0x8004
    virtual void OnCommitting() = 0;                               // 0x8005
    virtual void OnRollingBack() = 0;                              // 0x8006
    virtual void OnUnpackProgress(int position) = 0;               // 0x8007, 0 to nRange
    // Why a failed run failed, when the system said so: the path and the
    // system's reason, as one printable line. Just before OnRunDone.
    virtual void OnRunError(const std::string& reason) { static_cast<void>(reason); }
    // No message of the dialog, whose status names only the files checked
    // for deletion: the item about to be applied (its DiffFormat::ItemKind
    // and full path), and how many bytes of the expanded body the run has
    // read of `bodyTotal`.
    virtual void OnApplyingItem(int /*kind*/, const char* /*path*/, uint64_t /*bodyDone*/,
                                uint64_t /*bodyTotal*/) {}
    // The same figures while one large item is at work.
    virtual void OnApplyingProgress(uint64_t /*bodyDone*/, uint64_t /*bodyTotal*/) {}
};

// What a run does with the diff. Listing and checking change nothing: they
// fill the run's results and end with runPatched when the diff could be
// read to its end.
enum class PatchRunAction {
    apply, // the patch run
    list,  // the diff's items into PatchRun::listedItems
    check, // the check of the target into PatchRun::checkReport
};

struct PatchRun {
    // Takes the inputs of a new run, resets the last position to -1 and
    // clears both flags. sfxOffset is 0 for a plain diff file, else where
    // the length of the compressed body stands in pszDiff.
    void Set(IPatchRunObserver* observer, std::string target, std::string diff, int32_t range,
             uint64_t sfxOffset);

    int32_t nLastPos = -1;
    int32_t nRange = 0;
    std::string pszTarget;
    std::string pszDiff;
    IPatchRunObserver* pObserver = nullptr;
    // Written by the front end while the run reads it.
    std::atomic<bool> bCancel{false};
    bool bRunning = false;
    uint64_t nSfxOffset = 0;
    // The bytes of the compressed body expanded so far, of all, as of the
    // last OnUnpackProgress.
    uint64_t nUnpackDone = 0;
    uint64_t nUnpackTotal = 0;
    // The expanded body while the engine reads it.
    CFile* pBody = nullptr;
    // Not reset by Set: the front end chooses it for each run.
    PatchRunAction action = PatchRunAction::apply;
    std::vector<ListedItem> listedItems;
    CheckReport checkReport;
};

// The completion code of a failure of the patch engine (a PatchFailure).
int RunCodeOfFailure(int patchFailure);

// The run, ending with exactly one OnRunDone; returns 0.
int PatchThreadProc(PatchRun* run);

// The decompressor's progress ({total, done} in bytes) and the patch
// engine's notifications, passed on to the observer of `run` (a PatchRun).
// Each returns false once the run is cancelled.
unsigned char ProgressObserver(const uint32_t* totalAndDone, void* run);
bool PatchObserver(const PatchNotify* notify, void* run);
