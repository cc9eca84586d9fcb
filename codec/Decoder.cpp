#include "codec/Decoder.h"

#include "codec/HuffmanTable.h"
#include "common/File.h"

#include <algorithm>
#include <cstring>

namespace lha {

namespace {

[[noreturn]] void Corrupt() {
    throw CFileException(CFileException::invalidFile, 0);
}

} // namespace

// Follows the tree below `node` with the bits after the table's; a complete
// code ends within 16 bits.
unsigned CDecoder::WalkTree(const Window& w, unsigned node, unsigned n, unsigned tableBits) {
    const unsigned bits = w.Peek(16);
    for (unsigned mask = 1u << (15 - tableBits); node >= n; mask >>= 1) {
        if (mask == 0)
            Corrupt();
        node = (bits & mask) ? m_right[node] : m_left[node];
    }
    return node;
}

// Most codes fit the table and their entry carries their length; longer
// ones continue in the tree.
template <unsigned kTableBits>
inline unsigned CDecoder::Decode(Window& w, const uint16_t* table, const uint8_t* len, unsigned n) {
    const unsigned entry = table[w.Peek(kTableBits)];
    unsigned symbol = entry & kEntryValueMask;
    if (symbol < n) [[likely]] {
        m_bits.Skip(w, entry >> kEntryLengthShift);
        return symbol;
    }
    symbol = WalkTree(w, symbol, n, kTableBits);
    m_bits.Skip(w, len[symbol]);
    return symbol;
}

unsigned CDecoder::DecodeSmall(unsigned n) {
    Window w = m_bits.TakeWindow();
    const unsigned symbol = Decode<kPTableBits>(w, m_ptTable, m_ptLen, n);
    m_bits.PutWindow(w);
    return symbol;
}

// The distance value: slots 0 and 1 stand for themselves, slot s >= 2 for
// 2^(s-1) plus s - 1 extra bits.
unsigned CDecoder::DecodeDistance(Window& w) {
    const unsigned slot = Decode<kPTableBits>(w, m_ptTable, m_ptLen, kNP);
    if (slot < 2)
        return slot;
    const unsigned extra = w.Peek(slot - 1);
    m_bits.Skip(w, slot - 1);
    return (1u << (slot - 1)) + extra;
}

// Copies as much of the current match as fits before `count`; returns the new
// output index. May write up to 7 bytes past `count` (kSlack).
unsigned CDecoder::CopyMatch(uint8_t* out, unsigned i, unsigned count) {
    const unsigned n = std::min(m_nCopyCount, count - i);
    uint8_t* to = out + i;
    const uint8_t* from = to - m_nCopyDistance;
    if (m_nCopyDistance >= 8) {
        // Each word is read from bytes that are already final.
        for (unsigned k = 0; k < n; k += 8)
            std::memcpy(to + k, from + k, 8);
    } else if (m_nCopyDistance == 1) {
        std::memset(to, *from, n);
    } else {
        for (unsigned k = 0; k < n; ++k)
            to[k] = from[k]; // a short pattern repeats
    }
    m_nCopyCount -= n;
    return i + n;
}

void CDecoder::DecodeChunk(unsigned count) {
    // Keep the last kDicSize bytes of output in front of the new chunk.
    std::memmove(m_history, m_history + m_nLastCount, kDicSize);
    m_nLastCount = count;
    uint8_t* out = m_history + kDicSize;
    unsigned i = CopyMatch(out, 0, count);
    // The window and the block's count live in registers while symbols are
    // decoded; the header reader works on the stream itself.
    Window w = m_bits.TakeWindow();
    unsigned blockLeft = m_nBlockLeft;
    while (i < count) {
        if (blockLeft == 0) {
            m_bits.PutWindow(w);
            ReadBlockHeader();
            w = m_bits.TakeWindow();
            blockLeft = m_nBlockLeft;
        }
        --blockLeft;
        const unsigned symbol = Decode<kCTableBits>(w, m_cTable, m_cLen, kNC);
        if (symbol < 256) {
            out[i++] = static_cast<uint8_t>(symbol);
            continue;
        }
        m_nCopyCount = symbol - (256 - kThreshold);
        m_nCopyDistance = DecodeDistance(w) + 1;
        if (m_nCopyDistance > m_nProduced + i)
            Corrupt(); // reaches before the start of the output
        i = CopyMatch(out, i, count);
    }
    m_bits.PutWindow(w);
    m_nBlockLeft = blockLeft;
    m_nProduced += count;
}

} // namespace lha
