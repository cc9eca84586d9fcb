#pragma once
// The encoder's match finder: the dictionary's positions in a trie of their
// following bytes, with branch nodes that record where their strings part,
// children found through one hash table, and positions kept current by
// percolating updates. The parse depends on which of several equal matches
// is found, so the updates follow one fixed order.

#include "codec/LhaFormat.h"

#include <cstdint>

namespace lha {

class CMatchFinder {
public:
    // Input is read from index kDicSize on; the current index runs from
    // kDicSize to 2 * kDicSize - 1 before the window slides down.
    static constexpr unsigned kWindowSize = 2 * kDicSize + kMaxMatch;

    CMatchFinder();
    CMatchFinder(const CMatchFinder&) = delete;
    CMatchFinder& operator=(const CMatchFinder&) = delete;

    // Adds the string at m_nPos and leaves its longest earlier match (up to
    // kMaxMatch bytes, maybe past the end of the input) in m_nMatchLen and
    // m_nMatchPos. A previous match of 4 or more bytes is the starting point.
    void Insert();
    // Removes the string that leaves the dictionary: the one whose leaf
    // number m_nPos is about to take.
    void Delete();

    uint8_t m_window[kWindowSize] = {};
    unsigned m_nPos = kDicSize;
    unsigned m_nMatchPos = 0;
    int m_nMatchLen = 0;

private:
    static constexpr unsigned kNil = 0;
    static constexpr unsigned kRoots = kDicSize + 256; // branch nodes, then roots
    static constexpr unsigned kNodes = 2 * kDicSize;   // branch nodes, then leaves
    static constexpr unsigned kHashSlots = kRoots + 16 * 255;
    static constexpr unsigned kPercFlag = 0x8000;

    static unsigned Slot(unsigned parent, unsigned byte) { return kNodes + parent + 16 * byte; }
    unsigned FindChild(unsigned parent, unsigned byte);
    void LinkChild(unsigned parent, unsigned byte, unsigned child);
    void TakePlace(unsigned node, unsigned replaced);
    void Unlink(unsigned node);
    void Split(unsigned old);
    void PercolateFrom(unsigned node);
    void DropBranch(unsigned branch);

    unsigned m_nFreeNode = 1;
    uint8_t m_level[kRoots] = {};
    uint8_t m_childCount[kRoots] = {};
    uint16_t m_position[kRoots] = {};
    uint16_t m_parent[kNodes] = {};
    uint16_t m_prev[kNodes] = {};
    uint16_t m_next[kNodes + kHashSlots] = {};
};

} // namespace lha
