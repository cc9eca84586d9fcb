/*
 * Carries out one patch run on a worker thread and turns its outcome into reports to an observer.
 * PatchThreadProc opens the diff, RunGuarded converts exceptions into a run code, and RunOnDiff
 * finds the compressed body, expands it as a stream and applies, lists or checks it. The PatchRun
 * is the state shared by all steps: the engine and the decompressor get it back as the user
 * pointer of PatchObserver and ProgressObserver, which forward news and answer whether to go on.
 * PatchRun::Set has to come before each run.
 */
#include "kelpaw/PatchRun.h"

#include "codec/LHAExtractFile.h"
#include "common/BigEndianStream.h"
#include "common/BufferedFile.h"
#include "format/DiffHeader.h"
#include "patch/BodyScratch.h"
#include "patch/MkPatch.h"
#include "shell/Progress.h"
#include "shell/SystemReason.h"

#include <memory>
#include <utility>

namespace {

constexpr uint32_t kDiffBufferSize = 1024;

// A default-made result means success, so RunGuarded returns {} when nothing was thrown.
struct RunResult {
    int code = runPatched;
    std::string path;
    std::string reason; // the system's, with the path it concerns; may be empty
};

// Checks the header of a plain diff file; returns where the length of the
// compressed body stands.
uint64_t CheckPlainHeader(CFile& file) {
    const DiffFormat::DiffHeader header = DiffFormat::ReadDiffHeader(file, 0);
    // The switch has no default, so a compiler that checks enum switches can point out a new
    // HeaderProblem. Whatever does not return or throw inside it ends as damaged.
    switch (header.problem) {
    case DiffFormat::HeaderProblem::none:
        return header.bodyLengthPos;
    case DiffFormat::HeaderProblem::notDiffFile:
        throw CMkPatchException(patchNotDiffFile);
    case DiffFormat::HeaderProblem::badVersion:
        throw CMkPatchException(patchBadVersion);
    case DiffFormat::HeaderProblem::trailerInsideHeader:
    case DiffFormat::HeaderProblem::trailerBeyondEnd:
    case DiffFormat::HeaderProblem::checksumMismatch:
    case DiffFormat::HeaderProblem::badOptions:
        break;
    }
    throw CMkPatchException(patchDamaged);
}

// Lets the observer see how far the engine has read the expanded body, for
// as long as that body exists.
class CBodyInView {
public:
    // The pointer is lent, not owned; the body has to outlive this object.
    CBodyInView(PatchRun& run, CFile& body) : m_run(run) { m_run.pBody = &body; }
    CBodyInView(const CBodyInView&) = delete;
    CBodyInView& operator=(const CBodyInView&) = delete;
    // Runs on exceptions as well, so PatchObserver finds null rather than a pointer to a destroyed
    // body.
    ~CBodyInView() { m_run.pBody = nullptr; }

private:
    PatchRun& m_run;
};

// What the run does with the expanded body.
void UseBody(PatchRun& run, CBigEndianStream& bodyStream) {
    // Only apply goes through CMkPatch; list and check leave their result in the run for the
    // caller to read after OnRunDone. List needs no target and gets no observer.
    switch (run.action) {
    case PatchRunAction::apply:
        CMkPatch(&bodyStream, run.pszTarget, PatchObserver, &run).Apply();
        return;
    case PatchRunAction::list:
        run.listedItems = ReadDiffContents(bodyStream);
        return;
    case PatchRunAction::check:
        run.checkReport = CheckPatch(bodyStream, run.pszTarget, PatchObserver, &run);
        return;
    }
}

// Works in a fixed order: find the body, finish an interrupted run, then expand and use the body.
// Failures leave as exceptions for RunGuarded. A list or check skips the recovery, since neither
// may change the target.
void RunOnDiff(PatchRun& run, CFile& file) {
    // A self-extracting diff's header was checked when the program started.
    const uint64_t bodyLengthPos = run.nSfxOffset != 0 ? run.nSfxOffset : CheckPlainHeader(file);
    // For a self-extracting diff the position is nSfxOffset, for a plain one the place
    // CheckPlainHeader returned; both point at the four-byte length before the body.
    file.Seek(static_cast<int64_t>(bodyLengthPos), CFile::begin);
    CBigEndianStream stream(file);
    // A run that died on this target is finished first, so that the diff
    // meets the old version.
    if (run.action == PatchRunAction::apply)
        CMkPatch(std::make_unique<platform::SafeFolder>(run.pszTarget), PatchObserver, &run)
            .RecoverInterruptedRun();
    // Read only to move past it: the decompressor has to start at the first compressed byte.
    stream.GetDword(); // the compressed length; the decompressor finds its own end
    // The callbacks capture run by reference, which holds because the run outlives this call. The
    // last one lets the decompressor ask whether the run was cancelled, beside the answer
    // ProgressObserver gives.
    CLHAExtractFile body(file, ProgressObserver, &run,
                         {kBodyMemoryBudget, [&run] { return OpenBodyScratch(run.pszTarget); },
                          [&run] { return !run.bCancel; }});
    CBigEndianStream bodyStream(body);
    // Declared after body and therefore destroyed before it, so pBody is cleared while the body
    // still exists.
    const CBodyInView inView(run, body);
    UseBody(run, bodyStream);
}

} // namespace

