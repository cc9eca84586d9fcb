#pragma once
// The check of a target before a run: walks a diff's items against the
// target folder as the engine would apply them, without changing anything
// on disk, and reports every item that would fail, not only the first one.

#include "patch/MkPatch.h"

#include <string>
#include <vector>

class CBigEndianStream;

struct CheckFinding {
    bool bFailure = false; // else a warning; the run would go on
    int nCode = 0;         // PatchFailure or PatchWarning
    std::string strPath;   // relative to the target, native separators
};

struct CheckReport {
    std::vector<CheckFinding> findings; // in item order
    // The target holds the journal of a run that died; a real run finishes
    // that first, which may change the outcome.
    bool bInterruptedRun = false;

    bool WouldApply() const;
};

// Reads the items from the stream's position to the end mark and asks each
// the engine's own checks (patch/ItemChecks.h) against the target folder as
// the run would have left it by then, also after a failure: what the run
// would delete, change or re-time must be there with the content the diff
// expects, and nothing may stand where it creates a folder. The content of
// every added or changed file is rebuilt as the run would, and kept
// nowhere. When no item fails, folders the commit could not remove are
// warned of (a run that fails never commits). The observer
// gets notifyChecking first, notifyApplyingItem for each item and
// notifyBusy while a large file is read; false throws CUserException. A
// damaged list or data block throws as for the engine. Not found out:
// permissions, free space, files in use.
CheckReport CheckPatch(CBigEndianStream& body, const std::string& strTarget,
                       PatchObserverFn pfnObserver, void* pUserData);
