#include "kelpaw/PatchRun.h"

#include "codec/LHAExtractFile.h"
#include "common/BigEndianStream.h"
#include "common/BufferedFile.h"
#include "common/Crc32.h"
#include "diff/DiffFormat.h"
#include "patch/MkPatch.h"
#include "shell/Progress.h"

#include <iterator>
#include <memory>
#include <utility>

namespace {

constexpr uint32_t kDiffBufferSize = 1024;

struct RunResult {
    int code = runPatched;
    std::string path;
};

// Magic, version, trailer checksum and options of a plain diff file; the
// stream is left at the length of the compressed body.
void CheckPlainHeader(CFile& file, CBigEndianStream& stream) {
    for (const char expected : DiffFormat::kMagic)
        if (stream.GetByte() != static_cast<uint8_t>(expected))
            throw CMkPatchException(patchNotDiffFile);
    if (stream.GetByte() != DiffFormat::kVersionMajor ||
        stream.GetByte() != DiffFormat::kVersionMinor)
        throw CMkPatchException(patchBadVersion);
    stream.GetByte(); // the third version number is not checked
    const uint32_t trailer = stream.GetDword();
    if (trailer < file.GetPosition() || trailer > file.GetLength() - DiffFormat::kChecksumSize)
        throw CMkPatchException(patchDamaged);
    file.Seek(trailer, CFile::begin);
    const uint32_t stored = stream.GetDword();
    file.SeekToBegin();
    if (StreamCrc32(file, trailer) != stored)
        throw CMkPatchException(patchDamaged);

    // The title and the registry path matter only to a self-extracting diff.
    file.Seek(DiffFormat::kOptionsPos, CFile::begin);
    uint8_t tag = stream.GetByte();
    for (const uint8_t skipped :
         {DiffFormat::kOptionWindowTitle, DiffFormat::kOptionRegistryPath}) {
        if (tag == skipped) {
            file.Seek(stream.GetWord(), CFile::current);
            tag = stream.GetByte();
        }
    }
    if (tag != DiffFormat::kOptionEnd)
        throw CMkPatchException(patchDamaged);
}

void ApplyDiff(PatchRun& run, CFile& file) {
    CBigEndianStream stream(file);
    if (run.nSfxOffset == 0)
        CheckPlainHeader(file, stream);
    else
        file.Seek(static_cast<int64_t>(run.nSfxOffset), CFile::begin);
    // A run that died on this target is finished first, so that the diff
    // meets the old version.
    CMkPatch(std::make_unique<platform::SafeFolder>(run.pszTarget), PatchObserver, &run)
        .RecoverInterruptedRun();
    stream.GetDword(); // the compressed length; the decompressor finds its own end
    CLHAExtractFile body(file, ProgressObserver, &run);
    CBigEndianStream bodyStream(body);
    CMkPatch(&bodyStream, run.pszTarget, PatchObserver, &run).Apply();
}

// The completion code of each engine failure, by the engine's code.
constexpr int kCodeOfFailure[] = {
    runUnknownError,   // 0
    runNotDiffFile,    // patchNotDiffFile
    runBadVersion,     // patchBadVersion
    runDamaged,        // patchDamaged
    runCrcMismatch,    // patchCrcMismatch
    runFolderCreate,   // patchFolderCreate
    runFileMissing,    // patchFileMissing
    runFolderMissing,  // patchFolderMissing
    runNoTempFile,     // patchNoTempFile
    runUnknownError,   // 9
    runFileCreate,     // patchFileCreate
    runOldOpen,        // patchOldOpen
    runOldSize,        // patchOldSize
    runFileInUse,      // patchFileInUse
    runJournalDamaged, // patchJournalDamaged
    runTargetBusy,     // patchTargetBusy
};

int CodeOfEngineFailure(int engineCode) {
    if (engineCode < 0 || static_cast<size_t>(engineCode) >= std::size(kCodeOfFailure))
        return runUnknownError;
    return kCodeOfFailure[engineCode];
}

RunResult RunGuarded(PatchRun& run, CFile& file) {
    try {
        ApplyDiff(run, file);
        return {};
    } catch (const CUserException&) {
        return {runCancelled, {}};
    } catch (const CMkPatchException& e) {
        const int code = CodeOfEngineFailure(e.m_nCode);
        return {code, RunCodeHasPath(code) ? e.m_strName : std::string()};
    } catch (const CFileException& e) {
        return {e.m_cause == CFileException::endOfFile ? runUnexpectedEnd : runUnknownError, {}};
    } catch (...) {
        return {runUnknownError, {}};
    }
}

} // namespace

void PatchRun::Set(PatchRunObserver* observer, std::string target, std::string diff, int32_t range,
                   uint64_t sfxOffset) {
    pObserver = observer;
    pszTarget = std::move(target);
    pszDiff = std::move(diff);
    nRange = range;
    nSfxOffset = sfxOffset;
    nLastPos = -1;
    bCancel = false;
    bRunning = false;
}

int PatchThreadProc(PatchRun* run) {
    std::unique_ptr<CFile> file;
    try {
        file =
            std::make_unique<CBufferedFile>(run->pszDiff, CBufferedFile::modeRead, kDiffBufferSize);
    } catch (...) {
        run->pObserver->OnRunDone(runCannotOpen, {});
        return 0;
    }
    const RunResult result = RunGuarded(*run, *file);
    file.reset(); // closed before the end is reported: a read-only close cannot lose data
    run->pObserver->OnRunDone(result.code, result.path);
    return 0;
}

unsigned char ProgressObserver(const uint32_t* totalAndDone, void* user) {
    auto& run = *static_cast<PatchRun*>(user);
    if (MoveProgress(run.nLastPos, ScaleProgress(totalAndDone[1], totalAndDone[0], run.nRange)))
        run.pObserver->OnUnpackProgress(run.nLastPos);
    return run.bCancel ? 0 : 1;
}

bool PatchObserver(const PatchNotify* notify, void* user) {
    auto& run = *static_cast<PatchRun*>(user);
    PatchRunObserver& observer = *run.pObserver;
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
    default:
        break;
    }
    return !run.bCancel;
}
