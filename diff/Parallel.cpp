/*
 * Runs numbered tasks on several threads; the watched form keeps the calling thread free to call
 * `watch` about once per period until the helpers end. Helpers draw indices from a shared counter,
 * and the first exception, from a task or from `watch`, stops the run and is rethrown after the
 * helpers are joined.
 */
#include "diff/Parallel.h"

#include "platform/TaskThreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

unsigned SearchThreads() {
    // hardware_concurrency may return 0 when the number is unknown; the result is then 1.
    return std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
}

void RunTasks(size_t count, const std::function<void(size_t)>& task) {
    platform::RunTasksOn(SearchThreads(), count, task);
}

void RunWatched(size_t count, unsigned threads, const std::function<void(size_t)>& task,
                const std::function<void()>& watch, std::chrono::milliseconds period,
                std::atomic<bool>& stop) {
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::condition_variable ended;
    size_t running = 0;
    std::exception_ptr failure;
    const auto fail = [&](std::exception_ptr reason) {
        const std::lock_guard<std::mutex> guard(lock);
        if (!failure)
            failure = reason;
        stop = true;
        next = count;
    };
    const auto work = [&](bool watching) {
        for (size_t k = next++; k < count && !stop; k = next++) {
            try {
                task(k);
                if (watching)
                    watch();
            } catch (...) {
                fail(std::current_exception());
            }
        }
    };
    std::vector<std::thread> helpers;
    const size_t wanted = std::min<size_t>(threads, count);
    for (size_t k = 0; k < wanted; ++k) {
        // Held while starting, so that a quick helper cannot decrement `running` before it has
        // been counted.
        const std::lock_guard<std::mutex> guard(lock);
        try {
            helpers.emplace_back([&] {
                work(false);
                const std::lock_guard<std::mutex> done(lock);
                --running;
                ended.notify_all();
            });
            ++running;
        } catch (const std::system_error&) {
            break; // the threads already started do the rest
        }
    }
    // With no helper started, the tasks run here one by one, with `watch` called after each.
    if (helpers.empty())
        work(true);
    std::unique_lock<std::mutex> guard(lock);
    while (!ended.wait_for(guard, period, [&] { return running == 0; })) {
        if (failure)
            continue; // no more watching once the run is over
        // `watch` runs without the lock: helpers need it to finish, and `fail` would deadlock on
        // it.
        guard.unlock();
        try {
            watch();
        } catch (...) {
            fail(std::current_exception());
        }
        guard.lock();
    }
    guard.unlock();
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}
