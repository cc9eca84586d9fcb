/*
 * Exercises a file kept in memory as a table of equally sized blocks, mostly with tiny blocks so
 * that few bytes are enough to cross their boundaries. The rule behind the expected counts is that
 * a file has length / block size + 1 blocks, so the last one always has room, if need be by being
 * empty. Length, position, block count and table capacity are checked after writes, seeks and
 * length changes, and a long random run compares the file with a plain vector.
 */
#include "common/BlockMemFile.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

using namespace testfiles;

// Reads the whole file from the start and leaves the position at its end, so a test that cares
// about the position has to check it before calling this.
Bytes ReadAll(CBlockMemFile& file) {
    file.Seek(0, CFile::begin);
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    EXPECT_EQ(file.Read(bytes.data(), bytes.size()), bytes.size());
    return bytes;
}

// A file made without a block size uses blocks of 4096 bytes: 4096 / 4096 + 1 gives two blocks,
// the second with nothing in it.
TEST(BlockMemFileTest, FillingABlockExactlyAddsAnEmptyOne) {
    CBlockMemFile file;
    const Bytes data = RandomBytes(4096, 1);
    file.Write(data.data(), data.size());
    EXPECT_EQ(file.GetLength(), 4096u);
    EXPECT_EQ(file.GetBlockCount(), 2u);
    EXPECT_EQ(file.GetLastBlockFill(), 0u);
    EXPECT_EQ(file.GetPosition(), 4096u);
    EXPECT_EQ(ReadAll(file), data);
}

TEST(BlockMemFileTest, BlockTableGrowsByOneStep) {
    CBlockMemFile file;
    EXPECT_EQ(file.GetTableCapacity(), 1024u);
    const Bytes piece = RandomBytes(4096, 2);
    // 1023 full blocks plus the empty one behind them take up all 1024 table entries, without a
    // need to grow yet.
    for (int i = 0; i < 1023; ++i)
        file.Write(piece.data(), piece.size());
    EXPECT_EQ(file.GetTableCapacity(), 1024u);
    // Fills block 1024, which calls for an empty block 1025 and with it a larger table.
    file.Write(piece.data(), piece.size());
    file.Write("x", 1);
    EXPECT_EQ(file.GetLength(), 1024u * 4096 + 1);
    EXPECT_EQ(file.GetBlockCount(), 1025u);
    EXPECT_EQ(file.GetTableCapacity(), 2048u);
    // The blocks written before the growth are still there.
    file.Seek(4096 * 5 + 17, CFile::begin);
    uint8_t byte = 0;
    ASSERT_EQ(file.Read(&byte, 1), 1u);
    // Every block holds the same piece, so offset 17 of block 5 must be byte 17 of the piece.
    EXPECT_EQ(byte, piece[17]);
}

TEST(BlockMemFileTest, SeekBeyondTheEndLandsOnTheEnd) {
    CBlockMemFile file(16);
    file.Write("0123456789", 10);
    EXPECT_EQ(file.Seek(100, CFile::begin), 10u);
    EXPECT_EQ(file.Seek(5, CFile::end), 10u);
    uint8_t byte;
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    EXPECT_EQ(file.GetLength(), 10u);
    // Eleven back from a length of 10 would be position -1. Unlike a target beyond the end, this
    // is an error and leaves the position as it was.
    EXPECT_THROW(file.Seek(-11, CFile::end), CFileException);
    EXPECT_EQ(file.GetPosition(), 10u);
}

TEST(BlockMemFileTest, OverwritingInsideKeepsTheLengthAndPastTheEndExtends) {
    CBlockMemFile file(8);
    file.Write("abcdefghijklmnopqrst", 20);
    file.Seek(6, CFile::begin);
    file.Write("WXYZ", 4); // across the boundary of blocks 0 and 1
    file.Seek(0, CFile::end);
    EXPECT_EQ(file.GetLength(), 20u);
    file.Seek(18, CFile::begin);
    // Starts two bytes before the end: 18 + 7 = 25, so two bytes are replaced and five are added.
    file.Write("1234567", 7);
    EXPECT_EQ(file.GetLength(), 25u);
    const std::string expected = "abcdefWXYZklmnopqr1234567";
    EXPECT_EQ(ReadAll(file), Bytes(expected.begin(), expected.end()));
}

