#pragma once
// A stable sort of records by a 64-bit number: one pass counts every byte of
// the numbers, then each byte that not all records share moves every record
// once, the least significant byte first. The index sorts millions of
// samples by eight bytes of their data, where comparing them costs several
// times as much.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace radixsort {

// Sorts [begin, end) by numberOf(record), keeping the order of records with
// equal numbers. `scratch` holds at least end - begin records.
template <class T, class NumberOf>
void SortStable(T* begin, T* end, T* scratch, NumberOf numberOf) {
    constexpr int kBytes = 8;
    const auto count = static_cast<size_t>(end - begin);
    if (count < 2)
        return;
    auto counts = std::make_unique<std::array<std::array<size_t, 256>, kBytes>>();
    for (const T* record = begin; record != end; ++record) {
        const uint64_t number = numberOf(*record);
        for (int b = 0; b < kBytes; ++b)
            ++(*counts)[b][(number >> (8 * b)) & 0xFF];
    }
    const uint64_t firstNumber = numberOf(*begin);
    T* from = begin;
    T* to = scratch;
    for (int b = 0; b < kBytes; ++b) {
        std::array<size_t, 256>& starts = (*counts)[b];
        if (starts[(firstNumber >> (8 * b)) & 0xFF] == count)
            continue;
        size_t next = 0;
        for (size_t& start : starts)
            next += std::exchange(start, next);
        for (const T* record = from; record != from + count; ++record)
            to[starts[(numberOf(*record) >> (8 * b)) & 0xFF]++] = *record;
        std::swap(from, to);
    }
    if (from != begin)
        std::move(from, from + count, begin);
}

} // namespace radixsort
