#include "diff/SampleIndex.h"

#include "diff/MkDiff.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr int32_t kFirstSample = 4;
constexpr int32_t kSampleStep = 6;
constexpr size_t kBuckets = 65536;

unsigned KeyAt(const uint8_t* p) {
    return (unsigned{p[0]} << 8) | p[1];
}

int32_t SampleCount(int32_t size) {
    return size / kSampleStep;
}

// Length of the common prefix of a and b, at most `limit` bytes; compares
// eight bytes at a time.
int32_t CommonPrefix(const uint8_t* a, const uint8_t* b, int32_t limit) {
    int32_t n = 0;
    for (; n + 8 <= limit; n += 8) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (const uint64_t diff = x ^ y) {
            if constexpr (std::endian::native == std::endian::little)
                return n + std::countr_zero(diff) / 8;
            else
                return n + std::countl_zero(diff) / 8;
        }
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

} // namespace

CSampleIndex::CSampleIndex(const uint8_t* oldData, int32_t oldSize, const uint8_t* newData,
                           int32_t newSize)
    : m_positions(static_cast<size_t>(SampleCount(oldSize) + SampleCount(newSize))) {
    uint32_t cursor = 0;
    if (oldSize > 0)
        BuildTable(m_old, oldData, oldSize, cursor);
    BuildTable(m_new, newData, newSize, cursor);
}

// Counts the keys per bucket, lays the buckets out in key order from the
// cursor, then stores every offset, so each bucket is in ascending order.
void CSampleIndex::BuildTable(Table& table, const uint8_t* data, int32_t size, uint32_t& cursor) {
    table.pData = data;
    table.nSize = size;
    table.starts.assign(kBuckets + 1, 0);
    for (int32_t offset = kFirstSample; offset + 1 < size; offset += kSampleStep)
        ++table.starts[KeyAt(data + offset) + 1];
    table.starts[0] = cursor;
    for (size_t k = 1; k <= kBuckets; ++k)
        table.starts[k] += table.starts[k - 1];
    cursor = table.starts[kBuckets];
    std::vector<uint32_t> fill(table.starts.begin(), table.starts.end() - 1);
    for (int32_t offset = kFirstSample; offset + 1 < size; offset += kSampleStep)
        m_positions[fill[KeyAt(data + offset)]++] = offset;
}

void CSampleIndex::FindLongest(int32_t a, int32_t lowerBound, Match& best) const {
    if (m_old.nSize > 0)
        SearchBucket(m_old, m_old.nSize, a, lowerBound, best, CMkDiff::sourceOld);
    SearchBucket(m_new, a, a, lowerBound, best, CMkDiff::sourceNew);
}

void CSampleIndex::SearchBucket(const Table& table, int32_t limit, int32_t a, int32_t lowerBound,
                                Match& best, uint8_t source) const {
    const uint8_t* const target = m_new.pData;
    const int32_t targetSize = m_new.nSize;
    const uint8_t* const from = table.pData;
    const int32_t fromSize = table.nSize;
    const unsigned key = KeyAt(target + a);
    const int32_t* it = m_positions.data() + table.starts[key];
    const int32_t* const end = m_positions.data() + table.starts[key + 1];
    for (; it != end && *it < limit; ++it) {
        const int32_t j = *it;
        // Grow backwards, but not into the previous block.
        const int32_t maxBack = std::min(a - lowerBound - 1, j);
        int32_t back = 0;
        while (back < maxBack && target[a - back - 1] == from[j - back - 1])
            ++back;
        const int32_t newStart = a - back;
        const int32_t sourceStart = j - back;
        // Only a candidate equal at the best length so far can beat it.
        const int32_t bestLength = best.nLength;
        if (newStart + bestLength >= targetSize || sourceStart + bestLength >= fromSize ||
            target[newStart + bestLength] != from[sourceStart + bestLength])
            continue;
        const int32_t length =
            2 + back +
            CommonPrefix(target + a + 2, from + j + 2, std::min(targetSize - a, fromSize - j) - 2);
        if (length > bestLength)
            best = {newStart, sourceStart, length, source};
    }
}
