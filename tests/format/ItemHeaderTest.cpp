/*
 * Feeds short byte strings to ReadItemHeader and checks the status, the bytes consumed and, for
 * accepted items, the kind and length. Each table row is one run of the parameterized test.
 * Separate tests cover input that ends inside a header, which throws instead of returning a
 * status, and building and splitting a header word.
 */
#include "format/ItemHeader.h"

#include "common/BigEndianStream.h"
#include "common/BlockMemFile.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using DiffFormat::ItemHeader;

struct HeaderCase {
    const char* name;
    // Rows pass the length explicitly because some contain a zero byte, where a plain C string
    // would end.
    std::string bytes;
    ItemHeader::Status status;
    unsigned kind;   // items only
    size_t length;   // items only
    size_t consumed; // bytes read
};

void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

class ItemHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ItemHeaderTest, ReadsWhatTheFormatAllows) {
    const HeaderCase& c = GetParam();
    CBlockMemFile file(64);
    file.Write(c.bytes.data(), c.bytes.size());
    file.SeekToBegin();
    CBigEndianStream stream(file);

    const ItemHeader header = DiffFormat::ReadItemHeader(stream);

    EXPECT_EQ(header.status, c.status);
    // Holds for damaged headers too: a bad kind is refused after one byte, a wrong end mark only
    // after all five.
    EXPECT_EQ(file.GetPosition(), c.consumed);
    if (c.status == ItemHeader::item) {
        EXPECT_EQ(unsigned{header.kind}, c.kind);
        EXPECT_EQ(header.length, c.length);
    }
}

// The top four bits are the kind, and the length reaches into the first byte: 0x71 0x11 is kind 7
// with length 0x111 = 273. For kind 5, length 17 is refused and 18 accepted. In 0x3C 0x0A, bits 10
// and 11 are set but ignored.
INSTANTIATE_TEST_SUITE_P(
    Records, ItemHeaderTest,
    ::testing::Values(
        HeaderCase{"DeletedFolderOfThreeBytes", std::string("\x10\x03", 2), ItemHeader::item, 1, 3,
                   2},
        HeaderCase{"LongestRecord", std::string("\x71\x11", 2), ItemHeader::item, 7, 273, 2},
        HeaderCase{"OneByteOverTheLimit", std::string("\x71\x12", 2), ItemHeader::damaged, 0, 0, 2},
        HeaderCase{"ChangedFileWithoutPath", std::string("\x50\x11", 2), ItemHeader::damaged, 0, 0,
                   2},
        HeaderCase{"ChangedFileWithOneBytePath", std::string("\x50\x12", 2), ItemHeader::item, 5,
                   18, 2},
        HeaderCase{"EmptyPath", std::string("\x10\x00", 2), ItemHeader::damaged, 0, 0, 2},
        HeaderCase{"ReservedBitsIgnored", std::string("\x3C\x0A", 2), ItemHeader::item, 3, 10, 2},
        HeaderCase{"KindZero", std::string("\x00\x05", 2), ItemHeader::damaged, 0, 0, 1},
        HeaderCase{"KindNine", std::string("\x90\x05", 2), ItemHeader::damaged, 0, 0, 1},
        HeaderCase{"EndMark", std::string("\x80\xF7\xB8\x25\x6B", 5), ItemHeader::end, 0, 0, 5},
        HeaderCase{"EndMarkWithWrongValue", std::string("\x80\xF7\xB8\x25\x6A", 5),
                   ItemHeader::damaged, 0, 0, 5}));

TEST(ItemHeaderEnd, RunningOutOfDataThrows) {
    CBlockMemFile file(64);
    file.Write("\x40", 1);
    file.SeekToBegin();
    CBigEndianStream stream(file);
    EXPECT_THROW(DiffFormat::ReadItemHeader(stream), CFileException);
}

TEST(ItemHeaderWord, MakeAndReadAgree) {
    for (unsigned kind = DiffFormat::kFirstItemKind; kind <= DiffFormat::kLastItemKind; ++kind) {
        const auto itemKind = static_cast<DiffFormat::ItemKind>(kind);
        // 273 sets bit 8, which shares the first byte with the kind: kind 4 gives 0x4111, and
        // KindOfFirstByte must still get 4 from 0x41.
        const uint16_t word = DiffFormat::MakeHeaderWord(itemKind, 273);
        EXPECT_EQ(DiffFormat::KindOfFirstByte(static_cast<uint8_t>(word >> 8)), kind);
        EXPECT_EQ(DiffFormat::LengthOfHeaderWord(word), 273u);
    }
    // The example record of an added file with a 7-byte path.
    EXPECT_EQ(DiffFormat::MakeHeaderWord(DiffFormat::kAddedFile, 20), 0x4014);
}

} // namespace
