#include "platform/Interrupt.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

volatile std::sig_atomic_t g_earlierHandlerCalls = 0;

extern "C" void EarlierHandler(int) {
    g_earlierHandlerCalls = g_earlierHandlerCalls + 1;
}

TEST(InterruptFlagTest, SignalsSetTheFlagAndTheEarlierHandlingComesBack) {
    for (const int signal : {SIGINT, SIGTERM}) {
        std::signal(signal, EarlierHandler);
        g_earlierHandlerCalls = 0;
        std::atomic<bool> flag{false};
        {
            const platform::InterruptFlag interrupt(flag);
            std::raise(signal);
            EXPECT_TRUE(flag) << signal;
            EXPECT_EQ(g_earlierHandlerCalls, 0) << signal;
        }
        std::raise(signal);
        EXPECT_EQ(g_earlierHandlerCalls, 1) << signal;
        std::signal(signal, SIG_DFL);
    }
}

} // namespace
