#include "codec/MatchFinder.h"

namespace lha {

namespace {

// A position stored before the last window slide stands kDicSize lower.
int Unslid(unsigned position, unsigned current) {
    const int value = static_cast<int>(position);
    return value >= static_cast<int>(current) ? value - static_cast<int>(kDicSize) : value;
}

} // namespace

CMatchFinder::CMatchFinder() {
    for (unsigned root = kDicSize; root < kRoots; ++root)
        m_level[root] = 1;
    for (unsigned node = 1; node < kDicSize - 1; ++node)
        m_next[node] = static_cast<uint16_t>(node + 1);
}

unsigned CMatchFinder::FindChild(unsigned parent, unsigned byte) {
    unsigned r = m_next[Slot(parent, byte)];
    m_parent[kNil] = static_cast<uint16_t>(parent); // stops the walk at the list's end
    while (m_parent[r] != parent)
        r = m_next[r];
    return r;
}

void CMatchFinder::LinkChild(unsigned parent, unsigned byte, unsigned child) {
    const unsigned slot = Slot(parent, byte);
    const unsigned head = m_next[slot];
    m_next[slot] = static_cast<uint16_t>(child);
    m_next[child] = static_cast<uint16_t>(head);
    m_prev[head] = static_cast<uint16_t>(child);
    m_prev[child] = static_cast<uint16_t>(slot);
    m_parent[child] = static_cast<uint16_t>(parent);
    ++m_childCount[parent];
}

void CMatchFinder::TakePlace(unsigned node, unsigned replaced) {
    unsigned t = m_prev[replaced];
    m_prev[node] = static_cast<uint16_t>(t);
    m_next[t] = static_cast<uint16_t>(node);
    t = m_next[replaced];
    m_next[node] = static_cast<uint16_t>(t);
    m_prev[t] = static_cast<uint16_t>(node);
}

void CMatchFinder::Unlink(unsigned node) {
    const unsigned before = m_prev[node];
    const unsigned after = m_next[node];
    m_next[before] = static_cast<uint16_t>(after);
    m_prev[after] = static_cast<uint16_t>(before);
}

void CMatchFinder::Split(unsigned old) {
    const unsigned fresh = m_nFreeNode;
    m_nFreeNode = m_next[fresh];
    m_childCount[fresh] = 0;
    TakePlace(fresh, old);
    m_parent[fresh] = m_parent[old];
    m_level[fresh] = static_cast<uint8_t>(m_nMatchLen);
    m_position[fresh] = static_cast<uint16_t>(m_nPos);
    LinkChild(fresh, m_window[m_nMatchPos + m_nMatchLen], old);
    LinkChild(fresh, m_window[m_nPos + m_nMatchLen], m_nPos);
}

void CMatchFinder::PercolateFrom(unsigned node) {
    while (m_position[node] & kPercFlag) {
        m_position[node] = static_cast<uint16_t>(m_nPos);
        node = m_parent[node];
    }
    if (node < kDicSize)
        m_position[node] = static_cast<uint16_t>(m_nPos | kPercFlag);
}

void CMatchFinder::Insert() {
    const unsigned p = m_nPos;
    unsigned q;
    unsigned r;
    if (m_nMatchLen >= 4) {
        // Start below the node that the previous match reached: this string
        // shares at least m_nMatchLen - 1 bytes with the one after its source.
        --m_nMatchLen;
        r = (m_nMatchPos + 1) | kDicSize;
        while ((q = m_parent[r]) == kNil)
            r = m_next[r]; // that leaf was replaced by a newer, equal one
        while (m_level[q] >= m_nMatchLen) {
            r = q;
            q = m_parent[q];
        }
        PercolateFrom(q);
    } else {
        q = m_window[p] + kDicSize;
        const unsigned byte = m_window[p + 1];
        r = FindChild(q, byte);
        if (r == kNil) {
            LinkChild(q, byte, p);
            m_nMatchLen = 1;
            return;
        }
        m_nMatchLen = 2;
    }
    for (;;) {
        int limit;
        if (r >= kDicSize) {
            limit = kMaxMatch;
            m_nMatchPos = r;
        } else {
            limit = m_level[r];
            m_nMatchPos = m_position[r] & ~kPercFlag;
        }
        if (m_nMatchPos >= p)
            m_nMatchPos -= kDicSize;
        const uint8_t* here = m_window + p;
        const uint8_t* there = m_window + m_nMatchPos;
        for (; m_nMatchLen < limit; ++m_nMatchLen) {
            if (here[m_nMatchLen] != there[m_nMatchLen]) {
                Split(r);
                return;
            }
        }
        if (m_nMatchLen >= static_cast<int>(kMaxMatch))
            break;
        m_position[r] = static_cast<uint16_t>(p);
        q = r;
        const unsigned byte = here[m_nMatchLen];
        r = FindChild(q, byte);
        if (r == kNil) {
            LinkChild(q, byte, p);
            return;
        }
        ++m_nMatchLen;
    }
    // The new string equals leaf r over the longest match: it takes r's place
    // and r points to it for a later start from r.
    TakePlace(p, r);
    m_parent[p] = static_cast<uint16_t>(q);
    m_parent[r] = kNil;
    m_next[r] = static_cast<uint16_t>(p);
}

void CMatchFinder::Delete() {
    const unsigned p = m_nPos;
    if (m_parent[p] == kNil)
        return;
    Unlink(p);
    const unsigned r = m_parent[p];
    m_parent[p] = kNil;
    if (r >= kDicSize || --m_childCount[r] > 1)
        return;
    DropBranch(r);
}

// Removes a branch node left with one child, which takes its place. The
// newest position below it moves up into the ancestors that were waiting for
// a percolating update.
void CMatchFinder::DropBranch(unsigned branch) {
    const unsigned p = m_nPos;
    const int first = Unslid(m_position[branch] & ~kPercFlag, p);
    int newest = first;
    unsigned q = m_parent[branch];
    while (m_position[q] & kPercFlag) {
        const int u = Unslid(m_position[q] & ~kPercFlag, p);
        if (u > newest)
            newest = u;
        m_position[q] = static_cast<uint16_t>(newest | kDicSize);
        q = m_parent[q];
    }
    if (q < kDicSize) {
        const int u = Unslid(m_position[q], p);
        if (u > newest)
            newest = u;
        m_position[q] = static_cast<uint16_t>(newest | kDicSize | kPercFlag);
    }
    const unsigned child = FindChild(branch, m_window[first + m_level[branch]]);
    Unlink(child);
    TakePlace(child, branch);
    m_parent[child] = m_parent[branch];
    m_parent[branch] = kNil;
    m_next[branch] = static_cast<uint16_t>(m_nFreeNode);
    m_nFreeNode = branch;
}

} // namespace lha
