#include "diff/SampleIndex.h"

#include "diff/MkDiff.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <utility>

namespace {

constexpr int32_t kFirstSample = 4;
constexpr int32_t kSampleStep = 6;
constexpr size_t kBuckets = 65536;

unsigned KeyAt(const uint8_t* p) {
    return (unsigned{p[0]} << 8) | p[1];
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

// Length of the common suffix of the bytes before a and before b, at most
// `limit` bytes; compares eight bytes at a time.
int32_t CommonSuffix(const uint8_t* a, const uint8_t* b, int32_t limit) {
    int32_t n = 0;
    for (; n + 8 <= limit; n += 8) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a - n - 8, 8);
        std::memcpy(&y, b - n - 8, 8);
        if (const uint64_t diff = x ^ y) {
            if constexpr (std::endian::native == std::endian::little)
                return n + std::countl_zero(diff) / 8;
            else
                return n + std::countr_zero(diff) / 8;
        }
    }
    while (n < limit && a[-n - 1] == b[-n - 1])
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

// How far ahead a bucket's bounds are fetched.
constexpr int32_t kAhead = 8;

// The two bytes after the key at `offset`, zeros past the end: a sample that
// short cannot grow two bytes forwards, so a false match only costs a look.
uint16_t AheadAt(const uint8_t* data, int32_t size, int32_t offset) {
    const unsigned first = offset + 2 < size ? data[offset + 2] : 0;
    const unsigned second = offset + 3 < size ? data[offset + 3] : 0;
    return static_cast<uint16_t>(first << 8 | second);
}

uint16_t BehindAt(const uint8_t* data, int32_t offset) {
    return static_cast<uint16_t>(KeyAt(data + offset - 2));
}

// Up to this many samples a bucket stays in ascending order and is read
// whole; larger ones are ordered by the bytes beside the key.
constexpr uint32_t kSmallBucket = 24;

// Orders offsets[first, last) and their keys by key, then by offset.
void SortSlice(std::vector<int32_t>& offsets, std::vector<uint16_t>& keys, uint32_t first,
               uint32_t last, std::vector<uint64_t>& pairs) {
    // The key above the offset: sorting the pairs sorts by both.
    pairs.clear();
    for (uint32_t k = first; k < last; ++k)
        pairs.push_back(uint64_t{keys[k]} << 32 | static_cast<uint32_t>(offsets[k]));
    std::sort(pairs.begin(), pairs.end());
    for (uint32_t k = first; k < last; ++k) {
        offsets[k] = static_cast<int32_t>(pairs[k - first] & 0xFFFFFFFF);
        keys[k] = static_cast<uint16_t>(pairs[k - first] >> 32);
    }
}

// The run of candidates in a bucket slice that share `sub`.
std::pair<uint32_t, uint32_t> EqualSlice(const std::vector<uint16_t>& keys, uint32_t first,
                                         uint32_t last, uint16_t sub) {
    const auto range = std::equal_range(keys.begin() + first, keys.begin() + last, sub);
    return {static_cast<uint32_t>(range.first - keys.begin()),
            static_cast<uint32_t>(range.second - keys.begin())};
}

} // namespace

CSampleIndex::CSampleIndex(const uint8_t* oldData, int32_t oldSize, const uint8_t* newData,
                           int32_t newSize) {
    if (oldSize > 0)
        BuildTable(m_old, oldData, oldSize);
    BuildTable(m_new, newData, newSize);
}

