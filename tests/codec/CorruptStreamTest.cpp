// Corrupt and truncated containers are refused as invalid files.

#include "CodecTestSupport.h"
#include "codec/BitStream.h"
#include "common/BlockMemFile.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>
#include <string>

namespace {

struct Field {
    unsigned value;
    unsigned bits;
};

void PutWord(Bytes& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// A compressed container of `n` bytes whose bit stream holds `fields`.
Bytes Container(uint32_t n, std::initializer_list<Field> fields) {
    CBlockMemFile stream(4096);
    {
        CBitStream bits(stream, false, 0);
        for (const Field& field : fields)
            bits.WriteBits(field.value, field.bits);
        bits.Finish();
    }
    Bytes container;
    PutWord(container, n);
    PutWord(container, static_cast<uint32_t>(stream.GetLength()));
    const size_t start = container.size();
    container.resize(start + stream.GetLength());
    stream.SeekToBegin();
    stream.Read(container.data() + start, container.size() - start);
    return container;
}

void ExpectInvalid(const Bytes& container) {
    try {
        Expand(container);
        ADD_FAILURE() << "accepted";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::invalidFile);
    }
}

constexpr Field kOneSymbol{1, 16};
constexpr Field kSmallSingle0{0, 5}; // code-length code: count 0 ...
constexpr Field kSmallValue0{0, 5};  // ... and value 0

struct CorruptCase {
    const char* name;
    Bytes container;
};

void PrintTo(const CorruptCase& c, std::ostream* os) {
    *os << c.name;
}

class CorruptStream : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptStream, IsRefusedAsInvalidFile) {
    ExpectInvalid(GetParam().container);
}

// Five literals, then a match from slot 3 of the distance codes: extra bit 0
// copies from five bytes back (the first byte), 1 from six (before the start).
Bytes FiveLiteralsThenMatch(uint32_t extraBit) {
    return Container(8, {{5, 16},
                         kSmallSingle0,
                         kSmallValue0,
                         {0, 9},
                         {'a', 9},
                         {0, 4},
                         {0, 4},
                         kOneSymbol,
                         kSmallSingle0,
                         kSmallValue0,
                         {0, 9},
                         {256, 9},
                         {0, 4},
                         {3, 4},
                         {extraBit, 2}});
}

INSTANTIATE_TEST_SUITE_P(
    Headers, CorruptStream,
    ::testing::Values(
        CorruptCase{"EmptyBlock", Container(1, {{0, 16}})},
        CorruptCase{"CodeLengthCountAbove19", Container(1, {kOneSymbol, {20, 5}})},
        CorruptCase{"CodeLengthValueOutside", Container(1, {kOneSymbol, {0, 5}, {19, 5}})},
        CorruptCase{"SmallLengthAbove16", Container(1, {kOneSymbol, {1, 5}, {(1u << 14) - 2, 14}})},
        CorruptCase{"CodeLengthCodeIncomplete", Container(1, {kOneSymbol, {1, 5}, {1, 3}})},
        CorruptCase{"CodeLengthCodeOverfull",
                    Container(1, {kOneSymbol, {3, 5}, {1, 3}, {1, 3}, {1, 3}, {0, 2}})},
        CorruptCase{"LiteralCountAbove510",
                    Container(1, {kOneSymbol, kSmallSingle0, kSmallValue0, {511, 9}})},
        CorruptCase{"LiteralValueOutside",
                    Container(1, {kOneSymbol, kSmallSingle0, kSmallValue0, {0, 9}, {510, 9}})},
        // Every code-length symbol is 3 (length 1): one symbol of length 1.
        CorruptCase{"LiteralCodeIncomplete", Container(1, {kOneSymbol, {0, 5}, {3, 5}, {1, 9}})},
        // Every code-length symbol is 2 (a long zero run): 511 zeros.
        CorruptCase{"ZeroRunPastTheAlphabet",
                    Container(1, {kOneSymbol, {0, 5}, {2, 5}, {5, 9}, {491, 9}})},
        CorruptCase{
            "DistanceCountAbove14",
            Container(1, {kOneSymbol, kSmallSingle0, kSmallValue0, {0, 9}, {'a', 9}, {15, 4}})},
        CorruptCase{
            "DistanceValueOutside",
            Container(
                1, {kOneSymbol, kSmallSingle0, kSmallValue0, {0, 9}, {'a', 9}, {0, 4}, {14, 4}})},
        // The first symbol is a match: there is no output to copy from.
        CorruptCase{
            "MatchAtTheStart",
            Container(3,
                      {kOneSymbol, kSmallSingle0, kSmallValue0, {0, 9}, {256, 9}, {0, 4}, {0, 4}})},
        CorruptCase{"MatchOneBeforeTheStart", FiveLiteralsThenMatch(1)}));

TEST(CorruptStreamBoundary, MatchReachingTheFirstByteIsValid) {
    // As MatchOneBeforeTheStart, but from five bytes back (value 4).
    const Bytes container = FiveLiteralsThenMatch(0);
    EXPECT_EQ(Expand(container), Repeat('a', 8));
}

TEST(TruncatedContainer, IsRefusedAsInvalidFile) {
    const Bytes compressed = Compress(Text(5000, 1));
    const Bytes stored = Compress(RandomBytes(100, 2));
    ASSERT_EQ(compressed[3] & 0x80, 0);
    ASSERT_EQ(stored[3] & 0x80, 0x80);

    const Bytes cases[] = {
        Bytes(compressed.begin(), compressed.begin() + 3), // length word cut
        Bytes(compressed.begin(), compressed.begin() + 6), // compressed length cut
        Bytes(compressed.begin(), compressed.end() - 1),   // last stream byte missing
        Bytes(compressed.begin(), compressed.begin() + 8), // no stream at all
        Bytes(stored.begin(), stored.end() - 1),           // last stored byte missing
    };
    for (const Bytes& container : cases) {
        SCOPED_TRACE(container.size());
        ExpectInvalid(container);
    }
}

TEST(TruncatedContainer, ZeroBitsPastTheStreamStillDecodeExactly) {
    // The example stream ends on a full byte; the decoder looks further ahead
    // and must see zeros there, not the bytes that follow the container.
    Bytes container = Compress(Repeat('x', 300));
    ASSERT_EQ(container.size(), 20u);
    container.insert(container.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(Expand(container), Repeat('x', 300));
}

} // namespace
