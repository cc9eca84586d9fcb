#pragma once
// Which four-byte strings one version holds beside its sampled keys: a
// filter that answers "surely not" for most strings it was not given, and
// "maybe" for every string it was. The block search asks it before it reads
// a bucket, so that data without matches (random, compressed) is passed over
// without a look at the index. A string is noted with its kind (the bytes
// from a key on, or those that end with it), and the filter also tells the
// strings noted twice, so that a sample can ask whether another one holds
// its own bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

class CGramFilter {
public:
    enum Kind : uint32_t { kindAhead, kindBehind };

    // Empties the filter and makes room for `count` strings, at about 12
    // bits each (about 1 in 150 strings not given is then a "maybe").
    void Reset(int64_t count);
    // Notes the four bytes at `p`.
    void Add(const uint8_t* p, Kind kind);
    // False when the four bytes at `p` were surely not noted.
    bool MayHold(const uint8_t* p, Kind kind) const { return Has(m_once, Locate(p, kind, m_once)); }
    // False when the four bytes at `p` were surely noted once at most.
    bool MayRepeat(const uint8_t* p, Kind kind) const {
        return Has(m_again, Locate(p, kind, m_again));
    }
    // False when so many of the strings given were given before that the
    // filter would answer "maybe" nearly always (a long run, text), or when
    // it was dropped: it is then not worth asking, and MayHold, MayRepeat
    // and Prefetch are asked only while it is useful.
    bool Useful() const { return !m_once.empty() && m_nRepeated * 2 <= m_nAdded; }
    // False once so many strings were given before that the filter cannot be
    // useful even if all the others of the `count` it was reset for are new.
    bool CanBeUseful() const { return m_nRepeated * 2 <= m_nPlanned; }
    // Gives the memory of a filter that is not useful back.
    void Drop();
    // Asks the cache for what MayHold(p, kind) of either kind will read,
    // and MayRepeat if `again`.
    void Prefetch(const uint8_t* p, bool again) const;

private:
    struct Place {
        size_t nWord;
        uint64_t nMask;
    };
    static Place Locate(const uint8_t* p, Kind kind, const std::vector<uint64_t>& words);
    static bool Has(const std::vector<uint64_t>& words, Place place) {
        return (words[place.nWord] & place.nMask) == place.nMask;
    }

    int64_t m_nPlanned = 0;
    int64_t m_nAdded = 0;
    int64_t m_nRepeated = 0; // found "maybe" when given
    std::vector<uint64_t> m_once;
    // Strings noted again: rare in data without matches, so a smaller set.
    std::vector<uint64_t> m_again;
};
