#pragma once
// One item record of a decompressed diff body as the patcher takes it, read
// the same way by the engine that applies it and by the readers that only
// look at a diff (its list, the check of a target before a run).

#include "format/ItemHeader.h"

#include <cstdint>
#include <string>

class CBigEndianStream;

struct DiffItem {
    DiffFormat::ItemKind nKind = DiffFormat::kDeletedFolder;
    uint32_t dwCrc = 0;    // of the old file (deleted, changed) or of the file (state)
    uint32_t dwNewCrc = 0; // of the new file (added, changed)
    int nAttributes = 0;
    uint64_t ftWrite = 0;
    std::string strPath; // relative to the target, native separators
};

// Reads the record that `header` begins, up to its data block. A name that
// could leave the target folder (absolute, a drive, an empty, "." or ".."
// component) throws CMkPatchException(patchDamaged); running out of data
// throws the stream's end-of-file exception.
DiffItem ReadDiffItem(CBigEndianStream& stream, const DiffFormat::ItemHeader& header);

// True for the kinds that a data block follows.
constexpr bool HasDataBlock(DiffFormat::ItemKind kind) {
    return kind == DiffFormat::kAddedFile || kind == DiffFormat::kChangedFile;
}

// The sizes a data block tells without rebuilding anything: the old size it
// states, the length of the content its commands produce and the farthest
// reach of its repeats.
struct BlockSizes {
    uint32_t nOldSize = 0;
    uint64_t nNewSize = 0;
    // How far back in the content any repeat of it copies from.
    uint64_t nFarthestRepeat = 0;
};

// Reads the data block at the stream's position, leaving the stream behind
// it. A block whose commands run past its stated length throws
// CMkPatchException(patchDamaged).
BlockSizes ReadBlockSizes(CBigEndianStream& stream);
