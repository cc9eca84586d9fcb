/*
 * Checks a file that collects small writes and reads in one buffer and passes large ones on to the
 * file below. Most tests put it over a recording file, whose list of calls shows when the buffer
 * was written, filled or bypassed; others use real files in a temporary folder for opening,
 * truncating and gaps. Written bytes may still be pending in the buffer, so content is compared
 * only after Flush, Close or destruction, while position and length must count the pending bytes
 * at once. A random run against a plain vector covers the mixtures.
 */
#include "common/BufferedFile.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

using namespace testfiles;
using Call = RecordingFile::Call;

// A buffered file over a recording file, so that every call that passes the
// buffer can be checked.
struct Recorded {
    Recorded(int mode, uint32_t bufferSize, Bytes initial = {}) : content(std::move(initial)) {
        auto recording = std::make_unique<RecordingFile>(&content);
        // Taken before the ownership moves into the buffered file; the pointer may be used only
        // while that file exists.
        under = recording.get();
        file = std::make_unique<CBufferedFile>(std::move(recording), mode, bufferSize);
    }
    // Declared before the file, so it is destroyed after it: the buffered file may still write
    // pending bytes into it from its destructor.
    Bytes content;
    RecordingFile* under;
    std::unique_ptr<CBufferedFile> file;
};

