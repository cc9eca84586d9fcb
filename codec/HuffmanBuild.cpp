#include "codec/HuffmanBuild.h"

namespace lha {

namespace {

// Canonical code values: shorter codes first, equal lengths in symbol order.
void AssignCodes(unsigned n, const uint8_t* len, const uint16_t* lenCount, uint16_t* code) {
    uint16_t next[kMaxCodeLen + 2];
    next[1] = 0;
    for (unsigned l = 1; l <= kMaxCodeLen; ++l)
        next[l + 1] = static_cast<uint16_t>((next[l] + lenCount[l]) << 1);
    for (unsigned i = 0; i < n; ++i)
        if (len[i] != 0)
            code[i] = next[len[i]]++;
}

} // namespace

unsigned CHuffmanBuilder::Build(unsigned n, uint16_t* freq, uint8_t* len, uint16_t* code) {
    m_n = n;
    m_freq = freq;
    m_heapSize = 0;
    m_heap[1] = 0;
    for (unsigned i = 0; i < n; ++i) {
        len[i] = 0;
        if (freq[i] != 0)
            m_heap[++m_heapSize] = static_cast<uint16_t>(i);
    }
    if (m_heapSize < 2) {
        code[m_heap[1]] = 0;
        return m_heap[1];
    }
    for (unsigned i = m_heapSize / 2; i >= 1; --i)
        SiftDown(i);

    // The leaves are listed, least frequent first, in the code table, which
    // receives the code values once the lengths are known.
    uint16_t* leaf = code;
    unsigned nextNode = n;
    unsigned k;
    do {
        const unsigned i = m_heap[1];
        if (i < n)
            *leaf++ = static_cast<uint16_t>(i);
        m_heap[1] = m_heap[m_heapSize--];
        SiftDown(1);
        const unsigned j = m_heap[1];
        if (j < n)
            *leaf++ = static_cast<uint16_t>(j);
        k = nextNode++;
        freq[k] = static_cast<uint16_t>(freq[i] + freq[j]);
        m_heap[1] = static_cast<uint16_t>(k);
        SiftDown(1);
        m_left[k] = static_cast<uint16_t>(i);
        m_right[k] = static_cast<uint16_t>(j);
    } while (m_heapSize > 1);

    AssignLengths(k, code, len);
    AssignCodes(n, len, m_lenCount, code);
    return k;
}

void CHuffmanBuilder::SiftDown(unsigned i) {
    const unsigned k = m_heap[i];
    unsigned j;
    while ((j = 2 * i) <= m_heapSize) {
        if (j < m_heapSize && m_freq[m_heap[j]] > m_freq[m_heap[j + 1]])
            ++j;
        if (m_freq[k] <= m_freq[m_heap[j]])
            break;
        m_heap[i] = m_heap[j];
        i = j;
    }
    m_heap[i] = static_cast<uint16_t>(k);
}

void CHuffmanBuilder::CountDepths(unsigned node, unsigned depth) {
    if (node < m_n) {
        ++m_lenCount[depth < kMaxCodeLen ? depth : kMaxCodeLen];
        return;
    }
    CountDepths(m_left[node], depth + 1);
    CountDepths(m_right[node], depth + 1);
}

void CHuffmanBuilder::AssignLengths(unsigned root, const uint16_t* leaves, uint8_t* len) {
    for (auto& count : m_lenCount)
        count = 0;
    CountDepths(root, 0);

    // Leaves deeper than 16 were counted at 16, which overfills the code by
    // exactly the 16-bit remainder of its Kraft sum; each step below gives
    // back one unit of 2^-16.
    uint16_t overflow = 0;
    for (unsigned l = 1; l <= kMaxCodeLen; ++l)
        overflow = static_cast<uint16_t>(overflow + (m_lenCount[l] << (kMaxCodeLen - l)));
    for (; overflow != 0; --overflow) {
        --m_lenCount[kMaxCodeLen];
        for (unsigned l = kMaxCodeLen - 1; l > 0; --l) {
            if (m_lenCount[l] != 0) {
                --m_lenCount[l];
                m_lenCount[l + 1] += 2;
                break;
            }
        }
    }

    // Less frequent leaves were listed first and get the longer codes.
    for (unsigned l = kMaxCodeLen; l > 0; --l)
        for (unsigned k = m_lenCount[l]; k > 0; --k)
            len[*leaves++] = static_cast<uint8_t>(l);
}

} // namespace lha
