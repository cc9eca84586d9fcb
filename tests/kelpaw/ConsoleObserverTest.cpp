/*
 * Feeds a fixed sequence of patch run reports to the console observer and compares what lands on
 * output and on errors. Play acts as the run, with string objects in place of the real streams;
 * the tests vary whether errors count as a terminal and whether the run is cancelled.
 */
#include "kelpaw/ConsoleObserver.h"

#include "patch/MkPatch.h"
#include "tests/kelpaw/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

class ConsoleObserverTest : public ::testing::Test {
protected:
    // Plays a run with a warning and some progress through an observer.
    std::pair<std::string, std::string> Play(bool errorIsTerminal, bool cancel = false) {
        CStringConsoleOut out, err;
        CStringConsoleIn in;
        const ConsoleIo io{out, err, in, false, errorIsTerminal, [] { return 120; }};
        PatchRun run;
        CConsolePatchObserver observer(io, run, ConsoleReporting{});
        run.Set(&observer, "/t", "/d.zv", 500, 0);
        run.nUnpackTotal = 4096;
        // The positions are parts of the 500 given to Set, so the byte count goes through 0, 2048
        // and 4096, the last shown as 4.0 KiB.
        for (const int position : {0, 250, 500}) {
            run.nUnpackDone = run.nUnpackTotal * static_cast<unsigned>(position) / 500;
            observer.OnUnpackProgress(position);
        }
        // Item 10 of 40 gives the 25% expected below. The escape character in the name must not
        // reach a terminal raw.
        observer.OnApplyingItem(4, "/t/new\x1b.txt", 10, 40);
        observer.OnChecking();
        observer.OnWarning(PatchNotify{notifyWarning, warnFolderNotRemoved, "/t/old", nullptr});
        observer.OnCommitting();
        // Set before the end is reported, because OnRunDone then shows the cancellation while Code
        // still returns runDamaged.
        run.bCancel = cancel;
        observer.OnRunDone(cancel ? runDamaged : runPatched, "");
        EXPECT_EQ(observer.Code(), cancel ? runDamaged : runPatched);
        return {out.str(), err.str()};
    }

    // As a member it is in force before each test body, which keeps the expected messages in
    // English.
    kelpawtest::ScopedEnvironment all{"LC_ALL", "C"};
};

constexpr const char* kLines = "Checking Diff File...\nWarning: can't delete folder /t/old\n"
                               "Fine patch, fix changes...\n";
constexpr const char* kSuccess =
    "Patched successfully\n\nPleases, read warning messages carefully\n";

TEST_F(ConsoleObserverTest, LinesAndSuccessGoToOutput) {
    const auto [out, err] = Play(false);
    EXPECT_EQ(out, std::string(kLines) + kSuccess);
    EXPECT_EQ(err, "");
}

TEST_F(ConsoleObserverTest, ATerminalGetsAProgressLineThatIsClearedBeforeTheNextLine) {
    const auto [out, err] = Play(true);
    const std::string full = "\r\x1b[KUnpacking 100% [" + std::string(30, '#') + "]";
    EXPECT_NE(err.find(full), std::string::npos) << err;
    EXPECT_NE(err.find("4.0 KiB"), std::string::npos) << "the bytes expanded: " << err;
    // Two spaces, since the percentage is padded to three digits.
    EXPECT_NE(err.find("\r\x1b[KPatching  25% "), std::string::npos) << err;
    EXPECT_NE(err.find("added file /t/new\\x1B.txt\r\x1b[K"), std::string::npos)
        << "the item at work, escaped, cleared before the next line: " << err;
    EXPECT_EQ(out, std::string(kLines) + kSuccess);
}

TEST_F(ConsoleObserverTest, ACancelledRunShowsTheCancellationOnErrors) {
    const auto [out, err] = Play(false, true);
    EXPECT_EQ(out, kLines);
    EXPECT_EQ(err, "Operation canceled by user\n");
}

} // namespace
