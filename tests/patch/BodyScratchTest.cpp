// The scratch file of a large diff body: it takes the content and gives it
// back, and leaves no entry and no changed time in the target or above it.

#include "patch/BodyScratch.h"

#include "tests/support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(BodyScratchTest, HoldsTheBodyAndLeavesNoTraceInTheTargetOrAboveIt) {
    const struct {
        const char* target; // below the test's folder
        bool exists;
    } cases[] = {
        {"target", true}, {"new/deeper/target", false}, // a target the run will create
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        testsupport::TempFolder scratch;
        const fs::path target = scratch.Path() / c.target;
        if (c.exists)
            fs::create_directories(target);
        // The folder that holds the scratch: the target, or the nearest
        // folder above a missing one.
        const fs::path holder = c.exists ? target : scratch.Path();
        const fs::file_time_type before = fs::last_write_time(holder);

        std::vector<uint8_t> data(300000);
        std::iota(data.begin(), data.end(), uint8_t(1));
        {
            const std::unique_ptr<CFile> file = OpenBodyScratch(target.string());
            file->Write(data.data(), data.size());
            file->SeekToBegin();
            std::vector<uint8_t> back(data.size());
            EXPECT_EQ(file->Read(back.data(), back.size()), back.size());
            EXPECT_EQ(back, data);
        }
        EXPECT_TRUE(fs::is_empty(holder));
        EXPECT_EQ(fs::last_write_time(holder), before);
    }
}

} // namespace
