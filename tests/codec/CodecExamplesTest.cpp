// Byte-exact containers and progress sequences that the format fixes.

#include "CodecTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

using ::testing::ElementsAreArray;

namespace {

Bytes FromString(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

struct ExactCase {
    const char* name;
    Bytes input;
    Bytes container;
};

// GoogleTest finds this overload by argument lookup and prints the case name. Without it, a
// failure would dump the raw structure.
void PrintTo(const ExactCase& c, std::ostream* os) {
    *os << c.name;
}

class ExactContainer : public ::testing::TestWithParam<ExactCase> {};

// Each direction is checked against the literal bytes on its own, so an error that the compressor
// and the decompressor share cannot cancel out, as it could in a round trip.
TEST_P(ExactContainer, CompressesToTheseBytesAndBack) {
    const ExactCase& c = GetParam();
    EXPECT_THAT(Compress(c.input), ElementsAreArray(c.container));
    EXPECT_THAT(Expand(c.container), ElementsAreArray(c.input));
}

// The first word is the little-endian input size, with its top bit set when the bytes are stored
// as they are: 01 00 00 80 is one stored byte. In RunOf300, 2C 01 00 00 is 300 with that bit
// clear, and 0C 00 00 00 counts the 12 stream bytes after it. The stream opens with 00 03, its
// three symbols: 1 + 256 + 43 = 300.
INSTANTIATE_TEST_SUITE_P(
    Examples, ExactContainer,
    ::testing::Values(
        ExactCase{"Empty", {}, {0x00, 0x00, 0x00, 0x80}},
        ExactCase{"OneByte", {0x5A}, {0x01, 0x00, 0x00, 0x80, 0x5A}},
        ExactCase{"TwoBytes", {0x00, 0xFF}, {0x02, 0x00, 0x00, 0x80, 0x00, 0xFF}},
        ExactCase{"Abc", FromString("abc"), {0x03, 0x00, 0x00, 0x80, 0x61, 0x62, 0x63}},
        // A literal, then matches of 256 and 43 at distance 1, in one block.
        ExactCase{"RunOf300", Repeat('x', 300), {0x2C, 0x01, 0x00, 0x00, 0x0C, 0x00, 0x00,
                                                 0x00, 0x00, 0x03, 0x28, 0x04, 0x4B, 0xFC,
                                                 0x32, 0x64, 0xDC, 0x60, 0x60, 0x16}}));

TEST(CompressProgress, ReportsBeforeEachWindowMoveAndAtTheEnd) {
    struct Case {
        Bytes input;
        ProgressLog expected;
    };
    // The second number is 8448 = 8192 + 256 at first, then grows by 8192 to 16640. Empty input
    // still gives both the opening and the closing report.
    const Case cases[] = {
        {{}, {{0, 0}, {0, 0}}},
        {Text(20000, 1), {{20000, 0}, {20000, 8448}, {20000, 16640}, {20000, 20000}}},
        {RandomBytes(20000, 2), {{20000, 0}, {20000, 8448}, {20000, 16640}, {20000, 20000}}},
    };
    for (const Case& c : cases) {
        ProgressRecorder progress;
        Compress(c.input, &progress);
        EXPECT_EQ(progress.log, c.expected) << "input of " << c.input.size() << " bytes";
    }
}

TEST(ExpandProgress, ReportsAfterEveryChunkOnlyForTheCompressedForm) {
    struct Case {
        Bytes input;
        ProgressLog expected;
    };
    // Chunks are 8192 bytes. An exact multiple such as 24576 ends without an extra report, while
    // 8193 gets one more for its last single byte.
    const Case cases[] = {
        {Repeat('x', 300), {{300, 0}, {300, 300}}},
        {Text(3 * 8192, 3), {{24576, 0}, {24576, 8192}, {24576, 16384}, {24576, 24576}}},
        {Text(8193, 4), {{8193, 0}, {8193, 8192}, {8193, 8193}}},
        {RandomBytes(1025, 5), {}}, // stored
    };
    for (const Case& c : cases) {
        const Bytes container = Compress(c.input);
        ProgressRecorder progress;
        EXPECT_EQ(Expand(container, &progress), c.input);
        EXPECT_EQ(progress.log, c.expected) << "input of " << c.input.size() << " bytes";
    }
}

} // namespace
