#include "codec/MatchFinder.h"

#include <cstring>
#include <vector>

namespace lha {

void CMatchFinder::LiveLeaves(uint16_t* live) const {
    // A replaced leaf points to a newer one, so the walks form no cycles;
    // each leaf is settled once, the walks sharing what they found.
    constexpr uint16_t kUnknown = 0xFFFF;
    std::fill(live, live + kDicSize, kUnknown);
    std::vector<unsigned> walk;
    for (unsigned leaf = kDicSize; leaf < kNodes; ++leaf) {
        unsigned r = leaf;
        while (r >= kDicSize && r < kNodes && live[r - kDicSize] == kUnknown &&
               m_link[r].parent == kNil && walk.size() < kDicSize) {
            walk.push_back(r);
            r = m_link[r].next;
        }
        unsigned end = kNil;
        if (r >= kDicSize && r < kNodes)
            end = live[r - kDicSize] != kUnknown ? live[r - kDicSize]
                  : m_link[r].parent != kNil     ? r
                                                 : kNil;
        for (const unsigned passed : walk)
            live[passed - kDicSize] = static_cast<uint16_t>(end);
        if (live[leaf - kDicSize] == kUnknown)
            live[leaf - kDicSize] = static_cast<uint16_t>(end);
        walk.clear();
    }
}

bool CMatchFinder::SameState(const CMatchFinder& other) const {
    if (m_nPos != other.m_nPos || m_nMatchPos != other.m_nMatchPos ||
        m_nMatchLen != other.m_nMatchLen ||
        std::memcmp(m_window, other.m_window, sizeof m_window) != 0)
        return false;
    // Branch node numbers depend on the order the free list handed them out;
    // pair them, starting from the leaves, and require the pairing to be one
    // to one.
    std::vector<uint16_t> pairOf(kDicSize, kNil);
    std::vector<uint16_t> pairedBy(kDicSize, kNil);
    std::vector<unsigned> paired;
    const auto pairParents = [&](unsigned mine, unsigned theirs) {
        if (mine == kNil || theirs == kNil || mine >= kDicSize || theirs >= kDicSize)
            return mine == theirs; // roots keep their numbers
        if (pairOf[mine] == kNil && pairedBy[theirs] == kNil) {
            pairOf[mine] = static_cast<uint16_t>(theirs);
            pairedBy[theirs] = static_cast<uint16_t>(mine);
            paired.push_back(mine);
            return true;
        }
        return pairOf[mine] == theirs;
    };
    std::vector<uint16_t> myLive(kDicSize);
    std::vector<uint16_t> theirLive(kDicSize);
    LiveLeaves(myLive.data());
    other.LiveLeaves(theirLive.data());
    for (unsigned leaf = kDicSize; leaf < kNodes; ++leaf) {
        const unsigned mine = m_link[leaf].parent;
        const unsigned theirs = other.m_link[leaf].parent;
        if ((mine == kNil) != (theirs == kNil) ||
            myLive[leaf - kDicSize] != theirLive[leaf - kDicSize] || !pairParents(mine, theirs))
            return false;
    }
    for (size_t i = 0; i < paired.size(); ++i) {
        const unsigned mine = paired[i];
        const unsigned theirs = pairOf[mine];
        const Branch& a = m_branch[mine];
        const Branch& b = other.m_branch[theirs];
        if (a.position != b.position || a.level != b.level || a.childCount != b.childCount ||
            !pairParents(m_link[mine].parent, other.m_link[theirs].parent))
            return false;
    }
    // Every branch node in a trie has leaves below it, so both tries hold
    // exactly the paired ones when their numbers of branch nodes agree.
    unsigned mineInTrie = 0;
    unsigned theirsInTrie = 0;
    for (unsigned node = 1; node < kDicSize; ++node) {
        mineInTrie += m_link[node].parent != kNil;
        theirsInTrie += other.m_link[node].parent != kNil;
    }
    return mineInTrie == paired.size() && theirsInTrie == paired.size();
}

} // namespace lha
