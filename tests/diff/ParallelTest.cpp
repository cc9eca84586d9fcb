// The split of the block search's work over threads: every task runs once,
// and a failure in any of them reaches the caller with its reason.

#include "diff/Parallel.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The counts cover no task, one, a few and many. Each index has its own counter, so a skipped task
// shows as 0 and a repeated one as 2.
TEST(RunTasks, RunsEveryTaskOnce) {
    for (const size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{1000}}) {
        std::vector<std::atomic<int>> runs(count);
        RunTasks(count, [&](size_t k) { ++runs[k]; });
        for (size_t k = 0; k < count; ++k)
            ASSERT_EQ(runs[k].load(), 1) << "task " << k << " of " << count;
    }
}

TEST(RunTasks, PassesTheFirstFailureOn) {
    try {
        // Only one task throws, so the text checked below does not depend on which thread runs
        // first.
        RunTasks(1000, [&](size_t k) {
            if (k == 5)
                throw std::runtime_error("task 5 failed");
        });
        FAIL() << "the failure was swallowed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "task 5 failed");
    }
}

TEST(RunWatched, RunsEveryTaskOnceWhileTheCallerWatches) {
    for (const unsigned threads : {1u, 3u}) {
        for (const size_t count : {size_t{0}, size_t{1}, size_t{200}}) {
            std::vector<std::atomic<int>> runs(count);
            std::atomic<bool> stop{false};
            // Taken outside the tasks, because inside them the same call names the worker. Even
            // with one thread the tasks must stay off the caller, which watches.
            const auto caller = std::this_thread::get_id();
            RunWatched(
                count, threads,
                [&](size_t k) {
                    EXPECT_NE(std::this_thread::get_id(), caller);
                    ++runs[k];
                },
                [] {}, std::chrono::milliseconds(1), stop);
            for (size_t k = 0; k < count; ++k)
                ASSERT_EQ(runs[k].load(), 1)
                    << "task " << k << " of " << count << " on " << threads;
            EXPECT_FALSE(stop);
        }
    }
}

// The tasks run until they are told to stop: only the watch can end them.
TEST(RunWatched, AWatchThatThrowsStopsTheRunningTasks) {
    std::atomic<bool> stop{false};
    std::atomic<int> watched{0};
    std::atomic<int> started{0};
    try {
        RunWatched(
            100, 3,
            [&](size_t) {
                // Counted before the wait, so that each task picked up is seen. If the watch's
                // exception did not lead to stop being set, these loops would never end.
                ++started;
                while (!stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            [&] {
                // Two calls pass and the third throws; a final count of 3 also shows that the
                // watch was not called again.
                if (++watched == 3)
                    throw std::runtime_error("stop asked");
            },
            std::chrono::milliseconds(1), stop);
        FAIL() << "the watch's failure was swallowed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "stop asked");
    }
    EXPECT_EQ(watched.load(), 3);
    // Each of the three threads can hold one waiting task, so a fourth start means that a thread
    // took new work after the stop.
    EXPECT_LE(started.load(), 3) << "tasks were started after the stop";
}

TEST(RunWatched, PassesATaskFailureOnAndStopsTheOthers) {
    std::atomic<bool> stop{false};
    try {
        RunWatched(
            100, 3,
            [&](size_t k) {
                if (k == 1)
                    throw std::runtime_error("task 1 failed");
                // Task 0 waits here while another thread reaches task 1; a single thread taking
                // the tasks in order would wait forever.
                while (!stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            [] {}, std::chrono::milliseconds(1), stop);
        FAIL() << "the failure was swallowed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "task 1 failed");
    }
    // The test never sets stop itself, so a true value comes from RunWatched.
    EXPECT_TRUE(stop);
}

} // namespace
