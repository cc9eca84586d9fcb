/*
 * Finds the blocks of new data that can be copied from old or earlier new data, and runs the
 * engine's search on the same input for comparison. One best match is carried from position to
 * position until it has been held back long enough, then the search goes on behind that block. The
 * order of the tries matters, since a match of equal length never replaces an earlier one.
 */
#include "PlainBlockSearch.h"

#include "common/BigEndianStream.h"
#include "common/BlockMemFile.h"

#include <algorithm>

namespace {

// The sampled offsets are 4, 10, 16, ... with a whole two-byte key.
constexpr int32_t kFirstSample = 4;
// With keys 6 apart, a shared run of 7 source bytes always holds a whole key, but 6 bytes at
// offsets 5 to 10 hold none.
constexpr int32_t kSampleStep = 6;
constexpr int32_t kMinBlock = 6;
constexpr int32_t kHoldBack = 5;

void ScanSource(const PlainBytes& from, int32_t limit, const PlainBytes& target, int32_t a,
                int32_t lowerBound, uint8_t source, CSampleIndex::Match& best) {
    const auto fromSize = static_cast<int32_t>(from.size());
    const auto targetSize = static_cast<int32_t>(target.size());
    for (int32_t j = kFirstSample; j + 1 < fromSize && j < limit; j += kSampleStep) {
        if (from[j] != target[a] || from[j + 1] != target[a + 1])
            continue;
        int32_t back = 0;
        // The first bound keeps the block's start above lowerBound, the second keeps the source
        // offset from going below 0.
        while (back < std::min(a - lowerBound - 1, j) && target[a - back - 1] == from[j - back - 1])
            ++back;
        int32_t ahead = 0;
        while (a + 2 + ahead < targetSize && j + 2 + ahead < fromSize &&
               target[a + 2 + ahead] == from[j + 2 + ahead])
            ++ahead;
        if (2 + back + ahead > best.nLength)
            best = {a - back, j - back, 2 + back + ahead, source};
    }
}

} // namespace

CSampleIndex::Match PlainLongest(const PlainBytes& oldData, const PlainBytes& newData, int32_t a,
                                 int32_t lowerBound, CSampleIndex::Match best) {
    ScanSource(oldData, static_cast<int32_t>(oldData.size()), newData, a, lowerBound,
               CMkDiff::sourceOld, best);
    // The key starts before a, yet the match may run on past it: in 100 equal bytes, a = 5 and key
    // offset 4 give 2 + 4 + 93 = 99 bytes.
    ScanSource(newData, a, newData, a, lowerBound, CMkDiff::sourceNew, best);
    return best;
}

std::vector<CMkDiff::CEqBlock> PlainBlocks(const PlainBytes& oldData, const PlainBytes& newData) {
    std::vector<CMkDiff::CEqBlock> blocks;
    CSampleIndex::Match best{0, 0, kMinBlock - 1, CMkDiff::sourceOld};
    int32_t lowerBound = -1;
    // The cast comes before the subtraction, so empty data gives -2 and the loop does not run.
    const auto last = static_cast<int32_t>(newData.size()) - 2;
    for (int32_t i = 0; i <= last;) {
        best = PlainLongest(oldData, newData, i, lowerBound, best);
        if (best.nLength >= kMinBlock && i >= best.nNewStart + kHoldBack) {
            blocks.push_back({best.nNewStart, best.nSourceStart, best.nLength, best.nSource});
            // The minimum length 6 exceeds the hold-back of 5, so i moves forward. A block at 20
            // of length 30 gives i = 50 and lowerBound = 49, and the next block cannot overlap it.
            i = best.nNewStart + best.nLength;
            lowerBound = i - 1;
            best.nLength = kMinBlock - 1;
        } else {
            ++i;
        }
    }
    // A match found near the end can still be held back when the positions run out.
    if (best.nLength >= kMinBlock)
        blocks.push_back({best.nNewStart, best.nSourceStart, best.nLength, best.nSource});
    return blocks;
}

std::vector<CMkDiff::CEqBlock> IndexedBlocks(const PlainBytes& oldData, const PlainBytes& newData) {
    CBlockMemFile sink;
    CBigEndianStream output(sink);
    CMkDiff diff(output, 0, nullptr, nullptr);
    return diff.FindBlocksInMemory(oldData.empty() ? nullptr : oldData.data(),
                                   static_cast<int32_t>(oldData.size()), newData.data(),
                                   static_cast<int32_t>(newData.size()));
}
