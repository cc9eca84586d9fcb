// The codec's match finder against the reference finder: driven through the
// encoder's parse in lockstep, both must report the same match length and
// position after every step, so that the compressed bytes stay the same. Its
// shortcuts over runs are checked one position at a time and in whole strides.

#include "CodecTestSupport.h"
#include "MatchFinderLockstep.h"
#include "codec/LhaFormat.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// `block` repeated until `count` bytes: every match lies `block.size()` back.
Bytes Periodic(const Bytes& block, size_t count) {
    Bytes bytes;
    while (bytes.size() < count)
        bytes.insert(bytes.end(), block.begin(), block.end());
    bytes.resize(count);
    return bytes;
}

// Runs of random bytes and lengths (some longer than the dictionary), each
// led by shorter runs of its byte that end in other bytes, so that a run
// grows below branch nodes whose positions the run keeps updating.
Bytes Runs(size_t count, uint32_t seed) {
    const Bytes noise = RandomBytes(count, seed);
    Bytes bytes;
    for (size_t i = 0; bytes.size() < count; i += 4) {
        const uint8_t byte = noise[i] % 4 == 0 ? 0 : noise[i];
        for (unsigned lead = 0; lead < 3; ++lead) {
            bytes.insert(bytes.end(), 1 + (noise[i + lead] + noise[i + 3]) % 12, byte);
            bytes.push_back(noise[i + lead + 1]);
        }
        const size_t length = noise[i + 1] % 16 == 0 ? 9000 + noise[i + 2] : noise[i + 2] * 3;
        bytes.insert(bytes.end(), length, byte);
    }
    bytes.resize(count);
    return bytes;
}

// Two letters at random: many matches of equal length to choose from.
Bytes TwoLetters(size_t count, uint32_t seed) {
    Bytes bytes = RandomBytes(count, seed);
    for (uint8_t& byte : bytes)
        byte = 'a' + (byte & 1);
    return bytes;
}

class MatchFinderChoices : public ::testing::TestWithParam<Input> {};

TEST_P(MatchFinderChoices, EqualTheReferenceAtEveryPositionAndAfterEveryStride) {
    const Bytes input = GetParam().make();
    for (unsigned stride : {1u, lha::kMaxMatch})
        EXPECT_EQ(FirstFinderDifference(input, stride), "") << "strides of up to " << stride;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, MatchFinderChoices,
    ::testing::Values(Input{"Text", [] { return Text(150000, 3); }},
                      Input{"Random", [] { return RandomBytes(60000, 4); }},
                      Input{"Zeros", [] { return Repeat(0, 70000); }},
                      Input{"Runs", [] { return Runs(200000, 5); }},
                      Input{"TwoLetters", [] { return TwoLetters(60000, 6); }},
                      Input{"Skewed", [] { return Skewed(60000); }},
                      Input{"ShortPeriods",
                            [] {
                                return Concat({Periodic({1, 2}, 9000), Periodic({7, 7, 8}, 9000),
                                               Periodic(RandomBytes(255, 7), 20000),
                                               Periodic(RandomBytes(257, 8), 20000)});
                            }},
                      // Repeats just inside, at and just beyond the largest distance.
                      Input{"DictionaryEdge",
                            [] {
                                return Concat({Periodic(RandomBytes(8191, 9), 30000),
                                               Periodic(RandomBytes(8192, 10), 30000),
                                               Periodic(RandomBytes(8193, 11), 30000)});
                            }},
                      Input{"RunsBetweenText",
                            [] {
                                return Concat({Text(20000, 12), Repeat(' ', 5000), Text(20000, 12),
                                               Repeat(0, 20000), Text(3000, 13), Repeat(0, 300)});
                            }},
                      Input{"EndsInsideALongMatch", [] {
                                return Concat({RandomBytes(10000, 14), RandomBytes(10000, 14)});
                            }}));

} // namespace
