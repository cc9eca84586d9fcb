/*
 * Builds an index over both in-memory versions, then searches the new one against it for equal
 * blocks.
 */
#include "diff/BlockSearch.h"
#include "diff/MkDiff.h"
#include "diff/SampleIndex.h"

#include <memory>

std::vector<CMkDiff::CEqBlock> CMkDiff::FindBlocksInMemory(const uint8_t* oldData, int32_t oldSize,
                                                           const uint8_t* newData,
                                                           int32_t newSize) const {
    // The index object stays for later calls, so calls on one CMkDiff must not overlap.
    if (!m_pIndex)
        m_pIndex = std::make_unique<CSampleIndex>();
    // A null oldData counts as empty, whatever oldSize says.
    m_pIndex->Build(oldData, oldData ? oldSize : 0, newData, newSize,
                    [this, newSize] { ReportNotBegun(newSize); });
    return SearchBlocks(*m_pIndex, newData, newSize, DefaultBlockSearchPlan(newSize),
                        [this](int64_t done, int64_t total) { ReportProgress(done, total); });
}
