// The codec's match finder against the reference finder: driven through the
// encoder's parse in lockstep, both must report the same match length and
// position after every step, so that the compressed bytes stay the same. Its
// shortcuts over runs are checked one position at a time and in whole strides.

#include "codec/MatchFinder.h"

#include "CodecTestSupport.h"
#include "ReferenceMatchFinder.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using lha::kDicSize;
using lha::kMaxMatch;

// Feeds both finders the same window the way the encoder does and steps the
// reference one Delete and Insert at a time.
class CLockstep {
public:
    CLockstep(const Bytes& data, unsigned stride) : m_data(data), m_nStride(stride) {}

    // Runs the encoder's greedy parse with its one-step lazy check.
    void Parse() {
        m_nRead = std::min<size_t>(m_data.size(), kDicSize + kMaxMatch);
        std::memcpy(m_ref->m_window + kDicSize, m_data.data(), m_nRead);
        std::memcpy(m_fast->m_window + kDicSize, m_data.data(), m_nRead);
        m_nRemaining = static_cast<int>(m_nRead);
        m_ref->Insert();
        m_fast->Insert();
        Compare();
        Cut();
        while (m_nRemaining > 0 && !::testing::Test::HasFatalFailure()) {
            const int lastLen = m_fast->m_nMatchLen;
            Step();
            Cut();
            if (m_fast->m_nMatchLen > lastLen || lastLen < static_cast<int>(lha::kThreshold))
                continue;
            Skip(static_cast<unsigned>(lastLen - 1));
            Cut();
        }
    }

private:
    // One position on both, with the window slide of the encoder.
    void Step() {
        Move();
        m_ref->Delete();
        m_ref->Insert();
        m_fast->Next();
        Compare();
    }

    void Move() {
        --m_nRemaining;
        ++m_ref->m_nPos;
        if (++m_fast->m_nPos < 2 * kDicSize)
            return;
        const size_t n = std::min<size_t>(kDicSize, m_data.size() - m_nRead);
        for (uint8_t* window : {m_ref->m_window, m_fast->m_window}) {
            std::memmove(window, window + kDicSize, kDicSize + kMaxMatch);
            std::memcpy(window + kDicSize + kMaxMatch, m_data.data() + m_nRead, n);
        }
        m_nRead += n;
        m_nRemaining += static_cast<int>(n);
        m_ref->m_nPos = m_fast->m_nPos = kDicSize;
    }

    // Positions inside a match: the fast finder strides over runs of at most
    // m_nStride positions, the reference takes them one by one.
    void Skip(unsigned count) {
        while (count > 0 && !::testing::Test::HasFatalFailure()) {
            const unsigned passed = m_fast->SkipRun(std::min(count, m_nStride));
            for (unsigned i = 0; i < passed; ++i) {
                --m_nRemaining;
                ++m_ref->m_nPos;
                m_ref->Delete();
                m_ref->Insert();
            }
            count -= passed;
            if (passed > 0)
                Compare();
            if (count > 0) {
                Step();
                --count;
            }
        }
    }

    void Cut() {
        for (int* len : {&m_ref->m_nMatchLen, &m_fast->m_nMatchLen})
            *len = std::min(*len, m_nRemaining);
    }

    void Compare() {
        ASSERT_EQ(m_fast->m_nPos, m_ref->m_nPos);
        const size_t at = m_nRead - static_cast<size_t>(m_nRemaining);
        ASSERT_EQ(m_fast->m_nMatchLen, m_ref->m_nMatchLen) << "input position " << at;
        ASSERT_EQ(m_fast->m_nMatchPos, m_ref->m_nMatchPos) << "input position " << at;
    }

    const Bytes& m_data;
    unsigned m_nStride;
    size_t m_nRead = 0;
    int m_nRemaining = 0;
    std::unique_ptr<lha::reference::CReferenceMatchFinder> m_ref =
        std::make_unique<lha::reference::CReferenceMatchFinder>();
    std::unique_ptr<lha::CMatchFinder> m_fast = std::make_unique<lha::CMatchFinder>();
};

struct Input {
    const char* name;
    std::function<Bytes()> make;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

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
    for (unsigned stride : {1u, kMaxMatch}) {
        SCOPED_TRACE(stride == 1 ? "one position at a time" : "whole strides");
        CLockstep(input, stride).Parse();
    }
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
                      Input{"EndsInsideALongMatch",
                            [] {
                                return Concat({RandomBytes(10000, 14), RandomBytes(10000, 14)});
                            }}),
    CaseName());

} // namespace
