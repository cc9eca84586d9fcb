#include "diff/MkDiff.h"
#include "diff/SampleIndex.h"

#include <algorithm>
#include <memory>

namespace {

// Below this length a match is not worth a copy command.
constexpr int32_t kMinBlock = 6;
// A found match is held back for this many positions, in case a longer one
// turns up.
constexpr int32_t kHoldBack = 5;
// Progress is reported this many times per file at most (at every position of
// smaller files): enough for any progress bar, and cheap.
constexpr int64_t kProgressSteps = 4096;

} // namespace

std::vector<CMkDiff::CEqBlock> CMkDiff::FindBlocksInMemory(const uint8_t* oldData, int32_t oldSize,
                                                           const uint8_t* newData,
                                                           int32_t newSize) const {
    std::vector<CEqBlock> blocks;
    if (!m_pIndex)
        m_pIndex = std::make_unique<CSampleIndex>();
    m_pIndex->Build(oldData, oldData ? oldSize : 0, newData, newSize);
    const CSampleIndex& index = *m_pIndex;
    const int32_t last = newSize - 2;
    const int64_t progressStep = std::max<int64_t>(1, last / kProgressSteps);
    int64_t nextReport = 0;

    CSampleIndex::Match best{0, 0, kMinBlock - 1, sourceOld};
    int32_t lowerBound = -1;
    const auto append = [&] {
        blocks.push_back({best.nNewStart, best.nSourceStart, best.nLength, best.nSource});
    };
    for (int32_t i = 0; i <= last;) {
        if (i >= nextReport) {
            ReportProgress(i, last);
            nextReport = i + progressStep;
        }
        index.FindLongest(i, lowerBound, best);
        if (best.nLength >= kMinBlock && i >= best.nNewStart + kHoldBack) {
            append();
            i = best.nNewStart + best.nLength;
            lowerBound = i - 1;
            best.nLength = kMinBlock - 1;
        } else {
            ++i;
        }
    }
    if (best.nLength >= kMinBlock)
        append();
    return blocks;
}
