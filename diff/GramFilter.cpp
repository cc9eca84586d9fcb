#include "diff/GramFilter.h"

#include <cstring>

namespace {

constexpr int64_t kBitsPerString = 12;
constexpr size_t kOnceToAgain = 8;
constexpr unsigned kBitsPerWord = 4;

uint64_t Mix(uint64_t value) {
    uint64_t h = value * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

} // namespace

void CGramFilter::Reset(int64_t count) {
    const auto words = static_cast<size_t>((count * kBitsPerString + 63) / 64);
    m_nPlanned = count;
    m_nAdded = 0;
    m_nRepeated = 0;
    m_once.assign(words > 0 ? words : 1, 0);
    m_again.assign(words / kOnceToAgain > 0 ? words / kOnceToAgain : 1, 0);
}

void CGramFilter::Drop() {
    std::vector<uint64_t>().swap(m_once);
    std::vector<uint64_t>().swap(m_again);
}

// One word per string, four bits in it: one cache line to read, and few
// enough bits set that a string not given rarely finds all four. Both kinds
// of a string share the word (with other bits), so the search, which asks
// for the bytes at a as the ones from the key on and two positions later as
// the ones that end with it, reads each word once.
CGramFilter::Place CGramFilter::Locate(const uint8_t* p, Kind kind,
                                       const std::vector<uint64_t>& words) {
    uint32_t gram;
    std::memcpy(&gram, p, 4);
    const uint64_t h = Mix(gram);
    const auto word = static_cast<size_t>(((h >> 32) * words.size()) >> 32);
    const uint64_t bits = kind == kindAhead ? h : Mix(h);
    uint64_t mask = 0;
    for (unsigned k = 0; k < kBitsPerWord; ++k)
        mask |= uint64_t{1} << ((bits >> (6 * k)) & 63);
    return {word, mask};
}

void CGramFilter::Add(const uint8_t* p, Kind kind) {
    const Place once = Locate(p, kind, m_once);
    ++m_nAdded;
    if (Has(m_once, once)) {
        ++m_nRepeated;
        const Place again = Locate(p, kind, m_again);
        m_again[again.nWord] |= again.nMask;
    }
    m_once[once.nWord] |= once.nMask;
}

void CGramFilter::Prefetch(const uint8_t* p, bool again) const {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(m_once.data() + Locate(p, kindAhead, m_once).nWord);
    if (again)
        __builtin_prefetch(m_again.data() + Locate(p, kindAhead, m_again).nWord);
#else
    (void)p;
    (void)again;
#endif
}
