// The whole block list of the in-memory search against the plain search over
// every sampled offset, on the kinds of data that make the index's buckets
// lopsided: binaries, runs of one byte, periodic data full of equal-length
// candidates, text over few letters, and files barely long enough to copy.
// The same list must come out when the walk is split into pieces on threads.

#include "PlainBlockSearch.h"
#include "common/BlockMemFile.h"
#include "diff/BlockSearch.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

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

// A table of 24-byte records (offset, kind, addend) whose offsets climb by
// 8 from `base`: every record is like its neighbours, and a table made from
// another base shares each record's kind and addend but no offset.
Bytes Records(size_t count, uint32_t base) {
    Bytes out;
    for (size_t k = 0; k < count; ++k) {
        const uint64_t fields[] = {base + 8 * k, 8, (k % 5 == 0) ? 0x1000 + 16 * k : 0};
        for (const uint64_t field : fields)
            for (int b = 0; b < 8; ++b)
                out.push_back(static_cast<uint8_t>(field >> (8 * b)));
    }
    return out;
}

// Runs of 48 to 144 zeros, each followed by 8 random bytes: the records of a
// sparse table, where every copy of a long run shares all the bytes a large
// bucket is ordered by.
Bytes SparseTable(std::mt19937& random, size_t size) {
    Bytes out;
    while (out.size() < size) {
        static const size_t runs[] = {48, 64, 80, 112, 144};
        out.insert(out.end(), runs[random() % std::size(runs)], 0);
        for (int k = 0; k < 8; ++k)
            out.push_back(static_cast<uint8_t>(random()));
    }
    out.resize(size);
    return out;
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
    // A period longer than the runs the search measures once, changed near
    // the end: every candidate matches far, and only one can win.
    const Bytes pattern = Random(random, 100, 26, 'a');
    const Bytes longPeriod = Periodic(9000, std::string(pattern.begin(), pattern.end()));
    Bytes longPeriodChanged = longPeriod;
    longPeriodChanged[longPeriod.size() - 11] ^= 1;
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
        {"LongPeriodChangedNearTheEnd", longPeriod, longPeriodChanged},
        {"LongPeriodChangedNearTheEndAdded", {}, longPeriodChanged},
        {"RunTouchingLowerBound", Concat({Bytes(40, 0), mixed}), boundInRun},
        {"RunTouchingLowerBoundAdded", {}, Concat({boundInRun, boundInRun})},
        {"RelocationRecords", Records(400, 0x10000), Records(420, 0x10040)},
        {"SparseTables", SparseTable(random, 9000), SparseTable(random, 9000)},
        {"LongPeriodRepeatAdded",
         {},
         Concat({mixed, Periodic(6000, std::string(mixed.begin(), mixed.begin() + 100)), mixed})},
        {"RunsOpenAndCloseTheVersion", Concat({Bytes(300, 7), mixed, Bytes(200, 0)}),
         Concat({Bytes(500, 7), Bytes(mixed.begin(), mixed.begin() + 900), Bytes(400, 0)})},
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

// Every piece length from one position up: the pieces' walks start inside
// whatever the walk from the start holds there (a run, a held-back match, a
// block, the position right after one) and may end past several pieces. With
// a small budget they give up at the first costly position, and the join
// walks on from the walk before.
TEST_P(BlockList, InPiecesOnThreadsIsThatOfOneWalk) {
    const Bytes& oldData = GetParam().oldData;
    const Bytes& newData = GetParam().newData;
    const std::string want = Describe(PlainBlocks(oldData, newData));
    const auto newSize = static_cast<int32_t>(newData.size());
    const CSampleIndex index(oldData.empty() ? nullptr : oldData.data(),
                             static_cast<int32_t>(oldData.size()), newData.data(), newSize);
    for (const int64_t budget : {int64_t{0}, int64_t{300}, INT64_MAX}) {
        for (const int32_t piece : {1, 2, 5, 6, 7, 31, 500, 4096}) {
            const auto blocks = SearchBlocks(index, newData.data(), newSize, {piece, 3, budget},
                                             [](int64_t, int64_t) {});
            EXPECT_EQ(Describe(blocks), want) << "pieces of " << piece << ", budget " << budget;
        }
    }
}

// Every block is a copy: its bytes equal those of its source, which lies
// before it in the new version; the blocks ascend and do not overlap.
void ExpectCopies(const std::vector<CMkDiff::CEqBlock>& blocks, const Bytes& oldData,
                  const Bytes& newData) {
    int64_t end = 0;
    for (const auto& b : blocks) {
        const bool fromOld = b.nSource == CMkDiff::sourceOld;
        const Bytes& source = fromOld ? oldData : newData;
        ASSERT_GE(b.nNewOffset, end);
        ASSERT_LE(int64_t{b.nNewOffset} + b.nLength, static_cast<int64_t>(newData.size()));
        ASSERT_GE(b.nSourceOffset, 0);
        ASSERT_LE(int64_t{b.nSourceOffset} + b.nLength, static_cast<int64_t>(source.size()));
        if (!fromOld) {
            ASSERT_LT(b.nSourceOffset, b.nNewOffset);
        }
        ASSERT_TRUE(std::equal(source.begin() + b.nSourceOffset,
                               source.begin() + b.nSourceOffset + b.nLength,
                               newData.begin() + b.nNewOffset))
            << "block at " << b.nNewOffset;
        end = int64_t{b.nNewOffset} + b.nLength;
    }
}

// With the steps inside shared runs limited (to none at all, a few, some, in
// all or since the best last changed), the search stops early and its
// blocks may differ from the plain search's; they are still copies, and the
// pieces' walks and the join still give exactly the list of one walk.
TEST_P(BlockList, WithOpenStepsLimitedInPiecesIsThatOfOneWalk) {
    const Bytes& oldData = GetParam().oldData;
    const Bytes& newData = GetParam().newData;
    const auto newSize = static_cast<int32_t>(newData.size());
    CSampleIndex index(oldData.empty() ? nullptr : oldData.data(),
                       static_cast<int32_t>(oldData.size()), newData.data(), newSize);
    for (const CSampleIndex::OpenSteps steps :
         {CSampleIndex::OpenSteps{0, 0}, {3, 3}, {40, 2}, {40, 60}}) {
        index.LimitOpenSteps(steps);
        const auto whole = SearchBlocks(index, newData.data(), newSize, {newSize, 1, INT64_MAX},
                                        [](int64_t, int64_t) {});
        ExpectCopies(whole, oldData, newData);
        const std::string want = Describe(whole);
        for (const int64_t budget : {int64_t{0}, int64_t{300}, INT64_MAX}) {
            for (const int32_t piece : {1, 5, 7, 31, 500}) {
                const auto blocks = SearchBlocks(index, newData.data(), newSize, {piece, 3, budget},
                                                 [](int64_t, int64_t) {});
                EXPECT_EQ(Describe(blocks), want)
                    << "open steps " << steps.nTotal << " in all, " << steps.nStale
                    << " stale, pieces of " << piece << ", budget " << budget;
            }
        }
    }
}

// The limit is reached in sparse tables (else the test above would not test
// it), and there it costs some of the plain search's matches.
TEST(BlockSearch, LimitedOpenStepsGiveOtherCopiesInSparseTables) {
    std::mt19937 random(21);
    const Bytes oldData = SparseTable(random, 20000);
    const Bytes newData = SparseTable(random, 20000);
    const auto newSize = static_cast<int32_t>(newData.size());
    CSampleIndex index(oldData.data(), static_cast<int32_t>(oldData.size()), newData.data(),
                       newSize);
    index.LimitOpenSteps({0, 0});
    const auto limited = SearchBlocks(index, newData.data(), newSize, {newSize, 1, INT64_MAX},
                                      [](int64_t, int64_t) {});
    ExpectCopies(limited, oldData, newData);
    EXPECT_NE(Describe(limited), Describe(PlainBlocks(oldData, newData)));
}

// Progress goes to the calling thread only, never backwards, and a report
// that throws (a request to stop) ends the search with its exception.
TEST(BlockSearch, ReportsOnTheCallingThreadAndStopsWhenAsked) {
    std::mt19937 random(8);
    const Bytes oldData = Random(random, 200000, 256, 0);
    const Bytes newData = Edited(random, oldData, 200000, 3000);
    const auto newSize = static_cast<int32_t>(newData.size());
    const CSampleIndex index(oldData.data(), static_cast<int32_t>(oldData.size()), newData.data(),
                             newSize);
    const auto caller = std::this_thread::get_id();
    int64_t lastDone = -1;
    int reports = 0;
    const auto blocks = SearchBlocks(index, newData.data(), newSize, {5000, 3, INT64_MAX},
                                     [&](int64_t done, int64_t total) {
                                         EXPECT_EQ(std::this_thread::get_id(), caller);
                                         EXPECT_EQ(total, newSize - 2);
                                         EXPECT_GE(done, lastDone);
                                         EXPECT_LE(done, total);
                                         lastDone = done;
                                         ++reports;
                                     });
    EXPECT_GE(reports, 1);
    EXPECT_EQ(Describe(blocks),
              Describe(SearchBlocks(index, newData.data(), newSize, {newSize, 1, INT64_MAX},
                                    [](int64_t, int64_t) {})));

    for (const int32_t piece : {5000, newSize}) {
        EXPECT_THROW(SearchBlocks(index, newData.data(), newSize, {piece, 3, INT64_MAX},
                                  [](int64_t, int64_t) { throw std::runtime_error("stop"); }),
                     std::runtime_error)
            << "pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockList, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                             return param.param.name;
                         });

} // namespace
