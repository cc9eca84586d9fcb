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

void PrefetchLine(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// How far ahead the bucket table entry and the bucket itself are fetched.
constexpr int32_t kTableAhead = 8;
constexpr int32_t kBucketAhead = 4;

} // namespace

CSampleIndex::CSampleIndex(const uint8_t* oldData, int32_t oldSize, const uint8_t* newData,
                           int32_t newSize)
    : m_positions(static_cast<size_t>(SampleCount(oldSize) + SampleCount(newSize))),
      m_neighbours(m_positions.size()) {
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
    for (int32_t offset = kFirstSample; offset + 1 < size; offset += kSampleStep) {
        const uint32_t slot = fill[KeyAt(data + offset)]++;
        m_positions[slot] = offset;
        const unsigned next = offset + 2 < size ? data[offset + 2] : 0;
        m_neighbours[slot] = static_cast<uint16_t>((unsigned{data[offset - 1]} << 8) | next);
    }
}

void CSampleIndex::FindLongest(int32_t a, int32_t lowerBound, Match& best) const {
    if (m_old.nSize > 0) {
        Prefetch(m_old, a);
        SearchBucket(m_old, m_old.nSize, a, lowerBound, best, CMkDiff::sourceOld);
    }
    Prefetch(m_new, a);
    SearchBucket(m_new, a, a, lowerBound, best, CMkDiff::sourceNew);
}

void CSampleIndex::Prefetch(const Table& table, int32_t a) const {
    const uint8_t* const target = m_new.pData;
    if (a + kTableAhead + 1 < m_new.nSize)
        PrefetchLine(&table.starts[KeyAt(target + a + kTableAhead)]);
    if (a + kBucketAhead + 1 < m_new.nSize) {
        const uint32_t slot = table.starts[KeyAt(target + a + kBucketAhead)];
        PrefetchLine(m_positions.data() + slot);
        PrefetchLine(m_neighbours.data() + slot);
    }
}

void CSampleIndex::SearchBucket(const Table& table, int32_t limit, int32_t a, int32_t lowerBound,
                                Match& best, uint8_t source) const {
    const uint8_t* const target = m_new.pData;
    const int32_t targetSize = m_new.nSize;
    const uint8_t* const from = table.pData;
    const int32_t fromSize = table.nSize;
    const unsigned key = KeyAt(target + a);
    // The bytes around the key that a candidate must share to grow at all;
    // an impossible value where the new version cannot grow that way.
    const int before = a - 1 > lowerBound ? target[a - 1] : -1;
    const int after = a + 2 < targetSize ? target[a + 2] : -1;
    const uint32_t first = table.starts[key];
    const uint32_t last = table.starts[key + 1];
    for (uint32_t slot = first; slot != last; ++slot) {
        const int32_t j = m_positions[slot];
        if (j >= limit)
            break;
        // Every best is at least 5 bytes long: a candidate of 2 cannot win.
        const unsigned neighbours = m_neighbours[slot];
        if (static_cast<int>(neighbours >> 8) != before &&
            (static_cast<int>(neighbours & 0xFF) != after || j + 2 >= fromSize))
            continue;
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
