#pragma once
// What the building of the sample index and the search through it share:
// where the samples lie, their keys, the bytes beside a key and how deep a
// large bucket is ordered. Only the index's own files include this.

#include "diff/CommonBytes.h"
#include "diff/SampleIndex.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace sampleindex {

using diffbytes::CommonPrefix;
using diffbytes::CommonSuffix;

inline constexpr int32_t kFirstSample = 4;
inline constexpr int32_t kSampleStep = CSampleIndex::kSampleStep;

inline unsigned KeyAt(const uint8_t* p) {
    return (unsigned{p[0]} << 8) | p[1];
}

inline void PrefetchLine(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// Up to this many samples a bucket stays in ascending order and is read
// whole; larger ones are ordered by the bytes beside the key.
inline constexpr uint32_t kSmallBucket = 64;

// Up to this many samples a large bucket is read through before it is
// searched, to see whether any candidate can win at all.
inline constexpr uint32_t kReadThroughBucket = 1024;

// The sidesStart of a bucket that is never read through.
inline constexpr uint32_t kNoSides = UINT32_MAX;

// How many bytes on each side of the key order a large bucket.
inline constexpr int32_t kDepth = 32;

// The two bytes after the key at `offset`, zeros past the end: a sample that
// short cannot grow two bytes forwards, so a false match only costs a look.
inline uint16_t AheadAt(const uint8_t* data, int32_t size, int32_t offset) {
    const unsigned first = offset + 2 < size ? data[offset + 2] : 0;
    const unsigned second = offset + 3 < size ? data[offset + 3] : 0;
    return static_cast<uint16_t>(first << 8 | second);
}

inline uint16_t BehindAt(const uint8_t* data, int32_t offset) {
    return static_cast<uint16_t>(KeyAt(data + offset - 2));
}

// The bytes beside a key, read outwards: forwards from two bytes after it,
// or backwards from the byte before it.
struct Side {
    const uint8_t* pData;
    int32_t nSize;
    bool bForward;

    // How many bytes there are to read outwards from the key at `j`.
    int32_t Room(int32_t j) const { return bForward ? nSize - j - 2 : j; }
    // The `k`-th byte outwards from the key at `j`.
    uint8_t At(int32_t j, int32_t k) const {
        return bForward ? pData[j + 2 + k] : pData[j - 1 - k];
    }
    // How many bytes outwards from the keys at i (here) and j (in `other`)
    // are equal, at most `limit`.
    int32_t Common(int32_t i, const Side& other, int32_t j, int32_t limit) const {
        return bForward ? CommonPrefix(pData + i + 2, other.pData + j + 2, limit)
                        : CommonSuffix(pData + i, other.pData + j, limit);
    }
    // Orders the keys at i and j by their first `depth` bytes outwards (a
    // shorter one first when one is a prefix of the other): < 0, 0 or > 0.
    int Compare(int32_t i, const Side& other, int32_t j, int32_t depth) const {
        const int32_t roomI = std::min(Room(i), depth);
        const int32_t roomJ = std::min(other.Room(j), depth);
        const int32_t common = Common(i, other, j, std::min(roomI, roomJ));
        if (common == roomI || common == roomJ)
            return (common == roomJ) - (common == roomI);
        return int{At(i, common)} - int{other.At(j, common)};
    }
};

// An order's least offsets are kept per block of 32 slots, 32 blocks per
// block of the next level.
inline constexpr uint32_t kLadderBits = 5;

} // namespace sampleindex
