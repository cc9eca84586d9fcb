#pragma once
// Building the decoder's lookup tables from code lengths.

#include <cstdint>

namespace lha {

// A table entry: the symbol (below n) or tree node (n or more) in the low
// bits; for a symbol, also the length of its code.
inline constexpr unsigned kEntryValueMask = 0x7FF;
inline constexpr unsigned kEntryLengthShift = 11;

// Makes `table` (2^tableBits entries) decode the canonical code given by the
// `n` lengths in `len`: an entry's value below n is the symbol of the code
// that starts with those bits; a value of n or more is a tree node, whose
// `left` / `right` children (symbols or nodes, indexed by node, kTreeSize
// entries) the following bits choose.
// Throws CFileException::invalidFile unless the lengths form a complete
// prefix code of at most 16 bits.
void BuildDecodeTable(unsigned n, const uint8_t* len, unsigned tableBits, uint16_t* table,
                      uint16_t* left, uint16_t* right);

} // namespace lha
