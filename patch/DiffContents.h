#pragma once
// What a diff holds, read from its decompressed body without a target: every
// item with the sizes its data block tells.

#include "patch/DiffItem.h"

#include <optional>
#include <vector>

class CBigEndianStream;

struct ListedItem {
    DiffItem item;
    std::optional<BlockSizes> sizes; // added and changed files only
};

// Reads the whole item list from the stream's position to the end mark.
// Damage throws as it does for the engine's check of the list
// (CMkPatchException(patchDamaged), the stream's end-of-file exception).
std::vector<ListedItem> ReadDiffContents(CBigEndianStream& body);
