/*
 * Checks that numbers pass through the stream with their most significant byte first, in sizes
 * from one to eight bytes. An in-memory file lies below the stream, so the tests can look at the
 * written bytes, or lay out bytes and read them back as numbers; a recording file shows the
 * separate Write calls. Stream and file share one position, which is why raw writes and seeks on
 * the file can be mixed with calls on the stream. The last tests cover input that ends too early
 * and sizes that are refused.
 */
#include "common/BigEndianStream.h"

#include "TestFiles.h"
#include "common/BlockMemFile.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace testfiles;

// Runs `put` on a stream over an empty file and returns the bytes that arrived. They are read from
// the file itself, so a mistake shared by the put and get methods cannot hide here.
Bytes Written(const std::function<void(CBigEndianStream&)>& put) {
    CBlockMemFile file;
    CBigEndianStream stream(file);
    put(stream);
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    file.Seek(0, CFile::begin);
    file.Read(bytes.data(), bytes.size());
    return bytes;
}

TEST(BigEndianStreamTest, PutsWriteTheLowBytesMostSignificantFirst) {
    // Several values are wider than their field, to show that the excess high bits are dropped
    // without an error: 0x12345 put as a word leaves 23 45.
    const struct {
        std::function<void(CBigEndianStream&)> put;
        Bytes bytes;
    } cases[] = {
        {[](CBigEndianStream& s) { s.PutByte(0x1FF); }, {0xFF}},
        {[](CBigEndianStream& s) { s.PutWord(0x12345); }, {0x23, 0x45}},
        {[](CBigEndianStream& s) { s.PutTriple(0x1234567); }, {0x23, 0x45, 0x67}},
        {[](CBigEndianStream& s) { s.PutDword(1000); }, {0x00, 0x00, 0x03, 0xE8}},
        {[](CBigEndianStream& s) { s.PutDword(0xFEDCBA98); }, {0xFE, 0xDC, 0xBA, 0x98}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Written(c.put), c.bytes);
}

// Each value goes out in one Write call of its own size.
TEST(BigEndianStreamTest, EachPutIsOneWrite) {
    Bytes content;
    RecordingFile file(&content);
    CBigEndianStream stream(file);
    stream.PutByte(1);
    stream.PutWord(2);
    stream.PutTriple(3);
    stream.PutDword(4);
    using Call = RecordingFile::Call;
    // Each call is listed as kind, offset and size; the offsets 0, 1, 3 and 6 are the sums of the
    // sizes before them.
    EXPECT_EQ(file.calls, (std::vector<Call>{{'w', 0, 1}, {'w', 1, 2}, {'w', 3, 3}, {'w', 6, 4}}));
}

// A stream positioned at the start of the given bytes. The file stays reachable, so that a test
// can move the position or check it after a read.
struct Reader {
    explicit Reader(const Bytes& bytes) : stream(file) {
        file.Write(bytes.data(), bytes.size());
        file.Seek(0, CFile::begin);
    }
    CBlockMemFile file;
    CBigEndianStream stream;
};

TEST(BigEndianStreamTest, GetsReadMostSignificantFirst) {
    // The first byte has its top bit set, so a sign extension on the way to 64 bits would show.
    // The ninth byte is one more than the longest read takes.
    const Bytes bytes = {0x81, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    const struct {
        std::function<uint64_t(CBigEndianStream&)> get;
        uint64_t value;
    } cases[] = {
        {[](CBigEndianStream& s) { return s.GetByte(); }, 0x81},
        {[](CBigEndianStream& s) { return s.GetWord(); }, 0x8102},
        {[](CBigEndianStream& s) { return s.GetTriple(); }, 0x810203},
        {[](CBigEndianStream& s) { return s.GetDword(); }, 0x81020304},
        {[](CBigEndianStream& s) { return s.GetQword(); }, 0x8102030405060708},
        {[](CBigEndianStream& s) { return s.GetNumber(1); }, 0x81},
        {[](CBigEndianStream& s) { return s.GetNumber(3); }, 0x810203},
        {[](CBigEndianStream& s) { return s.GetNumber(5); }, 0x8102030405},
        {[](CBigEndianStream& s) { return s.GetNumber(8); }, 0x8102030405060708},
    };
    for (const auto& c : cases) {
        // A fresh reader for every case, since each get moves the position.
        Reader reader(bytes);
        EXPECT_EQ(c.get(reader.stream), c.value);
    }
    // The high half is 1 and the low half 2, so swapped halves or a shift done in 32 bits would
    // give another value.
    Reader reader({0, 0, 0, 1, 0, 0, 0, 2});
    EXPECT_EQ(reader.stream.GetQword(), (uint64_t{1} << 32) + 2);
}

TEST(BigEndianStreamTest, RoundTripsMixedWithRawBytes) {
    CBlockMemFile file;
    CBigEndianStream stream(file);
    stream.PutDword(0xDEADBEEF);
    // Goes past the stream straight to the file and must land right behind the four bytes just
    // put, so the stream may not hold anything back.
    file.Write("name", 4);
    stream.PutTriple(0xABCDEF);
    file.Seek(0, CFile::begin);
    EXPECT_EQ(stream.GetDword(), 0xDEADBEEFu);
    char name[4];
    stream.GetBytes(name, 4);
    EXPECT_EQ(std::string(name, 4), "name");
    EXPECT_EQ(stream.GetTriple(), 0xABCDEFu);
}

TEST(BigEndianStreamTest, ShortReadThrowsEndOfFileAfterConsumingTheRest) {
    const std::vector<std::function<void(CBigEndianStream&)>> reads = {
        [](CBigEndianStream& s) { s.GetDword(); },
        [](CBigEndianStream& s) { s.GetQword(); },
        [](CBigEndianStream& s) { s.GetNumber(6); },
        [](CBigEndianStream& s) {
            uint8_t buffer[4];
            s.GetBytes(buffer, 4);
        },
    };
    for (size_t i = 0; i < reads.size(); ++i) {
        SCOPED_TRACE(i);
        Reader reader({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        // Leaves three of the twelve bytes, fewer than any of the reads above needs.
        reader.file.Seek(-3, CFile::end);
        try {
            reads[i](reader.stream);
            ADD_FAILURE() << "no exception";
        } catch (const CFileException& error) {
            EXPECT_EQ(error.m_cause, CFileException::endOfFile);
            EXPECT_EQ(error.m_lOsError, -1);
        }
        // The three remaining bytes were consumed although the read failed: the position is at the
        // end, not back at 9.
        EXPECT_EQ(reader.file.GetPosition(), 12u);
    }
}

TEST(BigEndianStreamTest, EmptyGetBytesAndBadNumberSizes) {
    Reader reader({});
    // Zero bytes can be asked for even at the end of the file and with a null buffer.
    EXPECT_NO_THROW(reader.stream.GetBytes(nullptr, 0));
    // Only sizes from 1 to 8 are accepted. A bad size is a mistake of the caller and gets another
    // exception type than the end of the file does below.
    EXPECT_THROW(reader.stream.GetNumber(0), std::invalid_argument);
    EXPECT_THROW(reader.stream.GetNumber(9), std::invalid_argument);
    EXPECT_THROW(reader.stream.GetByte(), CFileException);
}

} // namespace
