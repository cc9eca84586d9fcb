// The progress bar stays inside its brackets whatever the position.

#include "shell/TerminalLine.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressBar, FillsInProportionWithinItsRange) {
    struct Case {
        int position;
        int range;
        int width;
        const char* expected;
    };
    // Filled cells are position times width over range, rounded down: 499 of 500 on ten cells is
    // 9.98 and fills nine, so a full bar means the end is reached. Positions outside the range
    // count as its nearer end.
    const Case cases[] = {
        {0, 500, 10, "[..........]"},
        {250, 500, 10, "[#####.....]"},
        {499, 500, 10, "[#########.]"},
        {500, 500, 10, "[##########]"},
        {-7, 500, 10, "[..........]"},
        {9999, 500, 10, "[##########]"},
        {1, 3, 4, "[#...]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressBar(c.position, c.range, c.width), c.expected)
            << c.position << '/' << c.range;
}

} // namespace
