#pragma once
// The in-memory block search done the slow, obvious way: every sampled
// offset of a source is tried at every position, byte by byte. The indexed
// search must give exactly its matches and blocks.

#include "diff/MkDiff.h"
#include "diff/SampleIndex.h"

#include <cstdint>
#include <vector>

using PlainBytes = std::vector<uint8_t>;

// The longest match covering `a` that starts after `lowerBound`, if longer
// than `best`: old version first, then the new version before `a`.
CSampleIndex::Match PlainLongest(const PlainBytes& oldData, const PlainBytes& newData, int32_t a,
                                 int32_t lowerBound, CSampleIndex::Match best);

// The block list of the in-memory search; an empty old version means none.
std::vector<CMkDiff::CEqBlock> PlainBlocks(const PlainBytes& oldData, const PlainBytes& newData);

// The block list of the engine's indexed search, for comparison.
std::vector<CMkDiff::CEqBlock> IndexedBlocks(const PlainBytes& oldData, const PlainBytes& newData);
