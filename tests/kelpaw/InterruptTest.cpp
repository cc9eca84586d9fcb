/*
 * Raises real signals in the test process and checks how InterruptFlag answers them: by setting
 * the flag, printing a notice or letting the program end. The object takes over the signals for
 * its lifetime, so each test creates one in its own scope.
 */
#include "platform/Interrupt.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// A handler may portably write only a few kinds of object; volatile sig_atomic_t is one of them.
volatile std::sig_atomic_t g_earlierHandlerCalls = 0;

extern "C" void EarlierHandler(int) {
    g_earlierHandlerCalls = g_earlierHandlerCalls + 1;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

TEST(InterruptFlagTest, SignalsSetTheFlagAndTheEarlierHandlingComesBack) {
    for (const int signal : kStopSignals) {
        std::signal(signal, EarlierHandler);
        g_earlierHandlerCalls = 0;
        std::atomic<bool> flag{false};
        {
            // The inner block matters: leaving it destroys the object, and the next raise must
            // then reach EarlierHandler exactly once.
            const platform::InterruptFlag interrupt(flag);
            std::raise(signal);
            EXPECT_TRUE(flag) << "signal " << signal;
            EXPECT_EQ(g_earlierHandlerCalls, 0) << "signal " << signal;
        }
        std::raise(signal);
        EXPECT_EQ(g_earlierHandlerCalls, 1) << "signal " << signal;
        // Signal handling belongs to the whole process, so it is reset for the tests that follow.
        std::signal(signal, SIG_DFL);
    }
}

TEST(InterruptFlagTest, WithoutANoticeASecondRequestEndsTheProgram) {
    // SIGHUP is left out because a second one does not end the program, as a later test shows.
    for (const int signal : {SIGINT, SIGTERM}) {
        // Runs in a child process, which the second signal is expected to kill. The pause keeps
        // the two from counting as one burst, and reaching exit(0) fails the test.
        EXPECT_EXIT(
            {
                std::atomic<bool> flag{false};
                const platform::InterruptFlag interrupt(flag);
                std::raise(signal);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                std::raise(signal);
                std::exit(0);
            },
            testing::KilledBySignal(signal), "")
            << "signal " << signal;
    }
}

// `timeout` signals its child and then the child's whole process group: one
// request, which must leave the run the time to stop and clean up.
TEST(InterruptFlagTest, ABurstOfRequestsIsOneRequest) {
    for (const int signal : {SIGINT, SIGTERM}) {
        std::atomic<bool> flag{false};
        const platform::InterruptFlag interrupt(flag);
        // Were the second signal taken as a new request, it would kill the test program itself.
        std::raise(signal);
        std::raise(signal);
        EXPECT_TRUE(flag) << "signal " << signal;
    }
}

// A lost terminal hangs up twice; the run still stops at its own pace.
TEST(InterruptFlagTest, ASecondHangUpOnlyKeepsTheRequest) {
    std::atomic<bool> flag{false};
    const platform::InterruptFlag interrupt(flag);
    std::raise(SIGHUP);
    std::raise(SIGHUP);
    EXPECT_TRUE(flag);
}

TEST(InterruptFlagTest, WithANoticeFurtherSignalsOnlyPrintIt) {
    std::atomic<bool> flag{false};
    const platform::InterruptFlag interrupt(flag, "stopping\n");
    CaptureStderr();
    std::raise(SIGINT);
    // The first signal just sets the flag; the notice starts with the second.
    EXPECT_EQ(GetCapturedStderr(), "");
    CaptureStderr();
    for (const int signal : kStopSignals)
        std::raise(signal);
    EXPECT_EQ(GetCapturedStderr(), "stopping\nstopping\nstopping\n");
    EXPECT_TRUE(flag);
}

TEST(InterruptFlagTest, OnceHeldEvenTheFirstSignalOnlyPrintsTheNotice) {
    std::atomic<bool> flag{false};
    platform::InterruptFlag interrupt(flag, "stopping\n");
    // Hold replaces the notice and makes it appear from the first signal on.
    interrupt.Hold("committing\n");
    CaptureStderr();
    std::raise(SIGTERM);
    std::raise(SIGHUP);
    EXPECT_EQ(GetCapturedStderr(), "committing\ncommitting\n");
}

} // namespace
