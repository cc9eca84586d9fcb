// The filter in front of the index's buckets may answer "maybe" for a string
// it was not given, never "no" for one it was: a wrong "no" loses a match.

#include "diff/GramFilter.h"

#include "tests/common/TestFiles.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

using testfiles::RandomBytes;

// `count` strings of four bytes from `data`, each of both kinds, the first
// `repeated` of them twice.
CGramFilter Filled(const Bytes& data, int64_t count, int64_t repeated) {
    CGramFilter filter;
    filter.Reset(2 * (count + repeated));
    for (int64_t k = 0; k < count; ++k) {
        for (const auto kind : {CGramFilter::kindAhead, CGramFilter::kindBehind}) {
            filter.Add(data.data() + 4 * k, kind);
            if (k < repeated)
                filter.Add(data.data() + 4 * k, kind);
        }
    }
    return filter;
}

TEST(GramFilter, AnswersMaybeForEveryStringItWasGivenAndNoForMostOthers) {
    for (const int64_t count : {int64_t{1}, int64_t{100}, int64_t{20000}}) {
        SCOPED_TRACE(count);
        const Bytes given = RandomBytes(4 * static_cast<size_t>(count), 1);
        const CGramFilter filter = Filled(given, count, count / 10);
        for (int64_t k = 0; k < count; ++k) {
            ASSERT_TRUE(filter.MayHold(given.data() + 4 * k, CGramFilter::kindAhead)) << k;
            ASSERT_TRUE(filter.MayHold(given.data() + 4 * k, CGramFilter::kindBehind)) << k;
            if (k < count / 10) {
                ASSERT_TRUE(filter.MayRepeat(given.data() + 4 * k, CGramFilter::kindAhead)) << k;
            }
        }
        // Strings it was not given: mostly "no", once and again.
        const Bytes others = RandomBytes(4 * 10000, 2);
        int holds = 0;
        int repeats = 0;
        for (size_t k = 0; k < 10000; ++k) {
            holds += filter.MayHold(others.data() + 4 * k, CGramFilter::kindAhead);
            repeats += filter.MayRepeat(others.data() + 4 * k, CGramFilter::kindAhead);
        }
        EXPECT_LT(holds, 300);
        EXPECT_LT(repeats, 300);
    }
}

// The kinds are told apart: the bytes before a key that happen to equal the
// bytes after another key are no reason to search.
TEST(GramFilter, TellsTheKindsApart) {
    const Bytes given = RandomBytes(4 * 10000, 3);
    CGramFilter filter;
    filter.Reset(10000);
    for (size_t k = 0; k < 10000; ++k)
        filter.Add(given.data() + 4 * k, CGramFilter::kindAhead);
    int behind = 0;
    for (size_t k = 0; k < 10000; ++k)
        behind += filter.MayHold(given.data() + 4 * k, CGramFilter::kindBehind);
    EXPECT_LT(behind, 300);
}

// Usefulness is known as soon as more than half the strings planned for
// were given before: the rest cannot make the filter useful again. A dropped
// filter is never useful, and a reset one starts afresh.
TEST(GramFilter, TellsWhenItCanNoLongerBeUseful) {
    const Bytes given = RandomBytes(4 * 1000, 4);
    struct Case {
        const char* name;
        int64_t thrice; // of 1000 strings given, each of both kinds
        bool canBeUseful;
    };
    for (const Case& c : {Case{"NoneRepeated", 0, true}, Case{"ATenthThrice", 100, true},
                          Case{"AllThrice", 1000, false}}) {
        SCOPED_TRACE(c.name);
        CGramFilter filter;
        filter.Reset(2 * (1000 + 2 * c.thrice));
        for (int64_t k = 0; k < 1000; ++k)
            for (const auto kind : {CGramFilter::kindAhead, CGramFilter::kindBehind})
                for (int times = 0; times < (k < c.thrice ? 3 : 1); ++times)
                    filter.Add(given.data() + 4 * k, kind);
        EXPECT_EQ(filter.CanBeUseful(), c.canBeUseful);
        filter.Drop();
        EXPECT_FALSE(filter.Useful());
        filter.Reset(10);
        EXPECT_TRUE(filter.Useful());
        filter.Add(given.data(), CGramFilter::kindAhead);
        EXPECT_TRUE(filter.MayHold(given.data(), CGramFilter::kindAhead));
    }
}

} // namespace
