/*
 * Threads draw task indexes from one shared atomic counter, so whichever is free takes the next.
 */
#include "platform/TaskThreads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

void RunTasksOn(unsigned threads, size_t count, const std::function<void(size_t)>& task) {
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto work = [&] {
        for (size_t k = next++; k < count; k = next++) {
            try {
                task(k);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
                // Later draws give count or more, ending every loop; tasks already running still
                // finish.
                next = count;
            }
        }
    };
    std::vector<std::thread> helpers;
    const size_t wanted = std::min<size_t>(threads, count);
    // From 1, as the caller works too: 4 threads and 3 tasks make 2 helpers.
    for (size_t k = 1; k < wanted; ++k) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // the threads already started and this one do the rest
        }
    }
    work();
    // Helpers use this call's locals, and failure is read unlocked below.
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace platform
