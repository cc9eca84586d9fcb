// The indexed search for the longest match against a plain search over every
// sampled offset: the index may skip work, never change the match it gives.

#include "PlainBlockSearch.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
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
void ExpectSameMatches(const Bytes& oldData, const Bytes& newData) {
    const CSampleIndex index(oldData.empty() ? nullptr : oldData.data(),
                             static_cast<int32_t>(oldData.size()), newData.data(),
                             static_cast<int32_t>(newData.size()));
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
        {"AllEqualBytes", Bytes(300, 7), Bytes(257, 7)},
        {"NoOldVersion", {}, Edited(random, text, 400)},
        {"OldShorterThanAContext", {1, 2, 3, 4, 5, 6, 7}, {9, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"NewOfTwoBytes", text, {'a', 'b'}},
        {"MatchesAtBothEnds", Bytes(text.begin(), text.begin() + 60),
         Bytes(text.begin() + 3, text.begin() + 60)},
    };
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class SampleIndexSearch : public testing::TestWithParam<Case> {};

TEST_P(SampleIndexSearch, GivesTheMatchOfAPlainScan) {
    ExpectSameMatches(GetParam().oldData, GetParam().newData);
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleIndexSearch, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                             return param.param.name;
                         });

} // namespace
