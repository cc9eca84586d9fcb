#include "zorvelw/ConsoleObserver.h"

#include "diff/MkDiff.h"
#include "tests/shell/LocaleGuard.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// A run's reports as the console receives them.
void FeedRun(ConsoleObserver& observer, const std::string& longPath) {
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

TEST(ConsoleObserver, KeepsTheOutcomeAndStatistics) {
    std::ostringstream terminal;
    ConsoleObserver observer(terminal, false);
    FeedRun(observer, "/v/new/file.bin");
    observer.OnRunError("reason");
    EXPECT_EQ(observer.Code(), diffDone);
    EXPECT_EQ(observer.Reason(), "reason");
    ASSERT_EQ(observer.StatItems().size(), 1u);
    EXPECT_EQ(observer.StatItems()[0].strName, "/v/new/file.bin");
    EXPECT_EQ(observer.StatItems()[0].nFileSize, 900);
    EXPECT_EQ(observer.StatItems()[0].nDiffSize, 40);
    EXPECT_EQ(terminal.str(), "") << "no progress without a terminal";
}

TEST(ConsoleObserver, DrawsOneLineThatChangesOnlyWhenItsTextDoesAndClearsIt) {
    LocaleGuard english("C");
    std::ostringstream terminal;
    ConsoleObserver observer(terminal, true);
    const std::string longPath = "/versions/new/" + std::string(100, 'd') + "/the-end.bin";
    FeedRun(observer, longPath);
    const std::string out = terminal.str();

    // Every drawing starts at the line's beginning; the last one blanks it.
    std::vector<std::string> lines;
    for (size_t at = out.find('\r'); at != std::string::npos;) {
        const size_t next = out.find('\r', at + 1);
        lines.push_back(out.substr(at + 1, next == std::string::npos ? next : next - at - 1));
        at = next;
    }
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(out.back(), '\r');
    EXPECT_EQ(lines[lines.size() - 2].find_first_not_of(' '), std::string::npos);
    lines.resize(lines.size() - 2);

    const std::string empty = "[....................] ";
    const std::string half = "[##########..........] ";
    const std::string full = "[####################] ";
    ASSERT_EQ(lines.size(), 5u) << out;
    EXPECT_EQ(lines[0], empty + empty + "Scanning: /v/new");
    EXPECT_EQ(lines[2], half + empty + lines[1].substr(2 * empty.size()));
    EXPECT_EQ(lines[4], full + full + lines[1].substr(2 * empty.size()));
    // The long path keeps its label and its end, within 80 columns.
    const std::string status = lines[1].substr(2 * empty.size());
    EXPECT_TRUE(status.starts_with("Added: ...")) << status;
    EXPECT_TRUE(status.ends_with("/the-end.bin")) << status;
    EXPECT_LE(lines[1].size(), 80u);
}

} // namespace
