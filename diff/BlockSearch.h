#pragma once
// The walk through the new version that keeps the longest match at each
// position and turns it into the list of equal blocks. A long version is
// walked in pieces on several threads, and the pieces are joined so that the
// list is exactly that of one walk from the start.

#include "diff/MkDiff.h"

#include <cstdint>
#include <functional>
#include <vector>

class CSampleIndex;

struct CBlockSearchPlan {
    // Positions per piece; a version of one piece is walked on the calling
    // thread.
    int32_t nPiece;
    // Threads that walk the pieces while the calling thread reports.
    unsigned nThreads;
    // Bytes one position of a piece's walk may compare before the walk gives
    // up and leaves the rest of its piece to the join.
    int64_t nProbeBudget;
};

// The plan for a new version of `newSize` bytes on this machine.
CBlockSearchPlan DefaultBlockSearchPlan(int32_t newSize);

// The blocks of `newData` (the new version the index was built from).
// `progress` (done, total) is called on the calling thread only, now and
// then; it throws to stop the search, which then ends soon and passes the
// exception on.
std::vector<CMkDiff::CEqBlock>
SearchBlocks(const CSampleIndex& index, const uint8_t* newData, int32_t newSize,
             const CBlockSearchPlan& plan,
             const std::function<void(int64_t done, int64_t total)>& progress);
