/*
 * Checks what the console observer keeps from a diff run and what it draws. Both tests send the
 * same sequence of reports through FeedRun. One has no terminal, so the outcome and statistics are
 * kept and nothing is drawn; the other has a terminal 50 columns wide and a clock of its own, and
 * its output is cut into single drawings to be checked.
 */
#include "zorvelw/ConsoleObserver.h"

#include "diff/MkDiff.h"
#include "tests/shell/LocaleGuard.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A run's reports as the console receives them.
void FeedRun(CConsoleObserver& observer, const std::string& longPath) {
    observer.OnRunStatus("/v/new", statusScanning);
    observer.OnRunStatus(longPath.c_str(), statusAdded);
    observer.OnCurrentProgress(0);
    observer.OnCurrentProgress(1); // too small to move a 20-character bar
    observer.OnCurrentProgress(250);
    CDiffProgress record;
    record.nKind = CDiffProgress::kindFileDone;
    record.pszPath = longPath.c_str();
    record.nFileSize = 900;
    record.nDiffSize = 40;
    observer.OnRunStat(record);
    observer.OnCurrentProgress(500);
    observer.OnCompressProgress(500);
    observer.OnRunDone(diffDone);
}

TEST(CConsoleObserver, KeepsTheOutcomeAndStatistics) {
    CStringConsoleOut terminal;
    CConsoleObserver observer(CProgressLine(terminal, false, [] { return 80; }), terminal);
    FeedRun(observer, "/v/new/file.bin");
    observer.OnRunError("reason");
    EXPECT_EQ(observer.Code(), diffDone);
    EXPECT_EQ(observer.Reason(), "reason");
    ASSERT_EQ(observer.StatItems().size(), 1u);
    // The path was a temporary string that is gone by now, so the item has to hold its own copy.
    EXPECT_EQ(observer.StatItems()[0].strName, "/v/new/file.bin");
    EXPECT_EQ(observer.StatItems()[0].nFileSize, 900);
    EXPECT_EQ(observer.StatItems()[0].nDiffSize, 40);
    EXPECT_EQ(terminal.str(), "") << "no progress without a terminal";
}

TEST(CConsoleObserver, DrawsTheProgressLineWithinTheTerminalAndClearsIt) {
    LocaleGuard english("C");
    CStringConsoleOut terminal;
    // Each report comes a second after the one before: none is held back.
    auto now = CProgressLine::Clock::time_point();
    // Moves on at each reading of the clock, so the time left shown below does not depend on the
    // machine.
    const auto tick = [&now] { return now += std::chrono::seconds(1); };
    CConsoleObserver observer(CProgressLine(
                                  terminal, true, [] { return 50; }, tick),
                              terminal);
    const std::string longPath = "/versions/new/" + std::string(100, 'd') + "/the-end.bin";
    FeedRun(observer, longPath);
    const std::string out = terminal.str();

    // Every drawing erases the line first; the last one leaves it empty.
    std::vector<std::string> lines;
    const std::string erase = "\r\x1b[K";
    // Takes the text between one erase and the next. The last erase has nothing after it and so
    // gives an empty piece.
    for (size_t at = out.find(erase); at != std::string::npos;) {
        const size_t next = out.find(erase, at + erase.size());
        lines.push_back(out.substr(at + erase.size(), next == std::string::npos
                                                          ? std::string::npos
                                                          : next - at - erase.size()));
        at = next;
    }
    // Fatal, because the indexes below need all eight. The report of 1 draws nothing, so the one
    // of 500 is at index 4.
    ASSERT_EQ(lines.size(), 8u) << out;
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(lines[0], "Scanning: /v/new");
    // One column less than the terminal's 50: text in the last column may wrap, and the erase
    // clears a single row.
    for (const std::string& line : lines)
        EXPECT_LE(DisplayWidth(line), 49u) << line;
    // The long path keeps its label and its end.
    EXPECT_TRUE(lines[1].starts_with("Added: /vers")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("the-end.bin")) << lines[1];
    // Progress counts in thousandths: 500 is 50%, or five of the ten bar characters.
    EXPECT_TRUE(lines[4].starts_with(" 50% [#####.....] 0:04 left Added: /v")) << lines[4];
    EXPECT_TRUE(lines[6].starts_with("Compressing 100% [")) << lines[6];
}

} // namespace
