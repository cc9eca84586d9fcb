#pragma once
// How far two stretches of bytes agree, and how far a few bytes repeat: the
// comparisons of the block search, shared by the index that measures matches
// and the walk that places its threads' pieces after repeats.

#include <bit>
#include <cstdint>
#include <cstring>

namespace diffbytes {

// Length of the common prefix of a and b, at most `limit` bytes; compares
// eight bytes at a time.
inline int32_t CommonPrefix(const uint8_t* a, const uint8_t* b, int32_t limit) {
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
inline int32_t CommonSuffix(const uint8_t* a, const uint8_t* b, int32_t limit) {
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

// A repeat is recognised in this many bytes, with a period of at most
// kMaxRepeatPeriod: the search measures forward growth beyond them through
// the repeat's length.
inline constexpr int32_t kRepeatCheck = 64;
inline constexpr int32_t kMaxRepeatPeriod = 32;

// How far the bytes from `data` repeat their first `period`, at most `limit`
// (>= period).
inline int32_t RepeatLength(const uint8_t* data, int32_t period, int32_t limit) {
    return period + CommonPrefix(data, data + period, limit - period);
}

// The least period of the first kRepeatCheck bytes of `data`, 0 when none is
// kMaxRepeatPeriod or less.
inline int32_t RepeatPeriod(const uint8_t* data) {
    for (int32_t period = 1; period <= kMaxRepeatPeriod; ++period)
        if (CommonPrefix(data, data + period, kRepeatCheck - period) == kRepeatCheck - period)
            return period;
    return 0;
}

} // namespace diffbytes