TEST(BlockMemFileTest, SetLengthTruncatesAndMovesThePositionBack) {
    const struct {
        uint64_t position;
        uint64_t length;
        uint64_t positionAfter;
        size_t blocks;
    } cases[] = {
        {40, 16, 16, 3},                  // a multiple of the block size: an empty last block
        {40, 20, 20, 3},                  // position beyond the new last block
        {19, 17, 17, 3},                  // position in the new last block beyond the fill
        {5, 17, 5, 3},                    // position inside stays
        {40, 0, 0, 1},   {40, 40, 40, 6}, // same length: nothing happens
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        CBlockMemFile file(8);
        const Bytes data = RandomBytes(40, 3);
        file.Write(data.data(), data.size());
        file.Seek(static_cast<int64_t>(c.position), CFile::begin);
        file.SetLength(c.length);
        EXPECT_EQ(file.GetLength(), c.length);
        // The smaller of the old position and the new length. It has to be checked before ReadAll,
        // which moves the position.
        EXPECT_EQ(file.GetPosition(), c.positionAfter);
        // With blocks of 8 bytes, lengths 16, 17 and 20 all need three blocks, 0 needs one and 40
        // needs six.
        EXPECT_EQ(file.GetBlockCount(), c.blocks);
        EXPECT_EQ(ReadAll(file), Bytes(data.begin(), data.begin() + c.length));
    }
}

TEST(BlockMemFileTest, SetLengthExtendsWithZerosAndKeepsThePosition) {
    CBlockMemFile file(8);
    file.Write("abc", 3);
    file.Seek(1, CFile::begin);
    // 16003 bytes need 2001 blocks, while the table starts with 1024 entries.
    file.SetLength(8 * 2000 + 3); // beyond the first block table
    EXPECT_EQ(file.GetPosition(), 1u);
    EXPECT_EQ(file.GetLength(), 8u * 2000 + 3);
    EXPECT_GE(file.GetTableCapacity(), file.GetBlockCount());
    Bytes expected(8 * 2000 + 3, 0);
    expected[0] = 'a';
    expected[1] = 'b';
    expected[2] = 'c';
    EXPECT_EQ(ReadAll(file), expected);
}

// Both calls throw the content away and go back to the state of a new file with its one empty
// block; the second write proves that the object still works.
TEST(BlockMemFileTest, CloseAndAbortLeaveAnEmptyReusableFile) {
    for (bool abort : {false, true}) {
        CBlockMemFile file(8);
        const Bytes data = RandomBytes(100, 4);
        file.Write(data.data(), data.size());
        abort ? file.Abort() : file.Close();
        EXPECT_EQ(file.GetLength(), 0u);
        EXPECT_EQ(file.GetPosition(), 0u);
        EXPECT_EQ(file.GetBlockCount(), 1u);
        file.Write(data.data(), 20);
        EXPECT_EQ(ReadAll(file), Bytes(data.begin(), data.begin() + 20));
    }
}

// Random operations against a plain byte vector, for several block sizes.
TEST(BlockMemFileTest, RandomOperationsMatchAPlainModel) {
    for (uint32_t blockSize : {1u, 3u, 16u, 4096u}) {
        SCOPED_TRACE(blockSize);
        // Seeded with the block size, so each run repeats the same operations and a reported step
        // can be found again.
        std::mt19937 generator(blockSize);
        CBlockMemFile file(blockSize);
        Bytes model;
        size_t position = 0;
        for (int step = 0; step < 2000; ++step) {
            // Mostly sizes below 40 that stay within a few blocks, and one in four up to 9999 to
            // span several even of 4096 bytes. Zero occurs as well.
            const size_t size = generator() % 4 == 0 ? generator() % 10000 : generator() % 40;
            switch (generator() % 6) {
            case 0:
            case 1: {
                const Bytes data = RandomBytes(size, generator());
                file.Write(data.data(), data.size());
                // Writing in the middle replaces bytes; only the part beyond the end makes the
                // model longer.
                if (model.size() < position + size)
                    model.resize(position + size);
                std::copy(data.begin(), data.end(), model.begin() + position);
                position += size;
                break;
            }
            case 2: {
                Bytes got(size);
                // The position never passes the model's end, as seeks are limited to it and
                // truncation pulls it back, so this subtraction cannot wrap.
                const size_t expected = std::min(size, model.size() - position);
                ASSERT_EQ(file.Read(got.data(), size), expected) << "step " << step;
                ASSERT_TRUE(
                    std::equal(got.begin(), got.begin() + expected, model.begin() + position));
                position += expected;
                break;
            }
            case 3:
            case 4: {
                // Up to 19 beyond the end, to cover seeks that get cut back to it.
                const size_t target = generator() % (model.size() + 20);
                ASSERT_EQ(file.Seek(static_cast<int64_t>(target), CFile::begin),
                          std::min(target, model.size()));
                position = std::min(target, model.size());
                break;
            }
            default: {
                // Only ever shrinks a file that has content. The test for an empty model avoids a
                // remainder by zero.
                const size_t length = model.size() > 0 ? generator() % model.size() : 0;
                file.SetLength(length);
                model.resize(length);
                position = std::min(position, length);
            }
            }
            ASSERT_EQ(file.GetPosition(), position) << "step " << step;
            ASSERT_EQ(file.GetLength(), model.size()) << "step " << step;
        }
        EXPECT_EQ(ReadAll(file), model);
    }
}

} // namespace
