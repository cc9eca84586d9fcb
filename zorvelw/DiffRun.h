#pragma once
// The diff run: two version folders in, one diff file out, on the thread
// that calls DiffThreadProc. It reports to a front end (console or dialog)
// through IDiffRunObserver only.

#include <atomic>
#include <cstdint>
#include <string>

struct CDiffProgress;

// Completion codes, the last report of every run.
enum DiffRunCode : int {
    diffDone = 0,
    diffCannotCreate = 1,
    diffWriteFailed = 2,
    diffNoNewFolder = 3,
    diffNoOldFolder = 4,
    diffCancelled = 5,
    diffNoSfxModule = 6,
    diffBadSfxModule = 7,
};

// Status kinds of OnRunStatus.
enum DiffRunStatus : int {
    statusScanning = 0,
    statusAdded = 1,
    statusChanged = 2,
};

// How many items of each sort the diff holds: added folders and files;
// changed files and changed times or attributes; deleted files and folders.
struct DiffItemCounts {
    uint32_t nAdded = 0;
    uint32_t nChanged = 0;
    uint32_t nDeleted = 0;
};

// What a run reports, in the order it happens. Every report but OnRunDone
// is handled before the run goes on, so the texts and records it points to
// need to live only during the call; a front end copies what it keeps.
// OnRunDone comes exactly once and last; the run does not wait for it to
// be handled (a dialog queues it).
class IDiffRunObserver {
public:
    virtual ~IDiffRunObserver() = default;

    virtual void OnRunDone(int code) = 0;
    // A full path: an entry the scans visit, or a file whose data block starts.
    virtual void OnRunStatus(const char* path, int kind) = 0;
    virtual void OnCurrentProgress(int position) = 0;
    virtual void OnCompressProgress(int position) = 0;
    // After every file's data block: its new version's path, length and the
    // size of its data block.
    virtual void OnRunStat(const CDiffProgress& record) = 0;
    // Why writing failed (code 2), just before OnRunDone: the error's own
    // text, e.g. the path that the diff format cannot hold.
    virtual void OnRunError(const std::string& reason) = 0;
    // Once the whole item list is written, before it is compressed. Only
    // the console's summary needs it.
    virtual void OnRunItems(const DiffItemCounts& /*counts*/) {}
    // A link of the new version whose text is absolute or climbs out of the
    // version folder: it ships as it is, and the maker should know. Its full
    // path and its text, after the scans.
    virtual void OnLinkLeaving(const std::string& path, const std::string& text) {
        static_cast<void>(path), static_cast<void>(text);
    }
    // An entry of the new version whose name begins with '.': such entries
    // never go into a diff, and the maker should know. Its full path, while
    // the new version is scanned.
    virtual void OnDotEntryLeftOut(const std::string& path) { static_cast<void>(path); }
};

// The SFX module put in front of a self-extracting diff and the CRC-32 it
// must have to belong to this build.
struct SfxModule {
    std::string path;
    uint32_t crc = 0;
    bool crcKnown = false; // false while the build has no patcher to take it from
};

// The patcher that ships beside this executable. Defined by the program
// (zorvelw/app), whose build knows the patcher's CRC-32.
SfxModule ShippedSfxModule();

struct DiffRun {
    // Frees the texts of a previous run, resets the last positions to -1 and
    // the flags to false, and takes the new inputs. The registry path is
    // kept when not empty; the title only for a self-extracting diff.
    void Set(IDiffRunObserver* observer, uint32_t critical, std::string oldFolder,
             std::string newFolder, std::string diffFile, int32_t range, int32_t packRange,
             bool sfx, std::string regPath, std::string title);

    int32_t nLastPos = -1;
    int32_t nRange = 0;
    int32_t nLastPackPos = -1;
    int32_t nPackRange = 0;
    uint32_t dwCritical = 0;
    std::string pszOld;
    std::string pszNew;
    std::string pszDiff;
    std::string pszTitle; // empty: none
    IDiffRunObserver* pObserver = nullptr;
    // Written by the front end while the run reads it.
    std::atomic<bool> bCancel{false};
    bool bRunning = false;
    bool bSfx = false;
    std::string pszRegPath; // empty: none
};

// The run, ending with exactly one OnRunDone. The patcher for a
// self-extracting diff is `sfx`; DiffThreadProc, the thread function that
// the program defines, uses ShippedSfxModule().
void RunDiff(DiffRun& run, const SfxModule& sfx);
int DiffThreadProc(DiffRun* run);

// The callbacks through which the scanner, the diff engine and the
// compressor report to the run (`user` is the DiffRun). Each returns false
// once the run is cancelled. (A namespace of their own: the scanner's
// callback type is called ScanCallback too.)
namespace diffrun {
bool ScanCallback(const char* path, int type, void* user);
bool DiffCallback(const CDiffProgress* record, void* user);
unsigned char PackCallback(const uint32_t* totalAndDone, void* user);
} // namespace diffrun
