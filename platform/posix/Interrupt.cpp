#include "platform/Interrupt.h"

#include <cerrno>
#include <iterator>
#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only store lock-free");
static_assert(std::atomic<const std::string*>::is_always_lock_free,
              "a signal handler may only load lock-free");

std::atomic<bool>* g_pFlag = nullptr;
std::atomic<const std::string*> g_pNotice{nullptr};
std::atomic<bool> g_bHolding{false};
// When the first request came (monotonic nanoseconds).
std::atomic<int64_t> g_nFirstRequest{0};
static_assert(std::atomic<int64_t>::is_always_lock_free,
              "a signal handler may only store lock-free");

// Programs that stop others often send a request twice in a burst: `timeout`
// signals the child and then its whole process group, and a process manager
// may do the same. Only a request this long after the first one is the user
// asking again.
constexpr int64_t kRepeatGapNs = 250'000'000;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Nothing can be done about a notice that cannot be written: the terminal
// may be the very thing that went away.
void WriteNotice(const std::string& notice) {
    const char* data = notice.data();
    size_t left = notice.size();
    while (left > 0) {
        const ssize_t written = write(STDERR_FILENO, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= static_cast<size_t>(written);
    }
}

int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now); // safe in a signal handler
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

extern "C" void OnInterruptSignal(int signal) {
    const int savedErrno = errno;
    const int64_t now = MonotonicNs();
    const bool alreadyAsked = g_pFlag != nullptr && g_pFlag->exchange(true);
    if (!alreadyAsked)
        g_nFirstRequest = now;
    if (alreadyAsked || g_bHolding.load()) {
        if (const std::string* notice = g_pNotice.load()) {
            WriteNotice(*notice);
        } else if (signal != SIGHUP && now - g_nFirstRequest.load() >= kRepeatGapNs) {
            // Pending until the handler returns, then it ends the program.
            // A lost terminal hangs up twice (the kernel, then the shell that
            // owned it), and nobody is left to ask again: only a repeated
            // interrupt or termination request ends the run unfinished.
            ::signal(signal, SIG_DFL);
            raise(signal);
        }
    }
    errno = savedErrno;
}

} // namespace

void IgnoreBrokenPipe() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

struct InterruptFlag::Saved {
    struct sigaction previous[std::size(kSignals)];
};

InterruptFlag::InterruptFlag(std::atomic<bool>& flag, std::string notice)
    : m_pSaved(std::make_unique<Saved>()) {
    g_pFlag = &flag;
    g_nFirstRequest = 0;
    g_bHolding = false;
    g_pNotice = notice.empty() ? nullptr : &m_notices.emplace_back(std::move(notice));
    struct sigaction action {};
    action.sa_handler = OnInterruptSignal;
    sigemptyset(&action.sa_mask);
    // One handler at a time: a burst of different signals is told apart in order.
    for (const int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &m_pSaved->previous[i]);
}

InterruptFlag::~InterruptFlag() {
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &m_pSaved->previous[i], nullptr);
    g_pFlag = nullptr;
    g_pNotice = nullptr;
    g_bHolding = false;
}

void InterruptFlag::Hold(std::string notice) {
    g_pNotice = &m_notices.emplace_back(std::move(notice));
    g_bHolding = true;
}

} // namespace platform
