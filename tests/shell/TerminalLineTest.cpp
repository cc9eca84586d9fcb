// The terminal drawing the console programs share: bars stay inside their
// brackets whatever the position, and the status line erases only what it drew.

#include "shell/TerminalLine.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

TEST(ProgressBar, FillsInProportionWithinItsRange) {
    struct Case {
        int position;
        int range;
        int width;
        const char* expected;
    };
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

TEST(TerminalStatusLine, ErasesOnlyWhatItShows) {
    std::ostringstream terminal;
    CTerminalStatusLine line(terminal);
    line.Clear();
    EXPECT_EQ(terminal.str(), "");
    line.Show("one");
    line.Show("two");
    line.Clear();
    line.Clear();
    EXPECT_EQ(terminal.str(), "\r\x1b[Kone\r\x1b[Ktwo\r\x1b[K");
}

} // namespace
