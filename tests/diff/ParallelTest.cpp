// The split of the block search's work over threads: every task runs once,
// and a failure in any of them reaches the caller with its reason.

#include "diff/Parallel.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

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
        RunTasks(1000, [&](size_t k) {
            if (k == 5)
                throw std::runtime_error("task 5 failed");
        });
        FAIL() << "the failure was swallowed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "task 5 failed");
    }
}

} // namespace