TEST(BufferedFileTest, LargeWritesFillTheBufferThenGoStraightThrough) {
    // The buffer holds 64 bytes. It is topped up first, written as soon as it is full, and what
    // remains goes out directly if it would fill the buffer again. For 10 + 1024, 54 bytes
    // complete the first write and the other 970 follow in one call. For 10 + 53 the buffer holds
    // 63 bytes and nothing is written yet.
    const struct {
        size_t before; // bytes written first
        size_t count;  // then one write of this size
        std::vector<Call> calls;
    } cases[] = {
        {0, 1024, {{'w', 0, 64}, {'w', 64, 960}}},
        {10, 1024, {{'w', 0, 64}, {'w', 64, 970}}},
        {10, 54, {{'w', 0, 64}}},
        {10, 53, {}},
        {10, 117, {{'w', 0, 64}}}, // the 63 left over stay buffered
        {10, 118, {{'w', 0, 64}, {'w', 64, 64}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << "+" << c.count);
        Recorded r(CBufferedFile::modeReadWrite, 64);
        const Bytes data = RandomBytes(c.before + c.count, 7);
        r.file->Write(data.data(), c.before);
        r.file->Write(data.data() + c.before, c.count);
        // Compared before Close, which would add a write for the bytes still buffered.
        EXPECT_EQ(r.under->calls, c.calls);
        EXPECT_EQ(r.file->GetPosition(), c.before + c.count);
        r.file->Close();
        EXPECT_EQ(r.content, data);
    }
}

TEST(BufferedFileTest, PatchingAValueInsideTheBufferWritesItOnce) {
    Recorded r(CBufferedFile::modeReadWrite, 64);
    const uint8_t first[4] = {1, 2, 3, 4};
    const uint8_t final[4] = {9, 8, 7, 6};
    r.file->Write("head", 4);
    r.file->Write(first, 4);
    r.file->Write("tail", 4);
    EXPECT_EQ(r.file->Seek(4, CFile::begin), 4u);
    r.file->Write(final, 4);
    // The end is that of the buffered data, 12, although the file below is still empty.
    EXPECT_EQ(r.file->Seek(0, CFile::end), 12u);
    EXPECT_TRUE(r.under->calls.empty());
    r.file->Flush();
    // The replaced bytes never reached the file below: all twelve go out together with the final
    // values in place.
    EXPECT_EQ(r.under->calls, (std::vector<Call>{{'w', 0, 12}}));
    EXPECT_EQ(r.content, (Bytes{'h', 'e', 'a', 'd', 9, 8, 7, 6, 't', 'a', 'i', 'l'}));
}

// A flush asked for from outside must not move the position, or the next
// write would land at the end of the buffered range.
TEST(BufferedFileTest, FlushKeepsThePosition) {
    Recorded r(CBufferedFile::modeReadWrite, 64);
    r.file->Write("0123456789", 10);
    r.file->Seek(4, CFile::begin);
    r.file->Flush();
    EXPECT_EQ(r.file->GetPosition(), 4u);
    // Replaces the digits 4 and 5, which the flush has already written. With the position moved to
    // 10 they would be appended instead.
    r.file->Write("XY", 2);
    r.file->Close();
    EXPECT_EQ(r.content, (Bytes{'0', '1', '2', '3', 'X', 'Y', '6', '7', '8', '9'}));
}

TEST(BufferedFileTest, SeekInsideTheBufferedRangeTouchesNothing) {
    Recorded r(CBufferedFile::modeReadWrite, 64);
    r.file->Write("0123456789", 10);
    r.file->Seek(10, CFile::begin); // the end of the buffered range
    r.file->Seek(0, CFile::begin);
    // Counted from the buffered end at 10, which gives position 7 without asking the file below.
    r.file->Seek(-3, CFile::end);
    EXPECT_EQ(r.file->GetPosition(), 7u);
    EXPECT_TRUE(r.under->calls.empty());
    // One byte past the buffered range: flush, then reposition.
    EXPECT_EQ(r.file->Seek(11, CFile::begin), 11u);
    // The pending bytes must be written before the position below moves, or they would land at the
    // new place. Each call is listed as kind, offset and size.
    EXPECT_EQ(r.under->calls, (std::vector<Call>{{'w', 0, 10}, {'s', 11, 0}}));
}

TEST(BufferedFileTest, LengthQueryReportsTheBufferedEnd) {
    Recorded r(CBufferedFile::modeReadWrite, 64, Bytes(100, 1));
    r.file->Seek(0, CFile::end);
    r.file->Write("abcde", 5);
    // The five new bytes are still in the buffer, so the file below keeps its old size while the
    // length reported above already includes them.
    EXPECT_EQ(r.content.size(), 100u);
    EXPECT_EQ(r.file->GetFileLength(), 105u);
    EXPECT_EQ(r.file->GetLength(), 105u); // through seeks
    // Asking for the length by way of seeks has to put the position back.
    EXPECT_EQ(r.file->GetPosition(), 105u);
}

TEST(BufferedFileTest, ReadsSmallPiecesThroughTheBufferAndLargeOnesDirectly) {
    const Bytes data = RandomBytes(5000, 8);
    Recorded r(CBufferedFile::modeRead, 1024, data);
    uint8_t small[10];
    // Ten bytes are asked for, but the whole buffer of 1024 is filled from the file.
    ASSERT_EQ(r.file->Read(small, 10), 10u);
    EXPECT_EQ(Bytes(small, small + 10), Bytes(data.begin(), data.begin() + 10));
    Bytes large(3000);
    ASSERT_EQ(r.file->Read(large.data(), large.size()), 3000u);
    EXPECT_EQ(large, Bytes(data.begin() + 10, data.begin() + 3010));
    // 1014 bytes came from the buffer, the other 1986 in one direct read.
    EXPECT_EQ(r.under->calls, (std::vector<Call>{{'r', 0, 1024}, {'r', 1024, 1986}}));
    Bytes rest(5000);
    // 10 + 3000 bytes have been read, so 5000 - 3010 = 1990 are left; a read that meets the end
    // returns what there is.
    EXPECT_EQ(r.file->Read(rest.data(), rest.size()), 1990u);
    EXPECT_EQ(r.file->GetPosition(), 5000u);
    // At the end a read returns 0, with no exception and no change of position.
    EXPECT_EQ(r.file->Read(rest.data(), 1), 0u);
    EXPECT_EQ(r.file->GetPosition(), 5000u);
}

TEST(BufferedFileTest, DestructionWritesPendingBytesOfWritableModesOnly) {
    for (int mode :
         {CBufferedFile::modeWrite, CBufferedFile::modeRead, CBufferedFile::modeReadWrite}) {
        SCOPED_TRACE(mode);
        Bytes content;
        {
            auto recording = std::make_unique<RecordingFile>(&content);
            CBufferedFile file(std::move(recording), mode, 64);
            // Accepted by the buffer even in the reading mode. Seven bytes do not fill it, so
            // nothing goes out before the destructor runs at the end of this block.
            file.Write("pending", 7);
        }
        // In the reading mode the pending bytes are dropped, and the content stays empty.
        EXPECT_EQ(content.size(), mode == CBufferedFile::modeRead ? 0u : 7u);
    }
}

TEST(BufferedFileTest, CloseReportsAFailingFlushAndTheDestructorSwallowsIt) {
    Recorded r(CBufferedFile::modeWrite, 64);
    r.under->failWrites = true;
    // Three bytes fit into the buffer, so this succeeds although the file below refuses writes.
    // The failure can only show in Close.
    r.file->Write("abc", 3);
    try {
        r.file->Close();
        FAIL() << "Close did not report the failed write";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, CFileException::diskFull);
    }
    // The failed Close left the bytes pending. An exception escaping from a destructor would end
    // the program.
    r.file.reset(); // flushes again, fails again, must not throw
}

TEST(BufferedFileTest, OpeningFailuresCarryCauseAndName) {
    TempFolder folder;
    // A missing file and a missing parent folder give the same cause, while opening a folder as a
    // file counts as denied access.
    const struct {
        std::string path;
        int mode;
        CFileException::Cause cause;
    } cases[] = {
        {folder / "missing", CBufferedFile::modeRead, CFileException::fileNotFound},
        {folder / "no/such/folder", CBufferedFile::modeWrite, CFileException::fileNotFound},
        {folder.Path().string(), CBufferedFile::modeRead, CFileException::accessDenied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            CBufferedFile file(c.path, c.mode, 1024);
            ADD_FAILURE() << "opened";
        } catch (const CFileException& error) {
            EXPECT_EQ(error.m_cause, c.cause);
            EXPECT_EQ(error.m_strFileName, c.path);
            // These errors come from the system and carry its code, which is positive.
            EXPECT_GT(error.m_lOsError, 0);
        }
    }
}

