// Bar positions of the runs: proportional, never past the end, full when
// there was nothing to do, and exact for totals beyond 32 bits.

#include "shell/Progress.h"

#include <gtest/gtest.h>

namespace {

TEST(ScaleProgress, StaysWithinTheRange) {
    struct Case {
        uint64_t done;
        uint64_t total;
        int32_t range;
        int32_t position;
    };
    constexpr uint64_t kHuge = uint64_t{1} << 62;
    const Case cases[] = {
        {0, 1000, 500, 0},
        {1, 1000, 500, 0},
        {2, 1000, 500, 1},
        {500, 1000, 500, 250},
        {1000, 1000, 500, 500},
        {5000, 1000, 500, 500}, // a report past the total
        {0, 0, 500, 500},       // nothing to do is done
        {7, 0, 500, 500},
        {0xFFFFFFFF, 0xFFFFFFFF, 500, 500},
        {kHuge / 2, kHuge, 500, 250},
        {kHuge, kHuge, 500, 500},
        {3, 4, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleProgress(c.done, c.total, c.range), c.position)
            << c.done << '/' << c.total << " of " << c.range;
}

TEST(MoveProgress, TellsOnlyAMove) {
    int32_t last = -1;
    EXPECT_TRUE(MoveProgress(last, 0));
    EXPECT_FALSE(MoveProgress(last, 0));
    EXPECT_TRUE(MoveProgress(last, 7));
    EXPECT_EQ(last, 7);
    EXPECT_FALSE(MoveProgress(last, 7));
}

} // namespace
