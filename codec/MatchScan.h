#pragma once
// Drives the match finder along the input: the window slides, each position
// is deleted and inserted, and the match of a position can be recorded as
// one word. Several scans may run at once on different parts of one input.

#include "codec/LhaFormat.h"
#include "codec/MatchFinder.h"

#include <cstdint>
#include <memory>

namespace lha {

// One position's outcome: its byte, the length of its match cut to the end
// of the input (0-256), and the distance value a match from there writes.
namespace match_word {
inline uint32_t Pack(unsigned byte, unsigned length, unsigned distance) {
    return byte | length << 8 | distance << 17;
}
inline unsigned Byte(uint32_t word) {
    return word & 0xFF;
}
inline unsigned Length(uint32_t word) {
    return word >> 8 & 0x1FF;
}
inline unsigned Distance(uint32_t word) {
    return word >> 17;
}
} // namespace match_word

// Where a scan takes its input from, in order from where it starts.
class CScanInput {
public:
    virtual ~CScanInput() = default;
    // Copies up to `count` bytes starting at input offset `offset` into
    // `buffer`, fewer only at the end of the input; returns the number copied.
    virtual unsigned Read(uint32_t offset, uint8_t* buffer, unsigned count) = 0;
};

class CMatchScan {
public:
    // Starts at input offset `start`, a multiple of kDicSize, with an empty
    // dictionary, and finds the match there. `total` is the input's length.
    CMatchScan(CScanInput& input, uint32_t total, uint32_t start);

    // Later reads come from `input` (which must hold what is still to read).
    void SetInput(CScanInput& input) { m_input = &input; }

    uint32_t Position() const { return m_nPosition; }
    const CMatchFinder& Finder() const { return *m_finder; }
    // The current position's byte, and the length of its match and the
    // distance value that the match writes.
    unsigned Byte() const { return m_finder->m_window[m_finder->m_nPos]; }
    unsigned Length() const { return static_cast<unsigned>(m_finder->m_nMatchLen); }
    unsigned Distance() const {
        return (m_finder->m_nPos - m_finder->m_nMatchPos - 1) & (kDicSize - 1);
    }
    // All three in one word.
    uint32_t Word() const { return match_word::Pack(Byte(), Length(), Distance()); }

    // One position on.
    void Step() {
        ++m_nPosition;
        if (++m_finder->m_nPos == 2 * kDicSize)
            Slide();
        m_finder->Next();
    }
    // Cuts the current match at the end of the input, as a parse that looks
    // at it does; positions passed inside a match are not cut.
    void Cut() {
        const uint32_t remaining = m_nRead - m_nPosition;
        if (static_cast<uint32_t>(m_finder->m_nMatchLen) > remaining)
            m_finder->m_nMatchLen = static_cast<int>(remaining);
    }
    // Moves `count` positions on, taking runs of one repeated string in one stride.
    void Pass(unsigned count);
    // A parse's move: one step to the next position, or `count` positions
    // passed inside a match; then the match there is cut.
    void MoveOn(unsigned count, bool inMatch) {
        if (count == 1 && !inMatch)
            Step();
        else
            Pass(count);
        Cut();
    }
    // Moves on to position `end`, writing the word of every position before
    // it, from the current one, to `words`. No match may be cut before `end`:
    // it stays at least kMaxMatch positions before the end of the input.
    void RecordTo(uint32_t end, uint32_t* words);

private:
    // Moves the window down by the dictionary size and reads more input.
    void Slide();

    CScanInput* m_input;
    std::unique_ptr<CMatchFinder> m_finder;
    uint32_t m_nTotal;
    uint32_t m_nPosition; // input offset of the current position
    uint32_t m_nRead;     // input offset of the next byte to read
};

} // namespace lha
