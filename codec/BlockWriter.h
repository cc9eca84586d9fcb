#pragma once
// The encoder's symbol buffer and the writing of one block: the three code
// tables, then the buffered symbols with their codes.

#include "codec/BitStream.h"
#include "codec/HuffmanBuild.h"
#include "codec/LhaFormat.h"

#include <bit>
#include <cstdint>

namespace lha {

class CBlockWriter {
public:
    explicit CBlockWriter(CBitStream& bits) : m_bits(bits) {}
    CBlockWriter(const CBlockWriter&) = delete;
    CBlockWriter& operator=(const CBlockWriter&) = delete;

    // Buffers one symbol: a literal byte (below 256) or the symbol of a match
    // with its distance value; writes a block first when the buffer is full.
    void Put(unsigned symbol, unsigned distance) {
        if (m_nSymbols % kGroup == 0)
            StartGroup();
        m_symbols[m_nSymbols++] = static_cast<uint16_t>(symbol);
        ++m_cFreq[symbol];
        ++m_nFill;
        if (symbol >= 256) {
            m_distances[m_nMatches++] = static_cast<uint16_t>(distance);
            m_nFill += 2;
            ++m_pFreq[std::bit_width(distance)];
        }
    }
    // Writes every buffered symbol as one block, also when there are none.
    void WriteBlock();

private:
    // Blocks end where a byte buffer of this size, holding each group of
    // eight symbols after a flag byte, a literal in one byte and a match in
    // three, would be nearly full. Symbols and distances are kept apart in
    // 16-bit arrays instead: stores to them cannot touch the encoder's other
    // fields, which then stay in registers.
    static constexpr unsigned kBufferSize = 16384;
    // A new group of eight symbols takes at most 25 bytes.
    static constexpr unsigned kBlockFill = kBufferSize - 24;
    static constexpr unsigned kGroup = 8;

    // The flag byte of the next eight symbols, after the block when the
    // buffer is full.
    void StartGroup();
    void WriteCodeTables(unsigned root);
    void WriteSmallTable(unsigned n, unsigned countBits, bool withZ);
    void WriteLiteralLengths(unsigned count);
    void WriteSymbols(unsigned count);
    void WriteCode(unsigned symbol, const uint8_t* len, const uint16_t* code) {
        m_bits.WriteBits(code[symbol], len[symbol]);
    }

    CBitStream& m_bits;
    CHuffmanBuilder m_builder;
    unsigned m_nFill = 0; // bytes that the symbols take in the byte buffer
    unsigned m_nSymbols = 0;
    unsigned m_nMatches = 0;
    uint16_t m_cFreq[2 * kNC - 1] = {};
    uint16_t m_pFreq[2 * kNP - 1] = {};
    uint16_t m_tFreq[2 * kNT - 1] = {};
    uint8_t m_cLen[kNC] = {};
    uint16_t m_cCode[kNC] = {};
    uint8_t m_ptLen[kNT] = {}; // the code-length code, later the distance code
    uint16_t m_ptCode[kNT] = {};
    uint16_t m_symbols[kBufferSize] = {};
    uint16_t m_distances[kBufferSize / 3] = {};
};

} // namespace lha
