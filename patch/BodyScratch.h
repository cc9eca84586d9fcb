#pragma once
// Where the expanded body of a diff goes once it outgrows memory: a scratch
// file on the target's file system, beside the journal, that nobody sees and
// that leaves nothing behind however the run ends.

#include "common/File.h"

#include <cstdint>
#include <memory>
#include <string>

// How much of an expanded body is kept in memory.
inline constexpr uint64_t kBodyMemoryBudget = uint64_t(32) << 20;

// Opens the scratch for a body applied to the target folder strTarget (a
// full path): in the target, or while it does not exist yet nameless in the
// nearest folder above it, else in the system's temporary folder. Failing
// that, and when a read or write of the scratch fails later (a full disk),
// throws CMkPatchException(patchNoTempFile) naming the folder.
std::unique_ptr<CFile> OpenBodyScratch(const std::string& strTarget);
