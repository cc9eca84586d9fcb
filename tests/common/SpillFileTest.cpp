#include "common/SpillFile.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

using namespace testfiles;

Bytes ReadAll(CFile& file) {
    file.SeekToBegin();
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    EXPECT_EQ(file.Read(bytes.data(), bytes.size()), bytes.size());
    return bytes;
}

// Writes `data` in pieces of `piece` bytes.
void WriteInPieces(CFile& file, const Bytes& data, size_t piece) {
    for (size_t at = 0; at < data.size(); at += piece)
        file.Write(data.data() + at, std::min(piece, data.size() - at));
}

TEST(SpillFileTest, ContentReadsBackWholeOnEitherSideOfTheBudget) {
    const struct {
        size_t length;
        uint64_t budget;
        size_t piece;
        bool spilled;
    } cases[] = {
        {1000, 1000, 100, false}, // exactly the budget stays in memory
        {1001, 1000, 100, true},  // one byte more goes to the scratch, all of it
        {1000, 0, 1000, true},         {0, 0, 1, false}, // nothing written, nothing opened
        {200000, 65536, 7, true},                        // pieces across the memory's blocks
        {200000, 150000, 65536, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "length " << c.length << ", budget " << c.budget << ", piece " << c.piece);
        Bytes scratchContent;
        int opened = 0;
        CSpillFile file(c.budget, [&] {
            ++opened;
            return std::make_unique<RecordingFile>(&scratchContent);
        });
        const Bytes data = RandomBytes(c.length, 11);
        WriteInPieces(file, data, c.piece);
        EXPECT_EQ(file.IsSpilled(), c.spilled);
        EXPECT_EQ(opened, c.spilled ? 1 : 0);
        EXPECT_EQ(file.GetPosition(), c.length);
        EXPECT_EQ(ReadAll(file), data);
        if (c.spilled) {
            EXPECT_EQ(scratchContent, data);
        }
    }
}

TEST(SpillFileTest, SeeksAndShortReadsBehaveTheSameAfterSpilling) {
    Bytes scratchContent;
    CSpillFile file(16, [&] { return std::make_unique<RecordingFile>(&scratchContent); });
    const Bytes data = RandomBytes(40, 3);
    file.Write(data.data(), data.size());
    ASSERT_TRUE(file.IsSpilled());
    EXPECT_EQ(file.Seek(-5, CFile::end), 35u);
    uint8_t tail[10] = {};
    EXPECT_EQ(file.Read(tail, sizeof tail), 5u);
    EXPECT_TRUE(std::equal(tail, tail + 5, data.begin() + 35));
}

// A told length decides where the content goes before anything is written:
// the scratch at once beyond the budget, else memory (one piece for a large
// content). Whatever the place, the content reads back whole, seeks in memory
// land as on the blocks, and a write past the told length fails instead of running
// over the memory.
TEST(SpillFileTest, AToldLengthPlacesTheContentAndBoundsTheWrites) {
    constexpr size_t kLarge = size_t(5) << 20;
    const struct {
        size_t length;
        uint64_t budget;
        bool bounded; // one byte more than told fails
        bool spilled;
    } cases[] = {
        {kLarge, UINT64_MAX, true, false}, // one piece of memory
        {kLarge, kLarge - 1, false, true}, // beyond the budget: the scratch at once
        {1000, UINT64_MAX, false, false},  // small: the blocks, as if nothing was told
        {0, UINT64_MAX, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << ", budget " << c.budget);
        Bytes scratchContent;
        CSpillFile file(c.budget, [&] { return std::make_unique<RecordingFile>(&scratchContent); });
        file.Expect(c.length);
        EXPECT_EQ(file.IsSpilled(), c.spilled);
        const Bytes data = RandomBytes(c.length, 7);
        WriteInPieces(file, data, 100000);
        EXPECT_EQ(ReadAll(file), data);
        if (!c.spilled) {
            EXPECT_EQ(file.Seek(10, CFile::end), c.length);
        }
        if (c.bounded) {
            EXPECT_THROW(file.Write(data.data(), 1), CFileException);
            EXPECT_EQ(file.GetLength(), c.length);
        }
    }
}

// A scratch that cannot take the content (a full disk) fails the write; the
// failure keeps its cause.
TEST(SpillFileTest, AScratchThatCannotBeOpenedOrWrittenFailsTheWrite) {
    class FullDisk : public RecordingFile {
    public:
        using RecordingFile::RecordingFile;
        void Write(const void*, size_t) override {
            throw CFileException(CFileException::diskFull, 28);
        }
    };
    Bytes unused;
    const CSpillFile::ScratchOpener openers[] = {
        [&]() -> std::unique_ptr<CFile> { return std::make_unique<FullDisk>(&unused); },
        []() -> std::unique_ptr<CFile> { throw CFileException(CFileException::accessDenied, 13); },
    };
    for (const auto& opener : openers) {
        CSpillFile file(8, opener);
        const Bytes data = RandomBytes(8, 5);
        file.Write(data.data(), data.size());
        try {
            file.Write(data.data(), 1);
            ADD_FAILURE() << "the write past the budget succeeded";
        } catch (const CFileException& e) {
            EXPECT_NE(e.m_cause, CFileException::none);
        }
    }
}

} // namespace
