/*
 * Turns code lengths into a lookup table, with trees for codes longer than the table index. The
 * lengths are counted and checked before the table is touched, so the filling loops can rely on a
 * complete code. Symbols of equal length take consecutive codes in symbol order.
 */
#include "codec/HuffmanTable.h"

#include "codec/LhaFormat.h"
#include "common/File.h"

namespace lha {

namespace {

[[noreturn]] void Corrupt() {
    throw CFileException(CFileException::invalidFile, 0);
}

} // namespace

void BuildDecodeTable(unsigned n, const uint8_t* len, unsigned tableBits, uint16_t* table,
                      uint16_t* left, uint16_t* right) {
    uint32_t count[kMaxCodeLen + 1] = {};
    for (unsigned i = 0; i < n; ++i) {
        if (len[i] > kMaxCodeLen)
            Corrupt();
        ++count[len[i]];
    }
    // start[l]: the first code of length l, left-aligned in 16 bits.
    uint32_t start[kMaxCodeLen + 2];
    start[1] = 0;
    for (unsigned l = 1; l <= kMaxCodeLen; ++l)
        start[l + 1] = start[l] + (count[l] << (kMaxCodeLen - l));
    // Lengths 1, 2, 2 add up to 0x8000 + 2 * 0x4000 = 0x10000 and pass; a lone length 1 stops at
    // 0x8000 and is refused.
    if (start[kMaxCodeLen + 1] != (1u << kMaxCodeLen))
        Corrupt();

    const unsigned shift = kMaxCodeLen - tableBits;
    const uint32_t tableSize = 1u << tableBits;
    // Entries from the first long code on become tree roots; clear what the
    // previous block left there.
    for (uint32_t e = start[tableBits + 1] >> shift; e < tableSize; ++e)
        table[e] = 0;

    unsigned nextNode = n;
    const uint32_t firstTreeBit = 1u << (shift - 1);
    for (unsigned symbol = 0; symbol < n; ++symbol) {
        const unsigned l = len[symbol];
        if (l == 0)
            continue;
        const uint32_t code = start[l];
        start[l] += 1u << (kMaxCodeLen - l);
        if (l <= tableBits) {
            const uint32_t first = code >> shift;
            // With 12 table bits, a 10-bit code fills 1 << 2 = 4 entries, one for each value of
            // the bits after it.
            const uint32_t last = first + (1u << (tableBits - l));
            for (uint32_t e = first; e < last; ++e)
                table[e] = static_cast<uint16_t>(symbol | l << kEntryLengthShift);
            continue;
        }
        uint16_t* entry = &table[code >> shift];
        uint32_t bit = firstTreeBit;
        for (unsigned depth = tableBits; depth < l; ++depth, bit >>= 1) {
            // Zero marks a missing node, since node numbers start at n. Symbol 0 is stored as zero
            // too, but in a prefix code no other code passes through its leaf.
            if (*entry == 0) {
                if (nextNode >= kTreeSize)
                    Corrupt();
                left[nextNode] = right[nextNode] = 0;
                *entry = static_cast<uint16_t>(nextNode++);
            }
            entry = (code & bit) ? &right[*entry] : &left[*entry];
        }
        *entry = static_cast<uint16_t>(symbol);
    }
}

} // namespace lha
