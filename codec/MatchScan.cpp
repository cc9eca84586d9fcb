/*
 * Walks a match finder along the input over a window whose lower half is history and whose upper
 * half holds the current position, followed by lookahead for a longest match. The input offset and
 * the finder's window position advance together, and after each move the finder holds the match of
 * the current position.
 */
#include "codec/MatchScan.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace lha {

CMatchScan::CMatchScan(CScanInput& input, uint32_t total, uint32_t start)
    : m_input(&input), m_finder(std::make_unique<CMatchFinder>()), m_nTotal(total),
      m_nPosition(start) {
    if (start % kDicSize != 0 || start > total)
        throw std::logic_error("a match scan starts at a multiple of the dictionary size");
    const unsigned wanted = std::min(kDicSize + kMaxMatch, total - start);
    m_nRead = start + input.Read(start, m_finder->m_window + kDicSize, wanted);
    m_finder->m_nMatchLen = 0;
    m_finder->m_nPos = kDicSize;
    m_finder->Insert();
}

void CMatchScan::Slide() {
    CMatchFinder& mf = *m_finder;
    std::memmove(mf.m_window, mf.m_window + kDicSize, kDicSize + kMaxMatch);
    // Near the end of the input fewer bytes arrive, or none, and the window's tail keeps old ones;
    // Cut shortens matches that run into them.
    const unsigned wanted = std::min(kDicSize, m_nTotal - m_nRead);
    m_nRead += m_input->Read(m_nRead, mf.m_window + kDicSize + kMaxMatch, wanted);
    mf.m_nPos = kDicSize;
}

void CMatchScan::Pass(unsigned count) {
    while (count > 0) {
        const unsigned passed = m_finder->InRun() ? m_finder->SkipRun(count) : 0;
        m_nPosition += passed;
        count -= passed;
        if (count > 0) {
            Step();
            --count;
        }
    }
}

void CMatchScan::RecordTo(uint32_t end, uint32_t* words) {
    if (end > m_nTotal || m_nTotal - end < kMaxMatch)
        throw std::logic_error("matches near the end of the input depend on the parse");
    // The stride stops at end - 1 because the Step after it moves once more: from 10 with an end
    // of 20 it passes at most 9 positions, and Step lands on 20.
    while (m_nPosition < end) {
        *words++ = Word();
        // A stride passes positions that each repeat the one before: their
        // matches are the longest, one byte back.
        const unsigned passed = m_finder->InRun() && m_nPosition + 1 < end
                                    ? m_finder->SkipRun(end - 1 - m_nPosition)
                                    : 0;
        for (unsigned i = 1; i <= passed; ++i) {
            const uint8_t byte = m_finder->m_window[m_finder->m_nPos - passed + i];
            *words++ = match_word::Pack(byte, kMaxMatch, 0);
        }
        m_nPosition += passed;
        Step();
    }
}

} // namespace lha
