// Every input comes back unchanged, in whichever form the compressor chose.

#include "CodecTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// Little-endian counters: a binary table with long-distance structure.
Bytes Counters(size_t count) {
    // Each counter gives four bytes, lowest first, and four counters out of five keep only the low
    // half of each byte. For i = 1 the product is 0x9E3779B1, which is stored as 01 09 07 0E. The
    // last counter may overshoot the count, so the result is cut.
    Bytes bytes;
    for (uint32_t i = 0; bytes.size() < count; ++i)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(
                static_cast<uint8_t>((i * 2654435761u) >> shift & (i % 5 ? 0x0F : 0xFF)));
    bytes.resize(count);
    return bytes;
}

uint32_t Word(const Bytes& bytes, size_t at) {
    // The top byte is widened to unsigned first, since a value of 0x80 or more shifted by 24 would
    // not fit a signed int. The caller makes sure that four bytes are there.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

class RoundTrip : public ::testing::TestWithParam<Input> {};

TEST_P(RoundTrip, ExpandsToTheInputAndStoresOnlyWhenCompressionDoesNotHelp) {
    const Bytes input = GetParam().make();
    const Bytes container = Compress(input);
    ASSERT_GE(container.size(), 4u);
    // The top bit tells that the input is stored, the other 31 bits give its size. Stored bytes
    // follow at once; compressed data is led by a second word with its length.
    const uint32_t word = Word(container, 0);
    EXPECT_EQ(word & 0x7FFFFFFF, input.size());
    if (word & 0x80000000) {
        EXPECT_EQ(container.size(), 4 + input.size());
    } else {
        ASSERT_GE(container.size(), 8u);
        EXPECT_EQ(container.size(), 8 + Word(container, 4));
        // Compression must save at least one byte of payload, the second word not counted. An
        // empty input can never satisfy this, so it has to be stored, in a container of four
        // bytes.
        EXPECT_LT(Word(container, 4), input.size());
    }
    EXPECT_TRUE(Expand(container) == input);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RoundTrip,
    ::testing::Values(
        Input{"Empty", [] { return Bytes{}; }}, Input{"OneByte", [] { return Bytes{0}; }},
        Input{"TwoBytes",
              [] {
                  return Bytes{7, 7};
              }},
        Input{"ThreeEqualBytes", [] { return Repeat(1, 3); }},
        Input{"ShortText", [] { return Text(40, 1); }},
        Input{"Zeros100000", [] { return Repeat(0, 100000); }},
        Input{"Run8191", [] { return Repeat('a', 8191); }},
        Input{"Run8192", [] { return Repeat('a', 8192); }},
        Input{"Run8193", [] { return Repeat('a', 8193); }},
        Input{"Text8447", [] { return Text(8447, 2); }},
        Input{"Text8448", [] { return Text(8448, 2); }},
        Input{"Text8449", [] { return Text(8449, 2); }},
        Input{"Text16383", [] { return Text(16383, 3); }},
        Input{"Text16384", [] { return Text(16384, 3); }},
        Input{"Text16385", [] { return Text(16385, 3); }},
        Input{"Text16640", [] { return Text(16640, 4); }},
        Input{"Text300000", [] { return Text(300000, 5); }},
        Input{"Random1000", [] { return RandomBytes(1000, 6); }},
        Input{"Random70000", [] { return RandomBytes(70000, 7); }},
        Input{"Counters200000", [] { return Counters(200000); }},
        Input{"Skewed200000", [] { return Skewed(200000); }},
        // A run that starts right before a window move, and data repeated at
        // exactly the largest distance.
        Input{"RunAcrossWindowMove",
              [] {
                  // The run covers positions 16000 to 17999 and so crosses 16384, twice the
                  // largest distance.
                  return Concat({RandomBytes(16000, 8), Repeat(9, 2000), Text(5000, 9)});
              }},
        Input{"RepeatAtDistance8192",
              [] {
                  const Bytes block = RandomBytes(8192, 10);
                  // The zeros push the last copy 8192 + 300 = 8492 bytes away from the one before
                  // it, out of reach again.
                  return Concat({block, block, block, Repeat(0, 300), block});
              }},
        Input{"RepeatAtDistance8193",
              [] {
                  // One byte more than the largest distance, so the second copy cannot be matched
                  // against the first.
                  const Bytes block = RandomBytes(8193, 11);
                  return Concat({block, block});
              }},
        Input{"MixOf3MiB", [] {
                  Bytes all;
                  // Each round adds 150000 + 60000 + 20000 + 700 = 230700 bytes, so 14 rounds are
                  // needed to pass 3 MiB. The counters are the same in every round, the other
                  // pieces depend on the seed.
                  for (uint32_t seed = 0; all.size() < (3u << 20); ++seed)
                      all = Concat({all, Text(150000, seed), Counters(60000),
                                    RandomBytes(20000, seed), Repeat(uint8_t(seed), 700)});
                  return all;
              }}));

} // namespace
