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
        m_nFlagMask >>= 1;
        if (m_nFlagMask == 0)
            StartGroup();
        m_buffer[m_nFill++] = static_cast<uint8_t>(symbol);
        ++m_cFreq[symbol];
        if (symbol >= 256) {
            m_buffer[m_nFlagPos] |= static_cast<uint8_t>(m_nFlagMask);
            m_buffer[m_nFill++] = static_cast<uint8_t>(distance >> 8);
            m_buffer[m_nFill++] = static_cast<uint8_t>(distance);
            ++m_pFreq[std::bit_width(distance)];
        }
    }
    // Writes every buffered symbol as one block, also when there are none.
    void WriteBlock();

private:
    static constexpr unsigned kBufferSize = 16384;
    // A new group of eight symbols takes at most 25 bytes.
    static constexpr unsigned kBlockFill = kBufferSize - 24;

    static constexpr unsigned kMatchFlag = 0x80;

    // A new flag byte for the next eight symbols, after the block when the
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
    unsigned m_nFlagPos = 0;
    unsigned m_nFill = 0;
    unsigned m_nFlagMask = 0;
    uint16_t m_cFreq[2 * kNC - 1] = {};
    uint16_t m_pFreq[2 * kNP - 1] = {};
    uint16_t m_tFreq[2 * kNT - 1] = {};
    uint8_t m_cLen[kNC] = {};
    uint16_t m_cCode[kNC] = {};
    uint8_t m_ptLen[kNT] = {}; // the code-length code, later the distance code
    uint16_t m_ptCode[kNT] = {};
    uint8_t m_buffer[kBufferSize] = {};
};

} // namespace lha
