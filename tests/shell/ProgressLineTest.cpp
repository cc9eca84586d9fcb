// The progress line: it always fits the terminal it is drawn on, gives up
// its parts in a sensible order when the terminal is narrow, and says
// nothing where nobody watches.

#include "shell/ProgressLine.h"

#include <gtest/gtest.h>

namespace {

// 62 columns long, so it has to be shortened in all the tests here that draw it.
const std::string kPath = "/home/user/projects/app/build/output/lib/libsomething-1.2.3.so";

TEST(ProgressLine, FitsEveryWidthAndDropsTheLeastUsefulPartsFirst) {
    // 3 of 8 MiB is 37.5 percent, shown as 37, and the 100 seconds passed below read as 1:40. The
    // true has the sizes shown; the reports further down pass false and get none.
    const ProgressReport report{"Applying", 3 << 20, 8 << 20, true, kPath};
    struct Case {
        int columns;
        const char* expected;
    };
    // As the terminal narrows, the bar shrinks from 30 cells to 10, then goes together with the
    // sizes; the time left follows, and the path goes last. At 12 columns even the label is cut,
    // but the percentage stays whole.
    const Case cases[] = {
        {130, "Applying  37% [###########...................] 3.0 MiB / 8.0 MiB 1:40 left "
              "/home/user/projects/app/b.../lib/libsomething-1.2.3.so"},
        {80, "Applying  37% [###.......] 3.0 MiB / 8.0 MiB 1:40 left /home/user...ng-1.2.3.so"},
        {50, "Applying  37% 1:40 left /home/user/...ng-1.2.3.so"},
        {30, "Applying  37% /home/...2.3.so"},
        {12, "Appl... 37%"},
        {2, "."},
    };
    for (const Case& c : cases) {
        const std::string line = ComposeProgressLine(report, 100, c.columns);
        EXPECT_EQ(line, c.expected) << c.columns << " columns";
        // One column stays free, because a line that fills the width can wrap, and a carriage
        // return would then no longer reach its start.
        EXPECT_LE(DisplayWidth(line), static_cast<size_t>(c.columns - 1)) << line;
    }
}

TEST(ProgressLine, ShowsOnlyTheStatusWithoutAFigure) {
    // A total of 0 means there is no figure to show, so neither percentage nor bar appears.
    EXPECT_EQ(ComposeProgressLine({{}, 0, 0, false, "Scanning: /a/b"}, std::nullopt, 80),
              "Scanning: /a/b");
    // 250 of 500 fills 15 of the 30 cells; with no estimate the time is left out.
    EXPECT_EQ(ComposeProgressLine({"Compressing", 250, 500, false, {}}, std::nullopt, 80),
              "Compressing  50% [###############...............]");
}

TEST(ShortenMiddle, KeepsBothEndsAndWholeCharacters) {
    struct Case {
        std::string text;
        size_t width;
        std::string expected;
    };
    // Six letters of two bytes each: 12 bytes but six columns. Width 6 therefore cuts nothing, and
    // width 5 leaves one whole letter on either side of the dots.
    const std::string cyrillic = "\xD0\xB0\xD0\xB1\xD0\xB2\xD0\xB3\xD0\xB4\xD0\xB5"; // абвгде
    // The dots take three columns and the ends share the rest: width 13 leaves 10, five for each
    // end. At width 3 or less there is room for dots alone.
    const Case cases[] = {
        {"/short", 10, "/short"},
        {"/0123456789/abcdefghij", 13, "/0123...fghij"},
        {cyrillic, 5, "\xD0\xB0...\xD0\xB5"},
        {cyrillic, 6, cyrillic},
        {"abcdef", 3, "..."},
        {"abcdef", 1, "."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortenMiddle(c.text, c.width), c.expected) << c.text << " in " << c.width;
}

TEST(EstimateSecondsLeft, FollowsThePaceOnceTheWorkIsLong) {
    struct Case {
        uint64_t done, total;
        double elapsed;
        std::optional<int> expected;
    };
    // The estimate is the elapsed time times the work left over the work done: 25 of 100 after 3 s
    // gives 3 * 75 / 25 = 9. There is none after just 1 s, with nothing done, or with everything
    // done. The last row would come to 999999000 s and is held at 356400, which is 99 hours.
    const Case cases[] = {
        {50, 100, 10, 10},          {25, 100, 3, 9},
        {99, 100, 99, 1},           {50, 100, 1, std::nullopt},
        {0, 100, 30, std::nullopt}, {100, 100, 30, std::nullopt},
        {1, 1000000, 1000, 356400},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EstimateSecondsLeft(c.done, c.total, c.elapsed), c.expected)
            << c.done << " of " << c.total << " after " << c.elapsed << " s";
}

// The unit changes at 1024, not 1000, and sizes from KiB up carry one decimal: 1536 / 1024 is 1.5.
TEST(FormatSize, PicksTheUnitThatKeepsTheFigureShort) {
    EXPECT_EQ(FormatSize(0), "0 B");
    EXPECT_EQ(FormatSize(1023), "1023 B");
    EXPECT_EQ(FormatSize(1024), "1.0 KiB");
    EXPECT_EQ(FormatSize(1536), "1.5 KiB");
    EXPECT_EQ(FormatSize(5ull << 30), "5.0 GiB");
}

// Gives CProgressLine a string as its terminal, and a width and a clock that the test sets by
// hand. The callbacks read the members through this, so a change made after the line is built
// still reaches it, and the line must not outlive the fixture.
class CProgressLineTest : public testing::Test {
protected:
    CProgressLine Line(bool enabled) {
        return CProgressLine(
            m_terminal, enabled, [this] { return m_columns; }, [this] { return m_now; });
    }
    void Advance(int milliseconds) { m_now += std::chrono::milliseconds(milliseconds); }

    CStringConsoleOut m_terminal;
    int m_columns = 40;
    // Starts at the clock's epoch and moves through Advance, so no test waits for real time.
    CProgressLine::Clock::time_point m_now;
};

TEST_F(CProgressLineTest, DrawsNothingWhenDisabled) {
    CProgressLine line = Line(false);
    line.Show({"Work", 1, 2, false, "x"});
    line.Clear();
    EXPECT_EQ(m_terminal.str(), "");
}

TEST_F(CProgressLineTest, RedrawsAtMostTenTimesASecondButNeverMissesTheEnd) {
    // The second report comes 50 ms after the first drawing and is dropped; the third comes at 110
    // ms, past the limit of 100 ms. The fourth is 1 ms later and is drawn because its done equals
    // its total.
    CProgressLine line = Line(true);
    line.Show({"Work", 1, 10, false, {}});
    Advance(50);
    line.Show({"Work", 2, 10, false, {}}); // too soon
    Advance(60);
    line.Show({"Work", 3, 10, false, {}});
    Advance(1);
    line.Show({"Work", 10, 10, false, {}}); // finished: at once
    line.Clear();
    // The line is already gone, so this call must write nothing: the expected text ends with a
    // single erase.
    line.Clear();
    EXPECT_EQ(m_terminal.str(), "\r\x1b[KWork  10% [##..................]"
                                "\r\x1b[KWork  30% [######..............]"
                                "\r\x1b[KWork 100% [####################]"
                                "\r\x1b[K");
}

// The index of a large file is built before its first figure comes: the
// line must name that file at once, not the scan before it.
TEST_F(CProgressLineTest, DrawsTheNextItemAtOnce) {
    CProgressLine line = Line(true);
    line.Show({{}, 0, 0, false, "Scanning"});
    Advance(1);
    line.Show({{}, 0, 0, false, "Changed"});
    Advance(1);
    line.Show({{}, 0, 0, false, "Changed"}); // too soon
    EXPECT_EQ(m_terminal.str(), "\r\x1b[KScanning\r\x1b[KChanged");
}

TEST_F(CProgressLineTest, FollowsAResizedTerminal) {
    CProgressLine line = Line(true);
    line.Show({{}, 0, 0, false, kPath});
    // The width is asked for again at the next drawing, and the 200 ms carry that drawing past the
    // redraw limit. Widths of 40 and 20 leave 39 and 19 columns for the path.
    m_columns = 20;
    Advance(200);
    line.Show({{}, 0, 0, false, kPath});
    EXPECT_EQ(m_terminal.str(),
              "\r\x1b[K" + ShortenMiddle(kPath, 39) + "\r\x1b[K" + ShortenMiddle(kPath, 19));
}

} // namespace
