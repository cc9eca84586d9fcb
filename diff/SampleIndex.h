#pragma once
// The in-memory search for equal blocks: an index of two-byte keys sampled at
// every sixth byte of the old and the new version, and the search for the
// longest match at one position of the new version.
//
// Every equal run of 7 bytes or more holds a sampled offset of its source
// whose key still lies inside the run, so the search finds all of them.

#include <cstdint>
#include <vector>

class CSampleIndex {
public:
    struct Match {
        int32_t nNewStart;
        int32_t nSourceStart;
        int32_t nLength;
        uint8_t nSource; // CMkDiff::sourceOld or sourceNew
    };

    // Both buffers must outlive the index; `oldData` may be null (size 0).
    CSampleIndex(const uint8_t* oldData, int32_t oldSize, const uint8_t* newData, int32_t newSize);

    // Looks for a match longer than `best` that covers position `a` of the new
    // version (a + 1 < new size) and starts after `lowerBound`: first in the
    // old version, then in the new version before `a`. A later candidate
    // wins only when strictly longer.
    void FindLongest(int32_t a, int32_t lowerBound, Match& best) const;

private:
    struct Table {
        const uint8_t* pData = nullptr;
        int32_t nSize = 0;
        std::vector<uint32_t> starts; // bucket k lists positions[starts[k] .. starts[k + 1])
    };

    void BuildTable(Table& table, const uint8_t* data, int32_t size, uint32_t& cursor);
    // Asks the cache for the buckets of the positions a little ahead: the
    // search goes through the new version position by position, and waiting
    // for the buckets' memory is most of its cost.
    void Prefetch(const Table& table, int32_t a) const;
    void SearchBucket(const Table& table, int32_t limit, int32_t a, int32_t lowerBound, Match& best,
                      uint8_t source) const;

    Table m_old;
    Table m_new;
    std::vector<int32_t> m_positions; // sampled offsets of both versions
    // For each sampled offset j, the bytes at j - 1 and j + 2 (0 past the
    // end): a candidate equal at neither grows no further than its key, so
    // it is passed over without touching the data.
    std::vector<uint16_t> m_neighbours;
};
