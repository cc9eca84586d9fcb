/*
 * Checks the listing of a diff body, which reads names and sizes without applying anything. Each
 * test builds a body in memory, wraps it in a stream and hands that to ReadDiffContents, which
 * either returns the items in order or throws. The sizes of a changed file come from walking the
 * commands of its block, so the tests also make sure that the walk ends exactly where the next
 * record starts. Damaged blocks and names that leave the target must end in an exception.
 */
#include "patch/DiffContents.h"

#include "format/DiffFormat.h"
#include "patch/MkPatch.h"
#include "tests/support/DiffBody.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace testsupport;

namespace {

// The expected sizes are written out by hand for each block. The new size is 64 bits wide, as it
// is a sum over commands, while the old size is 32 bits wide.
struct BlockCase {
    const char* name;
    DataBlock block;
    uint32_t oldSize;
    uint64_t newSize;
};

// Lets GoogleTest print the case's name in place of the struct's bytes.
void PrintTo(const BlockCase& c, std::ostream* out) {
    *out << c.name;
}

class BlockSizesTest : public ::testing::TestWithParam<BlockCase> {};

// The sizes come from the commands alone: literals, copies from the old
// version and repeats of the output all count, in both header forms.
TEST_P(BlockSizesTest, AddsUpWhatEveryCommandWrites) {
    const BlockCase& c = GetParam();
    // The CRCs 1 and 2 of the first file belong to no real content. Listing must accept them,
    // because it has no old version to check and builds no new one.
    BodyStream stream(DiffBody()
                          .ChangedFile("f", 1, 2, c.block)
                          .AddedFile("g", CrcOf("x"), LiteralBlock("x"))
                          .End()
                          .Bytes());
    const std::vector<ListedItem> items = ReadDiffContents(stream.stream);
    // Stops the test here if an item is missing, since the lines below index both.
    ASSERT_EQ(items.size(), 2u);
    ASSERT_TRUE(items[0].sizes);
    EXPECT_EQ(items[0].sizes->nOldSize, c.oldSize);
    EXPECT_EQ(items[0].sizes->nNewSize, c.newSize);
    EXPECT_EQ(items[1].sizes->nNewSize, 1u) << "the next block is read where the last one ends";
    EXPECT_EQ(items[1].item.strPath, "g");
}

// The new sizes are sums over the commands: 127 + 3 + 63 = 193 for the byte form and 32767 + 16383
// + 2 = 49152 for the word form. A literal counts the length of its text, and an empty block gives
// 0 for both sizes.
INSTANTIATE_TEST_SUITE_P(Blocks, BlockSizesTest,
                         ::testing::Values(BlockCase{"Empty", DataBlock{}, 0, 0},
                                           BlockCase{"ByteCommands",
                                                     DataBlock{0,
                                                               70,
                                                               {{Command::oldCopy, 127, 0, {}},
                                                                {Command::literal, 0, 0, "abc"},
                                                                {Command::repeat, 63, 1, {}}},
                                                               {}},
                                                     70, 193},
                                           BlockCase{"WordCommandsAndWideOffsets",
                                                     DataBlock{DiffFormat::kFlagWordHeaders |
                                                                   DiffFormat::kFlagWideOffsets,
                                                               0x1000000,
                                                               {{Command::oldCopy, 32767, 0x10, {}},
                                                                {Command::repeat, 16383, 2, {}},
                                                                {Command::literal, 0, 0, "xy"}},
                                                               {}},
                                                     0x1000000, 32767 + 16383 + 2}),
                         [](const ::testing::TestParamInfo<BlockCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // each name once.
                             return std::string(param.param.name);
                         });

TEST(DiffContentsTest, ABlockWhoseCommandsRunPastItsLengthIsDamaged) {
    DataBlock block = LiteralBlock("abcdef");
    block.length = 6; // flags, old size and the literal's header: its bytes lie beyond
    BodyStream stream(DiffBody().AddedFile("a", CrcOf("abcdef"), block).End().Bytes());
    // Catches by hand because the code of the exception matters, not just its type. Without the
    // added failure, a call that returns normally would let the test pass.
    try {
        ReadDiffContents(stream.stream);
        ADD_FAILURE() << "a block that runs past its length was taken";
    } catch (const CMkPatchException& e) {
        EXPECT_EQ(e.m_nCode, patchDamaged);
    }
}

TEST(DiffContentsTest, ANameThatLeavesTheTargetIsDamaged) {
    // The names go above the target at once, go down one folder and up two, name a drive, and
    // start at the root. A deleted folder is enough to show it, since its record holds little but
    // the name.
    for (const char* name : {"..\\x", "a\\..\\..\\x", "C:x", "\\abs"}) {
        BodyStream stream(DiffBody().DeletedFolder(name).End().Bytes());
        EXPECT_THROW(ReadDiffContents(stream.stream), CMkPatchException) << name;
    }
}

} // namespace
