#include "platform/Interrupt.h"

#include <iterator>
#include <signal.h>

namespace platform {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only store lock-free");

std::atomic<bool>* g_pFlag = nullptr;

constexpr int kSignals[] = {SIGINT, SIGTERM};

extern "C" void SetInterruptFlag(int) {
    if (g_pFlag != nullptr)
        g_pFlag->store(true);
}

} // namespace

struct InterruptFlag::Saved {
    struct sigaction previous[std::size(kSignals)];
};

InterruptFlag::InterruptFlag(std::atomic<bool>& flag) : m_pSaved(std::make_unique<Saved>()) {
    g_pFlag = &flag;
    struct sigaction action {};
    action.sa_handler = SetInterruptFlag;
    sigemptyset(&action.sa_mask);
    // The handler is used once: the next signal of the kind gets the default handling.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &m_pSaved->previous[i]);
}

InterruptFlag::~InterruptFlag() {
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &m_pSaved->previous[i], nullptr);
    g_pFlag = nullptr;
}

} // namespace platform