TEST(BufferedFileTest, WritingModesTruncate) {
    TempFolder folder;
    for (int mode : {CBufferedFile::modeWrite, CBufferedFile::modeReadWrite}) {
        // The old content is longer than the new, so any of it that survived would show behind the
        // two bytes.
        WriteWholeFile(folder / "f", Bytes(100, 7));
        {
            CBufferedFile file(folder / "f", mode, 64);
            file.Write("xy", 2);
        }
        EXPECT_EQ(ReadWholeFile(folder / "f"), (Bytes{'x', 'y'}));
    }
}

TEST(BufferedFileTest, WritingPastTheEndLeavesAZeroGap) {
    TempFolder folder;
    {
        CBufferedFile file(folder / "f", CBufferedFile::modeReadWrite, 64);
        file.Write("ab", 2);
        // Nothing is cut back to the end here: the position may lie beyond it, and the file grows
        // only with the next write.
        EXPECT_EQ(file.Seek(100, CFile::begin), 100u);
        file.Write("cd", 2);
    }
    // Positions 2 to 99 were never written and must read as zeros; the two last bytes bring the
    // length to 102.
    Bytes expected(102, 0);
    expected[0] = 'a';
    expected[1] = 'b';
    expected[100] = 'c';
    expected[101] = 'd';
    EXPECT_EQ(ReadWholeFile(folder / "f"), expected);
}

// Random reads, writes, seeks and flushes on a real disk file, checked
// against a plain byte vector, for buffer sizes from 1 byte up.
TEST(BufferedFileTest, RandomOperationsMatchAPlainModel) {
    TempFolder folder;
    for (uint32_t bufferSize : {1u, 7u, 64u, 1024u}) {
        SCOPED_TRACE(bufferSize);
        std::mt19937 generator(bufferSize);
        Bytes model;
        size_t position = 0;
        {
            // Every buffer size uses the same path. Opening in this mode truncates the file, so it
            // starts as empty as the model.
            CBufferedFile file(folder / "f", CBufferedFile::modeReadWrite, bufferSize);
            for (int step = 0; step < 3000; ++step) {
                // One size in three may reach 2999, more than the largest buffer, so that
                // transfers bypass it; the others stay below 20 and collect in it.
                const size_t size = generator() % 3 == 0 ? generator() % 3000 : generator() % 20;
                switch (generator() % 5) {
                case 0:
                case 1: {
                    const Bytes data = RandomBytes(size, generator());
                    file.Write(data.data(), data.size());
                    // Only the part of a write that goes beyond the end makes the model longer;
                    // the rest replaces bytes in place.
                    if (model.size() < position + size)
                        model.resize(position + size);
                    std::copy(data.begin(), data.end(), model.begin() + position);
                    position += size;
                    break;
                }
                case 2: {
                    Bytes got(size);
                    const size_t expected =
                        std::min(size, model.size() > position ? model.size() - position : 0);
                    ASSERT_EQ(file.Read(got.data(), size), expected) << "step " << step;
                    ASSERT_TRUE(
                        std::equal(got.begin(), got.begin() + expected, model.begin() + position));
                    position += expected;
                    break;
                }
                case 3: {
                    // Any position from the start up to and including the end. The added 1 also
                    // keeps the remainder defined for an empty model.
                    const auto target = static_cast<int64_t>(generator() % (model.size() + 1));
                    // Relies on the three seek origins having the values 0, 1 and 2.
                    const auto from = static_cast<CFile::SeekPosition>(generator() % 3);
                    const int64_t base = from == CFile::begin ? 0
                                         : from == CFile::current
                                             ? static_cast<int64_t>(position)
                                             : static_cast<int64_t>(model.size());
                    // The same target is expressed relative to the chosen origin, so offsets from
                    // the end are zero or negative and those from the current position take either
                    // sign.
                    ASSERT_EQ(file.Seek(target - base, from), static_cast<uint64_t>(target));
                    position = static_cast<size_t>(target);
                    break;
                }
                default:
                    // May come at any moment, with pending writes, with data read ahead or with an
                    // empty buffer, and must leave the position alone.
                    file.Flush();
                    ASSERT_EQ(file.GetPosition(), position);
                }
                ASSERT_EQ(file.GetPosition(), position);
                // Checked after every step, so the length has to include bytes that are still
                // waiting in the buffer.
                ASSERT_EQ(file.GetFileLength(), model.size());
            }
        }
        // Read only after the block above has destroyed the file and so written its last pending
        // bytes to disk.
        EXPECT_EQ(ReadWholeFile(folder / "f"), model);
    }
}

} // namespace
