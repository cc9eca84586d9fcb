/*
 * Buffers the encoder's symbols and writes them out block by block, each block being a 16-bit
 * symbol count, the code tables and the coded symbols. Symbol and distance frequencies gathered
 * during buffering give the Huffman codes, and the counts are cleared once the block is out. One
 * pair of small arrays holds first the code-length code and then the distance code, so the tables
 * must be built and written in stream order.
 */
#include "codec/BlockWriter.h"

#include <bit>
#include <cstring>

namespace lha {

namespace {

// Calls sink(symbol, extra bit count, extra value) for each code-length symbol
// that describes the first `count` literal/length code lengths.
template <class Sink> void EmitCodeLengthSymbols(const uint8_t* len, unsigned count, Sink sink) {
    // Symbols 0 to 2 describe runs of zero lengths, so a nonzero length l is sent as l + 2.
    for (unsigned i = 0; i < count;) {
        const unsigned l = len[i++];
        if (l != 0) {
            sink(l + 2, 0, 0);
            continue;
        }
        unsigned run = 1;
        while (i < count && len[i] == 0) {
            ++i;
            ++run;
        }
        if (run <= 2) {
            for (; run > 0; --run)
                sink(0, 0, 0);
        } else if (run <= 18) {
            sink(1, 4, run - 3);
        } else if (run == 19) {
            // Nineteen zeros fall between the two run symbols: symbol 1 reaches 3 + 15 = 18 and
            // symbol 2 starts at 20. One single zero and a run of 18 cover them.
            sink(0, 0, 0);
            sink(1, 4, 15);
        } else {
            sink(2, kCountBitsC, run - 20);
        }
    }
}

unsigned WithoutTrailingZeros(const uint8_t* len, unsigned n) {
    while (n > 0 && len[n - 1] == 0)
        --n;
    return n;
}

} // namespace

void CBlockWriter::StartGroup() {
    // The fill is at most 16359 when a group starts and grows by at most 25, so it never passes
    // 16384 and both arrays stay within bounds.
    if (m_nFill >= kBlockFill) {
        WriteBlock();
        m_nFill = 0;
    }
    ++m_nFill;
}

void CBlockWriter::WriteBlock() {
    const unsigned root = m_builder.Build(kNC, m_cFreq, m_cLen, m_cCode);
    // With a single distinct symbol the root is that symbol and its own frequency is the count;
    // with none it is symbol 0, whose frequency is 0.
    const unsigned count = m_cFreq[root]; // the sum of all frequencies
    m_bits.WriteBits(count, 16);
    WriteCodeTables(root);
    WriteSymbols(count);
    m_nSymbols = 0;
    m_nMatches = 0;
    // Only the leaf counts need clearing, since Build sets each inner node's sum before using it.
    std::memset(m_cFreq, 0, kNC * sizeof m_cFreq[0]);
    std::memset(m_pFreq, 0, kNP * sizeof m_pFreq[0]);
}

void CBlockWriter::WriteCodeTables(unsigned root) {
    if (root >= kNC) {
        const unsigned count = WithoutTrailingZeros(m_cLen, kNC);
        std::memset(m_tFreq, 0, kNT * sizeof m_tFreq[0]);
        // The same walk runs again in WriteLiteralLengths, so the symbols counted here are exactly
        // those written there.
        EmitCodeLengthSymbols(m_cLen, count,
                              [this](unsigned symbol, unsigned, unsigned) { ++m_tFreq[symbol]; });
        const unsigned tRoot = m_builder.Build(kNT, m_tFreq, m_ptLen, m_ptCode);
        if (tRoot >= kNT) {
            WriteSmallTable(kNT, kCountBitsT, true);
        } else {
            m_bits.WriteBits(0, kCountBitsT);
            m_bits.WriteBits(tRoot, kCountBitsT);
        }
        WriteLiteralLengths(count);
    } else {
        // A lone literal/length symbol has a zero-bit code. The reader still expects a code-length
        // table first, so an empty one naming symbol 0 precedes it.
        m_bits.WriteBits(0, kCountBitsT);
        m_bits.WriteBits(0, kCountBitsT);
        m_bits.WriteBits(0, kCountBitsC);
        m_bits.WriteBits(root, kCountBitsC);
    }
    // This overwrites the code-length code, which WriteLiteralLengths has finished with by now.
    const unsigned pRoot = m_builder.Build(kNP, m_pFreq, m_ptLen, m_ptCode);
    if (pRoot >= kNP) {
        WriteSmallTable(kNP, kCountBitsP, false);
    } else {
        m_bits.WriteBits(0, kCountBitsP);
        m_bits.WriteBits(pRoot, kCountBitsP);
    }
}

void CBlockWriter::WriteSmallTable(unsigned n, unsigned countBits, bool withZ) {
    const unsigned count = WithoutTrailingZeros(m_ptLen, n);
    m_bits.WriteBits(count, countBits);
    for (unsigned i = 0; i < count;) {
        const unsigned l = m_ptLen[i++];
        // Lengths from 7 up are written in unary: 9 gives (1 << 6) - 2 = 62, or 111110 in six
        // bits.
        if (l <= 6)
            m_bits.WriteBits(l, 3);
        else
            m_bits.WriteBits((1u << (l - 3)) - 2, l - 3);
        // The skipped zeros may carry i past count, which just ends the loop.
        if (withZ && i == kZFieldAfter) {
            while (i < 6 && m_ptLen[i] == 0)
                ++i;
            m_bits.WriteBits(i - kZFieldAfter, 2);
        }
    }
}

void CBlockWriter::WriteLiteralLengths(unsigned count) {
    m_bits.WriteBits(count, kCountBitsC);
    EmitCodeLengthSymbols(m_cLen, count, [this](unsigned symbol, unsigned bits, unsigned value) {
        WriteCode(symbol, m_ptLen, m_ptCode);
        m_bits.WriteBits(value, bits);
    });
}

void CBlockWriter::WriteSymbols(unsigned count) {
    // The codes gather in a local word, which stays in a register: stores
    // into byte buffers could touch any field as far as the compiler knows.
    uint64_t pending = 0;
    unsigned pendingBits = 0;
    const auto put = [&](unsigned value, unsigned bits) {
        // The value must have no bits above its length, since it is ORed in unmasked. Fewer than
        // 32 bits wait between calls, so a code of up to 16 more fits easily.
        pending = pending << bits | value;
        pendingBits += bits;
        if (pendingBits >= 32) {
            pendingBits -= 32;
            const auto word = static_cast<unsigned>(pending >> pendingBits);
            m_bits.WriteBits(word >> 16, 16);
            m_bits.WriteBits(word & 0xFFFF, 16);
        }
    };
    const uint16_t* distance = m_distances;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned symbol = m_symbols[i];
        put(m_cCode[symbol], m_cLen[symbol]);
        if (symbol < 256)
            continue;
        const unsigned value = *distance++;
        // The slot is the bit width, which implies the top bit. Distance value 13 has slot 4 and
        // sends 13 - 8 = 5 in three extra bits.
        const unsigned slot = std::bit_width(value);
        put(m_ptCode[slot], m_ptLen[slot]);
        if (slot > 1)
            put(value & ((1u << (slot - 1)) - 1), slot - 1);
    }
    // Fewer than 32 bits are left, in at most two pieces of 16.
    if (pendingBits > 16) {
        pendingBits -= 16;
        m_bits.WriteBits(static_cast<unsigned>(pending >> pendingBits) & 0xFFFF, 16);
    }
    m_bits.WriteBits(static_cast<unsigned>(pending) & ((1u << pendingBits) - 1), pendingBits);
}

} // namespace lha
