#include "kelpaw/ConsoleObserver.h"

#include "patch/MkPatch.h"
#include "tests/kelpaw/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

class ConsoleObserverTest : public ::testing::Test {
protected:
    // Plays a run with a warning and some progress through an observer.
    std::pair<std::string, std::string> Play(bool errorIsTerminal, bool cancel = false) {
        std::ostringstream out, err;
        std::istringstream in;
        const ConsoleIo io{out, err, in, false, errorIsTerminal};
        PatchRun run;
        CConsolePatchObserver observer(io, run);
        run.Set(&observer, "/t", "/d.zv", 500, 0);
        for (const int position : {0, 250, 500})
            observer.OnUnpackProgress(position);
        observer.OnChecking();
        observer.OnWarning(PatchNotify{notifyWarning, warnFolderNotRemoved, "/t/old", nullptr});
        observer.OnCommitting();
        run.bCancel = cancel;
        observer.OnRunDone(cancel ? runDamaged : runPatched, "");
        EXPECT_EQ(observer.Code(), cancel ? runDamaged : runPatched);
        return {out.str(), err.str()};
    }

    kelpawtest::ScopedEnvironment all{"LC_ALL", "C"};
};

TEST_F(ConsoleObserverTest, LinesGoToOutputAndTheMessageToErrors) {
    const auto [out, err] = Play(false);
    EXPECT_EQ(out, "Checking Diff File...\nWarning: can't delete folder /t/old\n"
                   "Fine patch, fix changes...\n");
    EXPECT_EQ(err, "Patched successfully\n\nPleases, read warning messages carefully\n");
}

TEST_F(ConsoleObserverTest, ATerminalGetsAProgressBarThatIsClearedBeforeTheNextLine) {
    const auto [out, err] = Play(true);
    const std::string half =
        "\r\x1b[KUnpacking progress: [" + std::string(20, '#') + std::string(20, '.') + "] 50%";
    const std::string full = "\r\x1b[KUnpacking progress: [" + std::string(40, '#') + "] 100%";
    EXPECT_NE(err.find(half), std::string::npos) << err;
    EXPECT_TRUE(err.ends_with(full + "\r\x1b[KPatched successfully\n\nPleases, read warning "
                                     "messages carefully\n"))
        << err;
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

TEST_F(ConsoleObserverTest, ACancelledRunShowsTheCancellation) {
    EXPECT_EQ(Play(false, true).second, "Operation canceled by user\n");
}

} // namespace
