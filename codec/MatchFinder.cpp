#include "codec/MatchFinder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lha {

namespace {

// A position stored before the last window slide stands kDicSize lower.
int Unslid(unsigned position, unsigned current) {
    const int value = static_cast<int>(position);
    return value >= static_cast<int>(current) ? value - static_cast<int>(kDicSize) : value;
}

// The length of the common prefix of `a` and `b`, which is at least `from`,
// counted up to `limit`. Reads up to 7 bytes past a + limit and b + limit.
int CommonLength(const uint8_t* a, const uint8_t* b, int from, int limit) {
    for (int i = from; i < limit; i += 8) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        if (const uint64_t diff = x ^ y; diff != 0) {
            const int same = std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                                        : std::countl_zero(diff);
            return std::min(limit, i + same / 8);
        }
    }
    return limit;
}

} // namespace

CMatchFinder::CMatchFinder() {
    for (unsigned root = kDicSize; root < kRoots; ++root)
        m_branch[root].level = 1;
    for (unsigned node = 1; node < kDicSize - 1; ++node)
        m_link[node].next = static_cast<uint16_t>(node + 1);
}

void CMatchFinder::TakePlace(unsigned node, unsigned replaced) {
    unsigned t = m_link[replaced].prev;
    m_link[node].prev = static_cast<uint16_t>(t);
    NextOf(t) = static_cast<uint16_t>(node);
    t = m_link[replaced].next;
    m_link[node].next = static_cast<uint16_t>(t);
    m_link[t].prev = static_cast<uint16_t>(node);
}

void CMatchFinder::Split(unsigned old) {
    const unsigned fresh = m_nFreeNode;
    m_nFreeNode = m_link[fresh].next;
    m_branch[fresh].childCount = 0;
    TakePlace(fresh, old);
    m_link[fresh].parent = m_link[old].parent;
    m_branch[fresh].level = static_cast<uint8_t>(m_nMatchLen);
    m_branch[fresh].position = static_cast<uint16_t>(m_nPos);
    LinkChild(fresh, Slot(fresh, m_window[m_nMatchPos + m_nMatchLen]), old);
    LinkChild(fresh, Slot(fresh, m_window[m_nPos + m_nMatchLen]), m_nPos);
}

void CMatchFinder::PercolateFrom(unsigned node) {
    while (m_branch[node].position & kPercFlag) {
        m_branch[node].position = static_cast<uint16_t>(m_nPos);
        node = m_link[node].parent;
    }
    if (node < kDicSize)
        m_branch[node].position = static_cast<uint16_t>(m_nPos | kPercFlag);
}

void CMatchFinder::InsertAfterMatch() {
    // Start below the node that the previous match reached: this string
    // shares at least len - 1 bytes with the one after its source.
    const int len = m_nMatchLen - 1;
    unsigned r = (m_nMatchPos + 1) | kDicSize;
    unsigned q;
    while ((q = m_link[r].parent) == kNil)
        r = m_link[r].next; // that leaf was replaced by a newer, equal one
    while (m_branch[q].level >= len) {
        r = q;
        q = m_link[q].parent;
    }
    PercolateFrom(q);
    Descend(q, r, len);
}

void CMatchFinder::Descend(unsigned q, unsigned r, int len) {
    const unsigned p = m_nPos;
    unsigned pos;
    const uint8_t* here = m_window + p;
    for (;;) {
        int limit;
        if (r >= kDicSize) {
            limit = kMaxMatch;
            pos = r;
        } else {
            limit = m_branch[r].level;
            pos = m_branch[r].position & ~kPercFlag;
        }
        if (pos >= p)
            pos -= kDicSize;
        len = CommonLength(here, m_window + pos, len, limit);
        m_nMatchLen = len;
        m_nMatchPos = pos;
        if (len < limit) {
            Split(r);
            return;
        }
        if (len >= static_cast<int>(kMaxMatch))
            break;
        m_branch[r].position = static_cast<uint16_t>(p);
        q = r;
        const unsigned slot = Slot(q, here[len]);
        r = FindChild(q, slot);
        if (r == kNil) {
            LinkChild(q, slot, p);
            return;
        }
        ++len;
    }
    ReplaceLeaf(r, q);
}

// The new string equals leaf `old` (a child of `parent`) over the longest
// match: it takes the leaf's place, and the leaf points to it for a later
// start from there.
void CMatchFinder::ReplaceLeaf(unsigned old, unsigned parent) {
    TakePlace(m_nPos, old);
    m_link[m_nPos].parent = static_cast<uint16_t>(parent);
    m_link[old].parent = kNil;
    m_link[old].next = static_cast<uint16_t>(m_nPos);
}

unsigned CMatchFinder::SkipRun(unsigned count) {
    // The leaf at m_nPos replaced the one before it over kMaxMatch bytes, so
    // Insert would start from it, find it equal again and replace it in turn:
    // each new leaf takes the hash-list place of the one before it.
    const unsigned first = m_nPos;
    if (!InRun())
        return 0;
    const unsigned parent = m_link[first].parent;
    if (m_branch[parent].level >= kMaxMatch - 1)
        return 0;
    const unsigned end = std::min(first + count, 2 * kDicSize - 1);
    const unsigned before = m_link[first].prev;
    const unsigned after = m_link[first].next;
    unsigned last = first;
    while (last < end && m_link[last + 1].parent == kNil &&
           m_window[last + kMaxMatch] == m_window[last + kMaxMatch - 1])
        ++last;
    if (last == first)
        return 0;
    // Roots never carry the percolation flag: nothing climbs from them.
    for (m_nPos = first + 1; parent < kDicSize && m_nPos <= last; ++m_nPos)
        PercolateFrom(parent);
    m_nPos = last;
    for (unsigned leaf = first; leaf < last; ++leaf)
        m_link[leaf] = Link{static_cast<uint16_t>(leaf + 1), kNil, static_cast<uint16_t>(before)};
    m_link[last] = Link{static_cast<uint16_t>(after), static_cast<uint16_t>(parent),
                        static_cast<uint16_t>(before)};
    NextOf(before) = static_cast<uint16_t>(last);
    m_link[after].prev = static_cast<uint16_t>(last);
    m_nMatchPos = last - 1;
    return last - first;
}

// Removes a branch node left with one child, which takes its place. The
// newest position below it moves up into the ancestors that were waiting for
// a percolating update.
void CMatchFinder::DropBranch(unsigned branch) {
    const unsigned p = m_nPos;
    const int first = Unslid(m_branch[branch].position & ~kPercFlag, p);
    int newest = first;
    unsigned q = m_link[branch].parent;
    while (m_branch[q].position & kPercFlag) {
        const int u = Unslid(m_branch[q].position & ~kPercFlag, p);
        if (u > newest)
            newest = u;
        m_branch[q].position = static_cast<uint16_t>(newest | kDicSize);
        q = m_link[q].parent;
    }
    if (q < kDicSize) {
        const int u = Unslid(m_branch[q].position, p);
        if (u > newest)
            newest = u;
        m_branch[q].position = static_cast<uint16_t>(newest | kDicSize | kPercFlag);
    }
    const unsigned child =
        FindChild(branch, Slot(branch, m_window[first + m_branch[branch].level]));
    Unlink(child);
    TakePlace(child, branch);
    m_link[child].parent = m_link[branch].parent;
    m_link[branch].parent = kNil;
    m_link[branch].next = static_cast<uint16_t>(m_nFreeNode);
    m_nFreeNode = branch;
}

} // namespace lha
