#pragma once
// Building the encoder's static Huffman codes: a heap-built tree, leaf depths
// limited to 16 bits, canonical code values.

#include "codec/LhaFormat.h"

#include <cstdint>

namespace lha {

class CHuffmanBuilder {
public:
    // Builds a code for the `n` symbols counted in `freq` (2n - 1 entries: the
    // sums of the tree nodes land behind the symbols) into `len` and `code`.
    // Returns the root: a node number of n or more, or, when fewer than two
    // symbols occur, that symbol (0 when none) with every length left 0.
    unsigned Build(unsigned n, uint16_t* freq, uint8_t* len, uint16_t* code);

private:
    void SiftDown(unsigned i);
    void CountDepths(unsigned node, unsigned depth);
    void AssignLengths(unsigned root, const uint16_t* leaves, uint8_t* len);

    unsigned m_n = 0;
    unsigned m_heapSize = 0;
    const uint16_t* m_freq = nullptr;
    uint16_t m_heap[kNC + 1] = {};
    uint16_t m_left[kTreeSize] = {};
    uint16_t m_right[kTreeSize] = {};
    uint16_t m_lenCount[kMaxCodeLen + 1] = {};
};

} // namespace lha
