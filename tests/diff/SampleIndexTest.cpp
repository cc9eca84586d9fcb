// The indexed search for the longest match against a plain search over every
// sampled offset: the index may skip work, never change the match it gives.

#include "PlainBlockSearch.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::string Describe(const CSampleIndex::Match& m) {
    return "new " + std::to_string(m.nNewStart) + " source " + std::to_string(m.nSourceStart) +
           " length " + std::to_string(m.nLength) + " from " + std::to_string(m.nSource);
}

// Every position, with the lower bounds and starting bests the matcher uses:
// none, just behind the position, some way back; short and long bests.
void ExpectSameMatches(CSampleIndex& index, const Bytes& oldData, const Bytes& newData) {
    index.Build(oldData.empty() ? nullptr : oldData.data(), static_cast<int32_t>(oldData.size()),
                newData.data(), static_cast<int32_t>(newData.size()));
    const auto last = static_cast<int32_t>(newData.size()) - 2;
    for (int32_t a = 0; a <= last; ++a) {
        for (const int32_t lowerBound : {-1, a - 1, a - 3, a - 9}) {
            if (lowerBound >= a || lowerBound < -1)
                continue;
            for (const int32_t bestLength : {5, 8, 40}) {
                const CSampleIndex::Match start{0, 0, bestLength, CMkDiff::sourceOld};
                CSampleIndex::Match found = start;
                index.FindLongest(a, lowerBound, found);
                const CSampleIndex::Match want =
                    PlainLongest(oldData, newData, a, lowerBound, start);
                ASSERT_EQ(Describe(found), Describe(want))
                    << "at " << a << ", lower bound " << lowerBound << ", best " << bestLength;
            }
        }
    }
}

Bytes Random(std::mt19937& random, size_t size, int alphabet) {
    Bytes out(size);
    for (uint8_t& b : out)
        b = static_cast<uint8_t>('a' + random() % alphabet);
    return out;
}

// Copies of random stretches of `base` with a few bytes changed, so that
// matches of every length end at every distance from a sampled offset.
Bytes Edited(std::mt19937& random, const Bytes& base, size_t size) {
    Bytes out;
    while (out.size() < size) {
        const size_t start = random() % base.size();
        const size_t length = std::min(base.size() - start, size_t{1} + random() % 40);
        out.insert(out.end(), base.begin() + static_cast<long>(start),
                   base.begin() + static_cast<long>(start + length));
        out.push_back(static_cast<uint8_t>(random()));
    }
    out.resize(size);
    return out;
}

