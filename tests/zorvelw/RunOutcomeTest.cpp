/*
 * Checks the limits and messages around a diff run with tables of worked cases. A size asked in MB
 * and the memory in bytes give the critical size in bytes, which is rounded to whole MB for
 * display; a separate check bounds the number entered. The last test maps result codes to message
 * ids, with and without a cancel.
 */
#include "zorvelw/RunOutcome.h"

#include "zorvelw/DiffRun.h"
#include "zorvelw/ZorvelStrings.h"

#include <gtest/gtest.h>

namespace {

// 64 bits wide, so that products such as 64 * 1024 * kMb, which is 2^36, do not overflow.
constexpr uint64_t kMb = 1048576;

struct CriticalCase {
    int32_t askedMb;
    uint64_t memory;
    uint32_t bytes;
    int32_t shownMb;
};

TEST(CriticalSize, IsTheAskedSizeAtMostAThirdOfTheMemory) {
    const CriticalCase cases[] = {
        {1024, 768 * kMb, 256 * kMb, 256},      // capped at the third
        {0, 768 * kMb, 256 * kMb, 256},         // nothing asked: the third
        {10, 768 * kMb, 10 * kMb, 10},          // below the third: as asked
        {256, 768 * kMb, 256 * kMb, 256},       // exactly the third stays
        {0, 1000, 333, 0},                      // the third rounds down
        {0, 3 * 1536 * kMb, 1536 * kMb, 1536},  // 4.5 GiB of memory
        {0, 64 * 1024 * kMb, 0x7FFFFFFF, 2048}, // the engine's signed 32 bits
        {1024, 64 * 1024 * kMb, 1024 * kMb, 1024},
    };
    // With 64 GiB and nothing asked, the third is about 21845 MB; the limit cuts it to 2147483647
    // bytes, which rounds to 2048 MB.
    for (const CriticalCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.askedMb << " MB asked, " << c.memory << " bytes");
        EXPECT_EQ(CriticalBytes(c.askedMb, c.memory), c.bytes);
        EXPECT_EQ(CriticalSizeInMb(c.bytes), c.shownMb);
    }
}

TEST(CriticalSize, ShownRoundedToWholeMegabytes) {
    // Half a megabyte is the turning point: 1572863 bytes show as 1, 1572864 as 2.
    EXPECT_EQ(CriticalSizeInMb(kMb + kMb / 2 - 1), 1);
    EXPECT_EQ(CriticalSizeInMb(kMb + kMb / 2), 2);
    EXPECT_EQ(CriticalSizeInMb(kMb / 2 - 1), 0);
}

TEST(CriticalSize, FieldAcceptsZeroTo1024) {
    EXPECT_TRUE(IsValidCriticalSize(0));
    EXPECT_TRUE(IsValidCriticalSize(1024));
    EXPECT_FALSE(IsValidCriticalSize(-1));
    EXPECT_FALSE(IsValidCriticalSize(1025));
}

TEST(CompletionMessage, EachCodeShowsItsStringAndCancelOverridesFailures) {
    struct Case {
        int code;
        unsigned plain;
    };
    const Case cases[] = {
        {diffDone, 0},
        {diffCannotCreate, IDS_CANNOT_CREATE_DIFF},
        {diffWriteFailed, IDS_WRITE_FAILED},
        {diffNoNewFolder, IDS_NO_NEW_FOLDER},
        {diffNoOldFolder, IDS_NO_OLD_FOLDER},
        {diffCancelled, IDS_CANCELLED},
        {diffNoSfxModule, IDS_NO_SFX_MODULE},
        {diffBadSfxModule, IDS_BAD_SFX_MODULE},
        {8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CompletionMessageId(c.code, false), c.plain);
        // Success stays without a message even after a cancel. Code 8 has no string of its own,
        // yet shows the cancel text.
        EXPECT_EQ(CompletionMessageId(c.code, true), c.code == diffDone ? 0u : IDS_CANCELLED);
    }
}

} // namespace
