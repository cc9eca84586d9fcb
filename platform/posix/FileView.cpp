#include "platform/FileView.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sys/mman.h>

namespace platform {

namespace {

// A copy from a view in progress on this thread: a bus error inside the
// view's range jumps back to it. Touching a page of a mapped file that was
// shortened raises that error; without the jump the process would die in
// the middle of its work, with nothing put back.
struct FaultGuard {
    sigjmp_buf jump;
    const uint8_t* begin;
    const uint8_t* end;
};

thread_local FaultGuard* t_pGuard = nullptr;

struct sigaction g_previousHandler;
std::once_flag g_handlerInstalled;

// A bus error that is not ours goes where it went before.
void HandOn(int signal, siginfo_t* info, void* context) {
    const struct sigaction& previous = g_previousHandler;
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // Back to the default action: a faulting access faults again when it
    // is retried on return; a signal that someone sent is sent again.
    sigaction(SIGBUS, &previous, nullptr);
    if (info->si_code <= 0)
        raise(signal);
}

void OnBusError(int signal, siginfo_t* info, void* context) {
    FaultGuard* guard = t_pGuard;
    const auto* address = static_cast<const uint8_t*>(info->si_addr);
    if (guard != nullptr && info->si_code > 0 && address >= guard->begin && address < guard->end)
        siglongjmp(guard->jump, 1);
    HandOn(signal, info, context);
}

void InstallHandler() {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    // Not blocked while it runs, so that leaving it by the jump leaves the
    // signal mask as it was, and the mask need not be saved per copy.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previousHandler);
}

} // namespace

FileView::~FileView() {
    Unmap();
}

void FileView::Unmap() {
    if (m_pData != nullptr)
        munmap(const_cast<uint8_t*>(m_pData), static_cast<size_t>(m_nLength));
    m_pData = nullptr;
    m_nLength = 0;
    m_bLost = false;
}

OsError FileView::Map(const NativeFile& file, uint64_t length) {
    Unmap();
    if (length == 0)
        return 0;
    if (length > SIZE_MAX)
        return ENOMEM;
    void* data = mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, file.m_fd, 0);
    if (data == MAP_FAILED)
        return errno;
    std::call_once(g_handlerInstalled, InstallHandler);
    m_pData = static_cast<const uint8_t*>(data);
    m_nLength = length;
    return 0;
}

bool FileView::Copy(uint64_t offset, void* out, size_t count) {
    if (m_bLost)
        return false;
    if (count == 0)
        return true; // `out` may then be no buffer at all
    FaultGuard guard;
    guard.begin = m_pData;
    guard.end = m_pData + m_nLength;
    // Without the signal mask (the handler leaves it as it was): a copy
    // costs no system call.
    if (sigsetjmp(guard.jump, 0) != 0) {
        t_pGuard = nullptr;
        m_bLost = true;
        return false;
    }
    t_pGuard = &guard;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(out, m_pData + offset, count);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_pGuard = nullptr;
    return true;
}

void FileView::Prefetch(uint64_t offset, size_t count) const {
    if (offset >= m_nLength || count == 0)
        return;
    const uint8_t* first = m_pData + offset;
    __builtin_prefetch(first);
    // The last byte's line too: a copy of a few dozen bytes often spans two.
    __builtin_prefetch(first + std::min<uint64_t>(count, m_nLength - offset) - 1);
}

} // namespace platform
