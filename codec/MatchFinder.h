#pragma once
// The encoder's match finder: the dictionary's positions in a trie of their
// following bytes, with branch nodes that record where their strings part,
// children found through one hash table, and positions kept current by
// percolating updates. The parse depends on which of several equal matches
// is found, so the updates follow one fixed order.

#include "codec/LhaFormat.h"

#include <cstdint>
#include <memory>

namespace lha {

class CMatchFinder {
public:
    // Input is read from index kDicSize on; the current index runs from
    // kDicSize to 2 * kDicSize - 1 before the window slides down.
    static constexpr unsigned kWindowSize = 2 * kDicSize + kMaxMatch;

    CMatchFinder();
    CMatchFinder& operator=(const CMatchFinder&) = delete;

    // A finder in the same state: it holds no pointers, so a copy of every
    // member is one.
    std::unique_ptr<CMatchFinder> Clone() const {
        return std::unique_ptr<CMatchFinder>(new CMatchFinder(*this));
    }
    // Whether `other` will find the same matches as this finder from here on,
    // given the same input: the same window, position and last match, and the
    // same trie with the same positions and flags in its nodes. Branch nodes
    // may carry other numbers; they are paired through the leaves below them.
    bool SameState(const CMatchFinder& other) const;

    // Adds the string at m_nPos and leaves its longest earlier match (up to
    // kMaxMatch bytes, maybe past the end of the input) in m_nMatchLen and
    // m_nMatchPos. A previous match of 4 or more bytes is the starting point.
    void Insert() {
        if (m_nMatchLen >= 4) {
            InsertAfterMatch();
            return;
        }
        const unsigned q = m_window[m_nPos] + kDicSize;
        const unsigned slot = Slot(q, m_window[m_nPos + 1]);
        const unsigned r = FindChild(q, slot);
        if (r == kNil) {
            LinkChild(q, slot, m_nPos);
            m_nMatchLen = 1;
            return;
        }
        Descend(q, r, 2);
    }
    // Removes the string that leaves the dictionary: the one whose leaf
    // number m_nPos is about to take.
    void Delete() {
        const unsigned p = m_nPos;
        const unsigned r = m_link[p].parent;
        if (r == kNil)
            return;
        Unlink(p);
        m_link[p].parent = kNil;
        if (r < kDicSize && --m_branch[r].childCount <= 1)
            DropBranch(r);
    }
    // Delete, then Insert: the step at every new position.
    void Next() {
        Delete();
        Insert();
    }
    // Moves on by up to `count` positions (Delete and Insert at each) for as
    // long as each one only repeats the step before it: the previous string
    // replaced its equal neighbour one byte back, the next one equals this
    // one over the longest match, and nothing leaves the dictionary. Stops
    // before the window end. Returns the number of positions passed.
    unsigned SkipRun(unsigned count);
    // Whether SkipRun may pass the next position: the last Insert replaced
    // the leaf one byte back over the longest match.
    bool InRun() const {
        return m_nMatchLen == static_cast<int>(kMaxMatch) && m_nMatchPos + 1 == m_nPos;
    }

    // Eight bytes of slack let comparisons load whole words near the end.
    uint8_t m_window[kWindowSize + 8] = {};
    unsigned m_nPos = kDicSize;
    unsigned m_nMatchPos = 0;
    int m_nMatchLen = 0;

private:
    CMatchFinder(const CMatchFinder&) = default;

    static constexpr unsigned kNil = 0;
    static constexpr unsigned kRoots = kDicSize + 256; // branch nodes, then roots
    static constexpr unsigned kNodes = 2 * kDicSize;   // branch nodes, then leaves
    // A node has at most one child per byte, so the child found does not
    // depend on the hash; a wide one keeps the lists short. Slot numbers
    // follow the node numbers and stay below 2^16.
    static constexpr unsigned kHashBits = 15;
    static constexpr unsigned kHashSlots = 1u << kHashBits;
    static constexpr unsigned kPercFlag = 0x8000;

    static unsigned Slot(unsigned parent, unsigned byte) {
        return kNodes + ((((parent << 8) | byte) * 0x9E3779B1u) >> (32 - kHashBits));
    }
    // The child of `parent` whose strings continue with the byte that gave `slot`.
    unsigned FindChild(unsigned parent, unsigned slot) {
        unsigned r = m_head[slot - kNodes];
        m_link[kNil].parent = static_cast<uint16_t>(parent); // stops the walk at the list's end
        while (m_link[r].parent != parent)
            r = m_link[r].next;
        return r;
    }
    void LinkChild(unsigned parent, unsigned slot, unsigned child) {
        const unsigned head = m_head[slot - kNodes];
        m_head[slot - kNodes] = static_cast<uint16_t>(child);
        m_link[child].next = static_cast<uint16_t>(head);
        m_link[head].prev = static_cast<uint16_t>(child);
        m_link[child].prev = static_cast<uint16_t>(slot);
        m_link[child].parent = static_cast<uint16_t>(parent);
        ++m_branch[parent].childCount;
    }
    // The link to the node after `t`: t is a node or a hash slot.
    uint16_t& NextOf(unsigned t) { return t >= kNodes ? m_head[t - kNodes] : m_link[t].next; }
    void TakePlace(unsigned node, unsigned replaced);
    void Unlink(unsigned node) {
        const unsigned before = m_link[node].prev;
        const unsigned after = m_link[node].next;
        NextOf(before) = static_cast<uint16_t>(after);
        m_link[after].prev = static_cast<uint16_t>(before);
    }
    // Insert from the node that the previous match of 4 or more bytes reached.
    void InsertAfterMatch();
    // Insert below `q`, from its child `r`, whose strings share `len` bytes with this one.
    void Descend(unsigned q, unsigned r, int len);
    void Split(unsigned old);
    void PercolateFrom(unsigned node);
    void ReplaceLeaf(unsigned old, unsigned parent);
    void DropBranch(unsigned branch);
    // For each leaf, the leaf in the trie that a start from it reaches
    // through replaced leaves (kNil where the walk leads nowhere).
    void LiveLeaves(uint16_t* live) const;

    // What a search step reads together lies together: a node's hash-list
    // links with its parent, a branch node's level with its position.
    struct Link {
        uint16_t next;   // next in the hash list
        uint16_t parent; // kNil when not in the trie
        uint16_t prev;   // previous in the hash list, or the slot when first
    };
    struct Branch {
        uint16_t position; // a string below the node, with kPercFlag
        uint8_t level;     // bytes that all strings below share
        uint8_t childCount;
    };

    unsigned m_nFreeNode = 1;
    Branch m_branch[kRoots] = {};
    Link m_link[kNodes] = {};
    uint16_t m_head[kHashSlots] = {}; // first node of each hash slot's list
};

} // namespace lha
