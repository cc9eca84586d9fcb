// The radix sort must order like a stable comparison sort: by the number,
// records with equal numbers in the order they came. Numbers that vary only
// in a few bytes make it pass over the others, an odd or even count of
// moving passes leaves the records in the scratch or in place.

#include "diff/RadixSort.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

struct Record {
    uint64_t number;
    uint32_t arrival;
};

// `count` records whose numbers differ only in the bytes of `varying`
// (a mask), arriving in order.
std::vector<Record> Records(size_t count, uint64_t varying, uint32_t seed) {
    std::mt19937_64 random(seed);
    const uint64_t fixed = random() & ~varying;
    std::vector<Record> records(count);
    for (uint32_t k = 0; k < count; ++k)
        records[k] = {fixed | (random() & varying), k};
    return records;
}

TEST(RadixSort, OrdersLikeAStableSortByTheNumber) {
    struct Case {
        const char* what;
        size_t count;
        uint64_t varying;
    };
    const Case cases[] = {
        {"empty", 0, ~uint64_t{0}},
        {"one record", 1, ~uint64_t{0}},
        {"all bytes vary", 5000, ~uint64_t{0}},
        {"one low byte varies, many ties", 5000, 0xFF},
        {"two far bytes vary", 5000, 0xFF00'0000'00FF'0000},
        {"three bytes vary: the result lies in the scratch", 5000, 0x00FF'00FF'0000'00FF},
        {"no byte varies", 300, 0},
        {"a few values, long runs of ties", 5000, 0x0300'0000'0000'0001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Record> records = Records(c.count, c.varying, 7);
        std::vector<Record> expected = records;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Record& x, const Record& y) { return x.number < y.number; });
        std::vector<Record> scratch(records.size());
        radixsort::SortStable(records.data(), records.data() + records.size(), scratch.data(),
                              [](const Record& r) { return r.number; });
        for (size_t k = 0; k < records.size(); ++k) {
            ASSERT_EQ(records[k].number, expected[k].number) << k;
            ASSERT_EQ(records[k].arrival, expected[k].arrival) << k;
        }
    }
}

} // namespace
