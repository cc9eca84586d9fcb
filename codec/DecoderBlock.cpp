/*
 * Reads a block's header and turns its code lengths into the lookup tables that the symbol loop
 * uses. The code-length code comes first and decodes the literal/length code's lengths; the
 * distance code then takes over its arrays. Counts, symbols and runs that exceed their limits
 * throw invalidFile.
 */
#include "codec/Decoder.h"
#include "codec/HuffmanTable.h"
#include "common/File.h"

#include <algorithm>

namespace lha {

namespace {

[[noreturn]] void Corrupt() {
    throw CFileException(CFileException::invalidFile, 0);
}

// A table given as one symbol: every code is that symbol, in zero bits.
void SingleSymbol(unsigned value, unsigned n, uint8_t* len, uint16_t* table, unsigned tableSize) {
    if (value >= n)
        Corrupt();
    // Table entries carry the code length in their upper bits, so a bare value makes Decode skip
    // zero bits.
    std::fill_n(len, n, uint8_t{0});
    std::fill_n(table, tableSize, static_cast<uint16_t>(value));
}

} // namespace

void CDecoder::ReadBlockHeader() {
    m_nBlockLeft = m_bits.ReadBits(16);
    if (m_nBlockLeft == 0)
        Corrupt(); // a block holds 1 to 65535 symbols
    // The order matters: ReadLiteralLengths decodes with m_ptTable, which the last call replaces.
    ReadSmallTable(kNT, kCountBitsT, true);
    ReadLiteralLengths();
    ReadSmallTable(kNP, kCountBitsP, false);
}

// 0 to 6 in three bits; 7 to 16 as three 1 bits, then one more 1 bit per
// step above 7, then a 0 bit.
unsigned CDecoder::ReadSmallLength() {
    const unsigned bits = m_bits.PeekBits(16);
    unsigned l = bits >> 13;
    if (l < 7) {
        m_bits.SkipBits(3);
        return l;
    }
    // For 111110 the top three bits give 7, two more ones give 9, and 9 - 3 = 6 bits are consumed.
    // The loop ends even on all ones, with a length that the check below refuses.
    for (unsigned mask = 1u << 12; (bits & mask) != 0; mask >>= 1)
        ++l;
    if (l > kMaxCodeLen)
        Corrupt();
    m_bits.SkipBits(l - 3);
    return l;
}

void CDecoder::ReadSmallTable(unsigned n, unsigned countBits, bool withZ) {
    const unsigned count = m_bits.ReadBits(countBits);
    if (count == 0) {
        SingleSymbol(m_bits.ReadBits(countBits), n, m_ptLen, m_ptTable, 1u << kPTableBits);
        return;
    }
    if (count > n)
        Corrupt();
    unsigned i = 0;
    while (i < count) {
        m_ptLen[i++] = static_cast<uint8_t>(ReadSmallLength());
        if (withZ && i == kZFieldAfter) {
            // Up to three zero lengths that are not written out.
            for (unsigned zeros = m_bits.ReadBits(2); zeros > 0; --zeros)
                m_ptLen[i++] = 0;
        }
    }
    // Clears lengths left over from the code that used this array before.
    std::fill(m_ptLen + i, m_ptLen + n, uint8_t{0});
    BuildDecodeTable(n, m_ptLen, kPTableBits, m_ptTable, m_left, m_right);
}

void CDecoder::ReadLiteralLengths() {
    const unsigned count = m_bits.ReadBits(kCountBitsC);
    if (count == 0) {
        SingleSymbol(m_bits.ReadBits(kCountBitsC), kNC, m_cLen, m_cTable, 1u << kCTableBits);
        return;
    }
    if (count > kNC)
        Corrupt();
    unsigned i = 0;
    while (i < count) {
        const unsigned symbol = DecodeSmall(kNT);
        if (symbol > 2) {
            m_cLen[i++] = static_cast<uint8_t>(symbol - 2);
            continue;
        }
        unsigned zeros = 1;
        if (symbol == 1)
            zeros = m_bits.ReadBits(4) + 3;
        else if (symbol == 2)
            zeros = m_bits.ReadBits(kCountBitsC) + 20;
        // A run may pass count but not the end of the array.
        if (zeros > kNC - i)
            Corrupt();
        std::fill_n(m_cLen + i, zeros, uint8_t{0});
        i += zeros;
    }
    std::fill(m_cLen + i, m_cLen + kNC, uint8_t{0});
    BuildDecodeTable(kNC, m_cLen, kCTableBits, m_cTable, m_left, m_right);
}

} // namespace lha