// 24-byte records (offset, kind, target; little-endian 64-bit) whose offsets
// step by 8 and whose targets point into a few regions: nearly every sample
// shares its key and many bytes around it with hundreds of others.
Bytes Relocations(std::mt19937& random, int count, uint64_t shift) {
    Bytes out;
    uint64_t offset = 0x3D0000 + shift;
    for (int k = 0; k < count; ++k) {
        offset += random() % 32 == 0 ? 8 * (2 + random() % 8) : 8;
        const uint64_t target = (random() % 2 ? 0x200000 : 0x10000) + 16 * (random() % 300) + shift;
        for (const uint64_t word : {offset, uint64_t{8}, target})
            for (int byte = 0; byte < 8; ++byte)
                out.push_back(static_cast<uint8_t>(word >> (8 * byte)));
    }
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

std::vector<Case> Cases() {
    std::mt19937 random(11);
    const Bytes text = Random(random, 600, 3);
    const Bytes runs = [] {
        Bytes b;
        for (int i = 0; i < 500; ++i)
            b.push_back(static_cast<uint8_t>(i % 97 < 60 ? 0 : i));
        return b;
    }();
    return {
        {"SmallAlphabetCopies", text, Edited(random, text, 500)},
        {"RunsOfOneByte", runs, Edited(random, runs, 400)},
        {"AllEqualBytes", Bytes(700, 7), Bytes(657, 7)},
        {"NoOldVersion", {}, Edited(random, text, 400)},
        {"OldShorterThanAContext", {1, 2, 3, 4, 5, 6, 7}, {9, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"NewOfTwoBytes", text, {'a', 'b'}},
        {"RelocationRecordsShifted", Relocations(random, 300, 0), Relocations(random, 300, 0x1040)},
        // Samples a few bytes from either end of a long run lack some of the
        // bytes a large bucket is ordered by.
        {"ZeroRunsReachingTheEnds", Concat({Bytes(457, 0), Random(random, 18, 2), Bytes(28, 0)}),
         Concat({Bytes(43, 0), Random(random, 5, 2), Bytes(448, 0)})},
        {"MatchesAtBothEnds", Bytes(text.begin(), text.begin() + 60),
         Bytes(text.begin() + 3, text.begin() + 60)},
    };
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class SampleIndexSearch : public testing::TestWithParam<Case> {};

TEST_P(SampleIndexSearch, GivesTheMatchOfAPlainScan) {
    CSampleIndex index;
    ExpectSameMatches(index, GetParam().oldData, GetParam().newData);
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleIndexSearch, testing::ValuesIn(Cases()));

// A run builds one index after another in the same memory: nothing of a
// bigger pair, or of an old version, may linger into the next one.
TEST(SampleIndexRebuilt, GivesTheMatchesOfEachPairAlone) {
    CSampleIndex index;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        ExpectSameMatches(index, c.oldData, c.newData);
    }
}

// A request to stop while a large pair is indexed ends the build, before
// any step of it or between two; the next build in the same memory gives the
// index it would have given anyway.
TEST(SampleIndexRebuilt, AfterABuildThatWasStopped) {
    std::mt19937 random(4);
    const Bytes oldData = Random(random, size_t{1} << 20, 256);
    Bytes newData = oldData;
    for (size_t k = 0; k < newData.size(); k += 1000)
        newData[k] ^= 0x5A;
    const auto oldSize = static_cast<int32_t>(oldData.size());
    const auto newSize = static_cast<int32_t>(newData.size());
    const CSampleIndex fresh(oldData.data(), oldSize, newData.data(), newSize);
    for (const int stopAt : {1, 2, 3}) {
        CSampleIndex index;
        int watched = 0;
        const auto watch = [&] {
            if (++watched == stopAt)
                throw std::runtime_error("stop");
        };
        EXPECT_THROW(index.Build(oldData.data(), oldSize, newData.data(), newSize, watch),
                     std::runtime_error)
            << "stopped at look " << stopAt;
        EXPECT_EQ(watched, stopAt) << "no step goes on once asked to stop";
        index.Build(oldData.data(), oldSize, newData.data(), newSize);
        for (int32_t a = 0; a + 1 < newSize; a += 9973) {
            CSampleIndex::Match found{0, 0, 5, CMkDiff::sourceOld};
            CSampleIndex::Match want = found;
            index.FindLongest(a, -1, found);
            fresh.FindLongest(a, -1, want);
            ASSERT_EQ(Describe(found), Describe(want))
                << "at " << a << ", stopped at look " << stopAt;
        }
    }
}

// Lines indented by up to 32 spaces: a bucket of over 200,000 samples, most of
// them in runs of spaces that share every byte the bucket is ordered by with
// some and not with others; and a pair of this size is indexed on threads.
Bytes Indented(std::mt19937& random, size_t size) {
    static const char* const words[] = {"return x;", "if (a)", "}", "call(b, c);", "// note"};
    Bytes out;
    while (out.size() < size) {
        out.insert(out.end(), 4 * (random() % 9), ' ');
        const std::string word = words[random() % std::size(words)];
        out.insert(out.end(), word.begin(), word.end());
        out.push_back(static_cast<uint8_t>('0' + random() % 10));
        out.push_back('\n');
    }
    out.resize(size);
    return out;
}

// Zeros with a byte of a few values now and then, zeros at both ends: most
// samples share the key 0 0 and many bytes beside it, and those near the ends
// lack some of the bytes the bucket is ordered by.
Bytes SparseZeros(std::mt19937& random, size_t size) {
    Bytes out(size, 0);
    for (size_t at = 200; at + 200 < size; at += 1 + random() % 60)
        out[at] = static_cast<uint8_t>(1 + random() % 4);
    return out;
}

// Buckets far larger than the index numbers at once, which it splits by the
// bytes their samples do not share first. They are megabytes: each is made
// by the test that uses it, not by every process of the suite as it starts.
struct HugeBucketCase {
    const char* name;
    Case (*make)(std::mt19937& random);
};

const HugeBucketCase kHugeBucketCases[] = {
    {"IndentedText",
     [](std::mt19937& random) {
         Bytes text = Indented(random, 2000000);
         Bytes edited = Edited(random, text, 300000);
         return Case{"", std::move(text), std::move(edited)};
     }},
    {"SparseZeros",
     [](std::mt19937& random) {
         Bytes zeros = SparseZeros(random, 1200000);
         Bytes edited = Edited(random, zeros, 200000);
         return Case{"", std::move(zeros), std::move(edited)};
     }},
    {"RelocationRecords",
     [](std::mt19937& random) {
         Bytes table = Relocations(random, 60000, 0);
         Bytes shifted = Relocations(random, 10000, 0x1040);
         return Case{"", std::move(table), std::move(shifted)};
     }},
};

void PrintTo(const HugeBucketCase& c, std::ostream* os) {
    *os << c.name;
}

class SampleIndexHugeBucket : public testing::TestWithParam<HugeBucketCase> {};

TEST_P(SampleIndexHugeBucket, GivesTheMatchOfAPlainScanAtSpreadPositions) {
    std::mt19937 random(3);
    const Case made = GetParam().make(random);
    const Bytes& oldData = made.oldData;
    const Bytes& newData = made.newData;
    CSampleIndex index;
    index.Build(oldData.data(), static_cast<int32_t>(oldData.size()), newData.data(),
                static_cast<int32_t>(newData.size()));
    const auto last = static_cast<int32_t>(newData.size()) - 2;
    for (int32_t a = 0; a <= last; a += a < 100 || last - a < 100 ? 7 : 997) {
        for (const int32_t lowerBound : {-1, a - 9}) {
            const CSampleIndex::Match start{0, 0, 5, CMkDiff::sourceOld};
            CSampleIndex::Match found = start;
            index.FindLongest(a, std::max(lowerBound, -1), found);
            const CSampleIndex::Match want =
                PlainLongest(oldData, newData, a, std::max(lowerBound, -1), start);
            ASSERT_EQ(Describe(found), Describe(want))
                << "at " << a << ", lower bound " << lowerBound;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleIndexHugeBucket, testing::ValuesIn(kHugeBucketCases),
                         [](const testing::TestParamInfo<HugeBucketCase>& param) {
                             return std::string(param.param.name);
                         });

// The next offset below a limit, found through the block minima, against a
// look at every slot: limits that skip nothing, whole blocks, whole levels.
TEST(SampleIndexOrder, FindsTheOffsetsBelowALimitAsAScanDoes) {
    std::mt19937 random(5);
    CSampleIndex::Order order;
    for (int k = 0; k < 40000; ++k)
        order.slots.push_back(static_cast<int32_t>(random() % 100000));
    // A long stretch of high offsets, so that whole upper blocks are skipped.
    std::fill(order.slots.begin() + 1000, order.slots.begin() + 36000, 99999);
    order.BuildMinima();
    const auto size = static_cast<uint32_t>(order.slots.size());
    for (const int32_t limit : {0, 50, 5000, 99999, 100000}) {
        for (int trial = 0; trial < 300; ++trial) {
            uint32_t first = random() % size;
            uint32_t last = random() % (size + 1);
            if (first > last)
                std::swap(first, last);
            const uint32_t from = first + (last > first ? random() % (last - first) : 0);
            uint32_t next = from;
            while (next < last && order.slots[next] >= limit)
                ++next;
            uint32_t end = from;
            while (end > first && order.slots[end - 1] >= limit)
                --end;
            ASSERT_EQ(order.NextBelow(from, last, limit), next)
                << "from " << from << " to " << last << ", limit " << limit;
            ASSERT_EQ(order.EndBelow(first, from, limit), end)
                << "from " << first << " to " << from << ", limit " << limit;
        }
    }
}

} // namespace
