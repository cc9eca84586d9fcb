// The whole block list of the in-memory search against the plain search over
// every sampled offset, on the kinds of data that make the index's buckets
// lopsided: binaries, runs of one byte, periodic data full of equal-length
// candidates, text over few letters, and files barely long enough to copy.

#include "PlainBlockSearch.h"
#include "common/BlockMemFile.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <random>
#include <string>

namespace {

using Bytes = PlainBytes;

std::string Describe(const std::vector<CMkDiff::CEqBlock>& blocks) {
    std::string out;
    for (const auto& b : blocks)
        out += std::to_string(b.nNewOffset) + "<-" + std::to_string(b.nSource) + ":" +
               std::to_string(b.nSourceOffset) + "+" + std::to_string(b.nLength) + " ";
    return out;
}

Bytes Random(std::mt19937& random, size_t size, int alphabet, uint8_t first) {
    Bytes out(size);
    for (uint8_t& b : out)
        b = static_cast<uint8_t>(first + random() % alphabet);
    return out;
}

// Stretches of `base` in a new order, each followed by one changed byte, so
// that matches of every length and at every distance from a sample occur.
Bytes Edited(std::mt19937& random, const Bytes& base, size_t size, size_t longest) {
    Bytes out;
    while (out.size() < size) {
        const size_t start = random() % base.size();
        const size_t length = std::min(base.size() - start, 1 + random() % longest);
        out.insert(out.end(), base.begin() + static_cast<long>(start),
                   base.begin() + static_cast<long>(start + length));
        out.push_back(static_cast<uint8_t>(random()));
    }
    out.resize(size);
    return out;
}

// Runs of zeros of every length up to `longest` between random bytes.
Bytes ZeroRuns(std::mt19937& random, size_t size, size_t longest) {
    Bytes out;
    while (out.size() < size) {
        out.insert(out.end(), random() % (longest + 1), 0);
        out.insert(out.end(), 1 + random() % 4, static_cast<uint8_t>(1 + random() % 255));
    }
    out.resize(size);
    return out;
}

Bytes Periodic(size_t size, const std::string& pattern) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(pattern[i % pattern.size()]);
    return out;
}

// Runs of short patterns (periods 1 to 40, around and beyond the lengths the
// search measures through their periods) between random bytes.
Bytes PeriodicRuns(std::mt19937& random, size_t size) {
    Bytes out;
    while (out.size() < size) {
        std::string pattern(1 + random() % 40, 'a');
        for (char& c : pattern)
            c = static_cast<char>('a' + random() % 3);
        const Bytes run = Periodic(40 + random() % 400, pattern);
        out.insert(out.end(), run.begin(), run.end());
        out.insert(out.end(), 1 + random() % 3, static_cast<uint8_t>(random()));
    }
    out.resize(size);
    return out;
}

// A slice of this test's own executable: machine code, tables and padding,
// present on every machine the test runs on. Only the bytes asked for are
// read: the binary is tens of megabytes, and every test process builds the
// cases when it starts.
Bytes OwnBinary(size_t offset, size_t size) {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    Bytes bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Case {
    const char* name;
    Bytes oldData;
    Bytes newData;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<Case> Cases() {
    std::mt19937 random(14);
    const Bytes text = Random(random, 6000, 4, 'a');
    const Bytes binary = OwnBinary(4096, 12000);
    const Bytes zeros = ZeroRuns(random, 8000, 40);
    const Bytes mixed = Random(random, 3000, 256, 0);
    const Bytes periodic = PeriodicRuns(random, 12000);
    // A copy that ends inside a run of zeros, so the next block's backward
    // growth stops at the lower bound in the middle of the run.
    const Bytes boundInRun =
        Concat({mixed, Bytes(30, 0), Random(random, 7, 256, 0), Bytes(50, 0), mixed});
    return {
        {"Random", Random(random, 3000, 256, 0), Edited(random, mixed, 3000, 300)},
        {"SmallAlphabetText", text, Edited(random, text, 6000, 60)},
        {"BinarySlicesWithEdits", binary, Edited(random, binary, 12000, 400)},
        {"BinaryAdded", {}, Concat({binary, Edited(random, binary, 4000, 200)})},
        {"ZeroRuns", zeros, Edited(random, zeros, 8000, 90)},
        {"ZeroRunsAdded", {}, ZeroRuns(random, 8000, 300)},
        {"LongZeroRuns", Concat({Bytes(2000, 0), mixed, Bytes(999, 0)}),
         Concat({Bytes(700, 0), Bytes(mixed.begin(), mixed.begin() + 500), Bytes(3001, 0)})},
        {"PeriodicTies", Periodic(3000, "abcabd"), Periodic(2000, "bcabdabca")},
        {"PeriodicAdded", {}, Concat({Periodic(1500, "xyz"), Periodic(1500, "xyzw")})},
        {"PeriodicRunsOfManyLengths", periodic, Edited(random, periodic, 12000, 600)},
        {"PeriodicRunsAdded", {}, PeriodicRuns(random, 12000)},
        {"RunTouchingLowerBound", Concat({Bytes(40, 0), mixed}), boundInRun},
        {"RunTouchingLowerBoundAdded", {}, Concat({boundInRun, boundInRun})},
        {"SixBytes", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"SevenBytes", {9, 1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}},
        {"EightBytes", {1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"EightEqualBytesAdded", {}, Bytes(8, 0)},
    };
}

class BlockList : public testing::TestWithParam<Case> {};

TEST_P(BlockList, IsThatOfThePlainSearch) {
    const auto want = PlainBlocks(GetParam().oldData, GetParam().newData);
    ASSERT_FALSE(want.empty()) << "every case is made to hold copies";
    EXPECT_EQ(Describe(IndexedBlocks(GetParam().oldData, GetParam().newData)), Describe(want));
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockList, testing::ValuesIn(Cases()));

} // namespace