// Lays the samples out by key, so each bucket is in ascending order, with the
// bytes on both sides of each key; then orders every large bucket by the two
// bytes after and, apart, before the key.
void CSampleIndex::BuildTable(Table& table, const uint8_t* data, int32_t size) {
    table.pData = data;
    table.nSize = size;
    table.starts.assign(kBuckets + 1, 0);
    for (int32_t offset = kFirstSample; offset + 1 < size; offset += kSampleStep)
        ++table.starts[KeyAt(data + offset) + 1];
    for (size_t k = 1; k <= kBuckets; ++k)
        table.starts[k] += table.starts[k - 1];
    const size_t count = table.starts[kBuckets];
    table.ahead.resize(count);
    table.aheadKey.resize(count);
    table.behindKey.resize(count);
    std::vector<uint32_t> fill(table.starts.begin(), table.starts.end() - 1);
    for (int32_t offset = kFirstSample; offset + 1 < size; offset += kSampleStep) {
        const uint32_t slot = fill[KeyAt(data + offset)]++;
        table.ahead[slot] = offset;
        table.aheadKey[slot] = AheadAt(data, size, offset);
        table.behindKey[slot] = BehindAt(data, offset);
    }
    table.behind = table.ahead;
    std::vector<uint64_t> pairs;
    for (size_t k = 0; k < kBuckets; ++k) {
        const uint32_t first = table.starts[k];
        const uint32_t last = table.starts[k + 1];
        if (last - first > kSmallBucket) {
            SortSlice(table.behind, table.behindKey, first, last, pairs);
            SortSlice(table.ahead, table.aheadKey, first, last, pairs);
        }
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
    if (a + kAhead + 1 < m_new.nSize)
        PrefetchLine(&table.starts[KeyAt(m_new.pData + a + kAhead)]);
}

// A candidate of length L > best (best >= 5) shares the two bytes after the
// key (when it grows 2 or more forwards) or the two before it (when it grows
// 2 or more backwards, which it must when it grows less than 2 forwards). So
// only the two slices of those samples are tried, merged in ascending order
// as the whole bucket would be, and the rest cannot change the best.
void CSampleIndex::SearchBucket(const Table& table, int32_t limit, int32_t a, int32_t lowerBound,
                                Match& best, uint8_t source) const {
    const uint8_t* const target = m_new.pData;
    const unsigned key = KeyAt(target + a);
    const uint32_t first = table.starts[key];
    const uint32_t last = table.starts[key + 1];
    if (first == last)
        return;
    // Impossible values (above 16 bits) where the new version cannot share
    // two bytes on that side.
    const uint32_t ahead = a + 3 < m_new.nSize ? AheadAt(target, m_new.nSize, a) : 0x10000;
    const uint32_t behind = a - 2 > lowerBound ? BehindAt(target, a) : 0x10000;
    if (last - first <= kSmallBucket) {
        for (uint32_t slot = first; slot != last; ++slot) {
            const int32_t j = table.ahead[slot];
            if (j >= limit)
                break;
            if (table.aheadKey[slot] == ahead || table.behindKey[slot] == behind)
                TryCandidate(table, j, a, lowerBound, best, source);
        }
        return;
    }
    std::pair<uint32_t, uint32_t> aheadSlice{0, 0};
    if (ahead <= 0xFFFF)
        aheadSlice = EqualSlice(table.aheadKey, first, last, static_cast<uint16_t>(ahead));
    std::pair<uint32_t, uint32_t> behindSlice{0, 0};
    if (behind <= 0xFFFF)
        behindSlice = EqualSlice(table.behindKey, first, last, static_cast<uint16_t>(behind));
    while (aheadSlice.first != aheadSlice.second || behindSlice.first != behindSlice.second) {
        const int32_t nextAhead =
            aheadSlice.first != aheadSlice.second ? table.ahead[aheadSlice.first] : INT32_MAX;
        const int32_t nextBehind =
            behindSlice.first != behindSlice.second ? table.behind[behindSlice.first] : INT32_MAX;
        const int32_t j = std::min(nextAhead, nextBehind);
        if (j >= limit)
            break;
        aheadSlice.first += nextAhead == j;
        behindSlice.first += nextBehind == j;
        TryCandidate(table, j, a, lowerBound, best, source);
    }
}

// The candidate wins when 2 + back + forward > best. Forward growth is
// measured first; it tells how far back the candidate must grow to win, and
// the byte at that distance (equal in every winner) rejects most losers
// before the backward growth is measured.
void CSampleIndex::TryCandidate(const Table& table, int32_t j, int32_t a, int32_t lowerBound,
                                Match& best, uint8_t source) const {
    const uint8_t* const target = m_new.pData;
    const uint8_t* const from = table.pData;
    const int32_t forward =
        CommonPrefix(target + a + 2, from + j + 2, std::min(m_new.nSize - a, table.nSize - j) - 2);
    // Backwards not into the previous block.
    const int32_t maxBack = std::min(a - lowerBound - 1, j);
    const int32_t need = best.nLength - 1 - forward;
    if (need > maxBack || (need > 0 && target[a - need] != from[j - need]))
        return;
    const int32_t back = CommonSuffix(target + a, from + j, maxBack);
    if (back >= need)
        best = {a - back, j - back, 2 + back + forward, source};
}