// Translates the engine's failure codes into the run codes that observers and the exit status use.
// The argument is a plain int because exceptions carry it that way, so a value outside the enum is
// possible and falls through to the end.
int RunCodeOfFailure(int engineCode) {
    switch (static_cast<PatchFailure>(engineCode)) {
    case patchNotDiffFile:
        return runNotDiffFile;
    case patchBadVersion:
        return runBadVersion;
    case patchDamaged:
        return runDamaged;
    case patchCrcMismatch:
        return runCrcMismatch;
    case patchFolderCreate:
        return runFolderCreate;
    case patchFileMissing:
        return runFileMissing;
    case patchFolderMissing:
        return runFolderMissing;
    case patchNoTempFile:
        return runNoTempFile;
    case patchFileCreate:
        return runFileCreate;
    case patchOldOpen:
        return runOldOpen;
    case patchOldSize:
        return runOldSize;
    case patchFileInUse:
        return runFileInUse;
    case patchJournalDamaged:
        return runJournalDamaged;
    case patchTargetBusy:
        return runTargetBusy;
    }
    return runUnknownError; // a code the engine does not give
}

namespace {

// Every way RunOnDiff can end becomes a value here, so PatchThreadProc still reaches its closing
// report after a failure.
RunResult RunGuarded(PatchRun& run, CFile& file) {
    try {
        RunOnDiff(run, file);
        return {};
    } catch (const CUserException&) {
        // Cancelling arrives as an exception too, and needs neither a path nor a reason.
        return {runCancelled, {}, {}};
    } catch (const CMkPatchException& e) {
        // The path is passed on only for codes whose message names one. The system's reason is
        // added only when the engine recorded an error number above 0.
        const int code = RunCodeOfFailure(e.m_nCode);
        return {code, RunCodeHasPath(code) ? e.m_strName : std::string(),
                e.m_nOsError > 0 ? PathAndReason(e.m_strName, e.m_nOsError) : std::string()};
    } catch (const CFileException& e) {
        // A full disk, a failing device: the message stays "Unknown error",
        // the reason line tells what happened where.
        return {e.m_cause == CFileException::endOfFile ? runUnexpectedEnd : runUnknownError,
                {},
                e.m_lOsError > 0 ? FailureReason(e) : std::string()};
    } catch (...) {
        // Catches what has no type of its own above, such as a failed allocation, so that it ends
        // as a reported failure.
        return {runUnknownError, {}, {}};
    }
}

} // namespace

// Prepares the object for a new run and drops the last one's progress and cancel request. The
// action and the results of an earlier list or check are left as they are, so a caller that wants
// another action sets it itself.
void PatchRun::Set(IPatchRunObserver* observer, std::string target, std::string diff, int32_t range,
                   uint64_t sfxOffset) {
    pObserver = observer;
    pszTarget = std::move(target);
    pszDiff = std::move(diff);
    nRange = range;
    nSfxOffset = sfxOffset;
    // Lies below every real position, so a first position of 0 already differs from it.
    nLastPos = -1;
    nUnpackDone = nUnpackTotal = 0;
    pBody = nullptr;
    bCancel = false;
    bRunning = false;
}

// Each path ends with exactly one OnRunDone, as the last use of the run. The return value is 0
// even after a failure; the outcome travels only through the observer.
int PatchThreadProc(PatchRun* run) {
    std::unique_ptr<CFile> file;
    try {
        file =
            std::make_unique<CBufferedFile>(run->pszDiff, CBufferedFile::modeRead, kDiffBufferSize);
    } catch (const std::exception& e) {
        // The reason goes first because the receiver builds its closing message when OnRunDone
        // arrives.
        run->pObserver->OnRunError(FailureReason(e));
        run->pObserver->OnRunDone(runCannotOpen, {});
        return 0;
    }
    const RunResult result = RunGuarded(*run, *file);
    file.reset(); // closed before the end is reported: a read-only close cannot lose data
    if (!result.reason.empty())
        run->pObserver->OnRunError(result.reason);
    run->pObserver->OnRunDone(result.code, result.path);
    return 0;
}

// Called by the decompressor with the total first and the amount done second: {4000, 1000} sets
// nUnpackTotal to 4000 and nUnpackDone to 1000. The observer hears of it only when the scaled
// position moves, which spares it a call for every block. A return of 0 asks the decompressor to
// stop.
unsigned char ProgressObserver(const uint32_t* totalAndDone, void* user) {
    auto& run = *static_cast<PatchRun*>(user);
    run.nUnpackTotal = totalAndDone[0];
    run.nUnpackDone = totalAndDone[1];
    if (MoveProgress(run.nLastPos, ScaleProgress(totalAndDone[1], totalAndDone[0], run.nRange)))
        run.pObserver->OnUnpackProgress(run.nLastPos);
    return run.bCancel ? 0 : 1;
}

// Called by the engine for each notice, on the worker thread. It forwards the notice to the
// matching observer method and returns false once the run is cancelled, whatever the kind of
// notice.
bool PatchObserver(const PatchNotify* notify, void* user) {
    auto& run = *static_cast<PatchRun*>(user);
    IPatchRunObserver& observer = *run.pObserver;
    switch (notify->nKind) {
    case notifyChecking:
        observer.OnChecking();
        break;
    case notifyWarning:
        observer.OnWarning(*notify);
        break;
    case notifyCurrentFile:
        observer.OnRunStatus(notify->pszName);
        break;
    case notifyCommitting:
        observer.OnCommitting();
        break;
    case notifyRollingBack:
        observer.OnRollingBack();
        break;
    // The recovery of an interrupted run also reports here, before any body is open. There is then
    // no position or length to give, so the notice is dropped, as is a busy notice below.
    case notifyApplyingItem:
        if (run.pBody != nullptr)
            observer.OnApplyingItem(notify->nCode, notify->pszName, run.pBody->GetPosition(),
                                    run.pBody->GetLength());
        break;
    case notifyBusy:
        if (run.pBody != nullptr)
            observer.OnApplyingProgress(run.pBody->GetPosition(), run.pBody->GetLength());
        break;
    // Kinds without a case are ignored, but they still get the cancel answer below.
    default:
        break;
    }
    return !run.bCancel;
}
