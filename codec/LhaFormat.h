#pragma once
// Sizes and limits of the -lh5- stream and its container, shared by both directions.

#include <cstdint>

namespace lha {

inline constexpr unsigned kDicSize = 8192;  // largest distance + 1
inline constexpr unsigned kMaxMatch = 256;  // longest match
inline constexpr unsigned kThreshold = 3;   // shortest match
inline constexpr unsigned kNC = 510;        // literal/length alphabet
inline constexpr unsigned kNP = 14;         // distance-slot alphabet
inline constexpr unsigned kNT = 19;         // code-length alphabet
inline constexpr unsigned kMaxCodeLen = 16; // longest Huffman code
inline constexpr unsigned kCountBitsC = 9;  // width of the literal/length table count
inline constexpr unsigned kCountBitsT = 5;  // width of the code-length table count
inline constexpr unsigned kCountBitsP = 4;  // width of the distance table count
inline constexpr unsigned kZFieldAfter = 3; // the Z field follows the third code-length entry
inline constexpr unsigned kTreeSize = 2 * kNC - 1; // tree nodes of the largest code

inline constexpr uint32_t kStoredFlag = 0x80000000u;
inline constexpr uint32_t kMaxLength = 0x7FFFFFFFu;

// Literal/length symbol of a match of `length` bytes.
constexpr unsigned MatchSymbol(unsigned length) {
    return length + 256 - kThreshold;
}

} // namespace lha
