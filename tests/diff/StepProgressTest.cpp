#include "diff/StepProgress.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using Reports = std::vector<std::pair<int64_t, int64_t>>;

// Walks every position from 0 to `total` (and `overshoot` beyond it, as a
// scan that reads past its estimate would) and keeps what was reported.
Reports Walk(int64_t total, int64_t overshoot) {
    Reports reports;
    const ProgressReport report = [&](int64_t done, int64_t all) {
        reports.emplace_back(done, all);
    };
    CStepProgress progress(report, total);
    for (int64_t done = 0; done <= total + overshoot; ++done)
        progress.At(done);
    return reports;
}

TEST(StepProgress, ReportsEachStepUpToTheTotalAndNoFurther) {
    struct Case {
        int64_t total;
        int64_t overshoot;
        // Every position of a small file; of a large one every third (the
        // step is a whole number of positions), up to the last position walked.
        size_t reports;
    };
    for (const Case& c :
         {Case{10, 0, 11}, Case{10, 5, 16},
          Case{CStepProgress::kSteps * 3, 0, size_t{CStepProgress::kSteps} + 1},
          Case{CStepProgress::kSteps * 3 + 2, 7, size_t{CStepProgress::kSteps} + 4}}) {
        const Reports reports = Walk(c.total, c.overshoot);
        ASSERT_EQ(reports.size(), c.reports)
            << "total " << c.total << ", overshoot " << c.overshoot;
        EXPECT_EQ(reports.front().first, 0);
        int64_t last = -1;
        for (const auto& [done, total] : reports) {
            EXPECT_EQ(total, c.total);
            EXPECT_GE(done, last);
            EXPECT_LE(done, c.total);
            last = done;
        }
        EXPECT_EQ(last, c.total) << "total " << c.total;
    }
}

// A report asked for at once repeats the last figure rather than going back,
// so that the receiver is asked whether to go on even when nothing moved.
TEST(StepProgress, ReportsAtOnceWithoutGoingBack) {
    Reports reports;
    const ProgressReport report = [&](int64_t done, int64_t all) {
        reports.emplace_back(done, all);
    };
    CStepProgress progress(report, 100);
    progress.At(40);
    progress.Now(30);
    progress.Now(40);
    progress.Now(250);
    EXPECT_EQ(reports, (Reports{{40, 100}, {40, 100}, {40, 100}, {100, 100}}));
}

} // namespace
