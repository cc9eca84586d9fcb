/*
 * Drives the fast match finder and the reference finder over the same input and reports the first
 * place where they disagree. Both get identical windows and make the same moves, following a parse
 * that takes a match when the next position offers no longer one. After each step or skipped run,
 * index, match length and match position are compared. The first difference is kept as text and
 * ends the parse; an empty text means agreement throughout.
 */
#include "MatchFinderLockstep.h"

#include "ReferenceMatchFinder.h"
#include "codec/MatchFinder.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using lha::kDicSize;
using lha::kMaxMatch;

class CLockstep {
public:
    CLockstep(const std::vector<uint8_t>& data, unsigned stride)
        : m_data(data), m_nStride(stride) {}

    std::string Parse() {
        m_nRead = std::min<size_t>(m_data.size(), kDicSize + kMaxMatch);
        if (m_nRead > 0) {
            std::memcpy(m_ref->m_window + kDicSize, m_data.data(), m_nRead);
            std::memcpy(m_fast->m_window + kDicSize, m_data.data(), m_nRead);
        }
        m_nRemaining = static_cast<int>(m_nRead);
        m_ref->Insert();
        m_fast->Insert();
        Compare();
        Cut();
        while (m_nRemaining > 0 && m_difference.empty()) {
            // Saved before Step, which replaces it with the length at the next position.
            const int lastLen = m_fast->m_nMatchLen;
            Step();
            Cut();
            if (m_fast->m_nMatchLen > lastLen || lastLen < static_cast<int>(lha::kThreshold))
                continue;
            // Step has already passed one byte of the match. A match of 5 at position 100 leaves 4
            // to skip from 101, so the parse goes on at 105.
            Skip(static_cast<unsigned>(lastLen - 1));
            Cut();
        }
        return m_difference;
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
            // The two ranges overlap by kMaxMatch bytes, so this must be memmove. The upper part
            // becomes the history, and new input goes in behind the lookahead that was kept.
            std::memmove(window, window + kDicSize, kDicSize + kMaxMatch);
            if (n > 0)
                std::memcpy(window + kDicSize + kMaxMatch, m_data.data() + m_nRead, n);
        }
        m_nRead += n;
        m_nRemaining += static_cast<int>(n);
        m_ref->m_nPos = m_fast->m_nPos = kDicSize;
    }

    void Skip(unsigned count) {
        while (count > 0 && m_difference.empty()) {
            // SkipRun may pass fewer positions than asked, even none; the reference then catches
            // up one by one. The Step after each run guarantees progress and slides the window
            // when due. Ten positions with a stride of 4 go as 4 + 1 + 4 + 1 if the runs are full.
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

    // Near the end of the input the window still holds old bytes behind the last real one, so a
    // match may run too far. Both lengths are cut alike, after the uncut ones were compared.
    void Cut() {
        for (int* len : {&m_ref->m_nMatchLen, &m_fast->m_nMatchLen})
            *len = std::min(*len, m_nRemaining);
    }

    void Compare() {
        // Later differences may only follow from the first, so that one is kept.
        if (!m_difference.empty())
            return;
        if (m_fast->m_nPos == m_ref->m_nPos && m_fast->m_nMatchLen == m_ref->m_nMatchLen &&
            m_fast->m_nMatchPos == m_ref->m_nMatchPos)
            return;
        m_difference =
            "at input position " + std::to_string(m_nRead - m_nRemaining) + ": index " +
            std::to_string(m_fast->m_nPos) + " length " + std::to_string(m_fast->m_nMatchLen) +
            " position " + std::to_string(m_fast->m_nMatchPos) + ", reference: index " +
            std::to_string(m_ref->m_nPos) + " length " + std::to_string(m_ref->m_nMatchLen) +
            " position " + std::to_string(m_ref->m_nMatchPos);
    }

    const std::vector<uint8_t>& m_data;
    unsigned m_nStride;
    size_t m_nRead = 0;
    int m_nRemaining = 0;
    std::string m_difference;
    std::unique_ptr<lha::reference::CReferenceMatchFinder> m_ref =
        std::make_unique<lha::reference::CReferenceMatchFinder>();
    std::unique_ptr<lha::CMatchFinder> m_fast = std::make_unique<lha::CMatchFinder>();
};

} // namespace

std::string FirstFinderDifference(const std::vector<uint8_t>& data, unsigned stride) {
    return CLockstep(data, stride).Parse();
}
