#pragma once
// The in-memory search for equal blocks: an index of two-byte keys sampled at
// every sixth byte of the old and the new version, and the search for the
// longest match at one position of the new version.
//
// Every equal run of 7 bytes or more holds a sampled offset of its source
// whose key still lies inside the run, so the search finds all of them.

#include "diff/GramFilter.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

class CSampleIndex {
    // Default-initializes what a vector grows by: every slot of the index is
    // written before it is read, and clearing them first cost as much as
    // laying the table out.
    template <class T> struct NoFillAllocator : std::allocator<T> {
        template <class U> struct rebind { using other = NoFillAllocator<U>; };
        template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
        template <class U, class... Args> void construct(U* p, Args&&... args) {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };

public:
    template <class T> using Slots = std::vector<T, NoFillAllocator<T>>;

    // Every sixth offset of a version is a sample.
    static constexpr int32_t kSampleStep = 6;

    struct Match {
        int32_t nNewStart;
        int32_t nSourceStart;
        int32_t nLength;
        uint8_t nSource; // CMkDiff::sourceOld or sourceNew
    };

    // Offsets in some order, with the least offset of every block of 32,
    // 1024, 32768 ... slots, so that the next offset below a limit is found
    // without reading every offset at or beyond it.
    struct Order {
        Slots<int32_t> slots;
        std::vector<Slots<int32_t>> minima;

        void BuildMinima();
        // The first slot in [from, last) holding an offset below `limit`, or last.
        uint32_t NextBelow(uint32_t from, uint32_t last, int32_t limit) const;
        // The slot after the last one in [first, to) holding an offset below
        // `limit`, or first.
        uint32_t EndBelow(uint32_t first, uint32_t to, int32_t limit) const;

    private:
        // From `at` towards `stop`, the first slot (forwards) or the end of
        // the last one (backwards) holding an offset below `limit`.
        uint32_t Below(uint32_t at, uint32_t stop, int32_t limit, bool forward) const;
    };
    // An empty index, to be built.
    CSampleIndex() = default;
    // Builds the index at once.
    CSampleIndex(const uint8_t* oldData, int32_t oldSize, const uint8_t* newData, int32_t newSize);

    // Indexes another pair in the memory of the last one, which a run reuses
    // from file to file so that its pages are not faulted in again for every
    // file. Both buffers must outlive the index (or the next Build);
    // `oldData` may be null (size 0). While a large pair is indexed, `watch`
    // (when given) is called on the calling thread now and then; when it
    // throws, the build ends soon, passes the exception on and leaves an
    // index that must be built again before it is searched.
    void Build(const uint8_t* oldData, int32_t oldSize, const uint8_t* newData, int32_t newSize,
               const std::function<void()>& watch = {});

    // Looks for a match longer than `best` that covers position `a` of the new
    // version (a + 1 < new size) and starts after `lowerBound`: first in the
    // old version, then in the new version before `a`. A later candidate
    // wins only when strictly longer. `best` is at least 5 bytes long, as
    // the block search keeps it. With a `limit`, the bytes the search
    // compares are taken from its budget; when that runs out or `pStop`
    // (may be null) is set, the search of a large bucket ends early, and
    // `best` is then of no use.
    struct Limit {
        const std::atomic<bool>* pStop;
        int64_t nBudget; // below 0 once the search gave up
    };
    void FindLongest(int32_t a, int32_t lowerBound, Match& best, Limit* limit = nullptr) const;

    // Inside a run that many copies share, the search stops looking for a
    // longer match after `nTotal` steps plus the best's length, or after
    // `nStale` steps that did not change the best (see SearchLarge), and
    // keeps the best found by then; text, bundles and executables do not
    // come near either. The same limits at the same position give the same
    // match.
    struct OpenSteps {
        int32_t nTotal;
        int32_t nStale;
    };
    static constexpr OpenSteps kOpenSteps{16384, 4096};
    void LimitOpenSteps(OpenSteps steps) { m_openSteps = steps; }

private:
    // The sampled offsets of one version, grouped by key: bucket k is
    // [starts[k], starts[k + 1]) of `offsets`, in ascending order; a small
    // bucket is read whole. The two bytes before and after each key (high and
    // low half) are in `sides` from sidesStart[k] on, in the same order,
    // for the buckets that are read straight through (kNoSides for the
    // others, which are searched through their orders alone). A large bucket is also
    // laid out from largeStart[k] in `ahead`, ordered by the bytes after the
    // key, and in `behind`, ordered by the bytes before it (read backwards),
    // then by offset, so the candidates that share enough bytes on one side
    // are a slice. `largeKeys` lists the large buckets in key order; only
    // their entries of `largeStart` hold anything.
    struct Table {
        const uint8_t* pData = nullptr;
        int32_t nSize = 0;
        std::vector<uint32_t> starts;
        Slots<int32_t> offsets;
        Slots<uint32_t> sides;
        Slots<uint32_t> sidesStart;
        std::vector<uint32_t> largeStart;
        std::vector<unsigned> largeKeys;
        Order ahead;
        Order behind;
        // The four bytes from each sampled key on and the four that end
        // with it: every match of 6 bytes or more shares one of them.
        CGramFilter grams;
    };
    // Periodic runs (one byte, or a few bytes repeated) met while measuring
    // forward growth: the probe's, and the last one found in the bucket's
    // data, so that the many candidates inside one long run are measured
    // without reading the run again for each.
    struct Runs {
        int32_t nPeriod = -1; // of the probe's bytes from a + 2; 0: none; -1: not yet asked
        int32_t nProbe = 0;   // how far the probe's run reaches from a + 2
        int32_t nStart = 0;   // the last run measured in the table's data: [nStart, nEnd)
        int32_t nEnd = 0;
    };
    // One bucket's search at position a; `jBest` is the offset whose
    // candidate this bucket made the best, -1 while it made none.
    struct Search {
        const Table& table;
        int32_t a;
        int32_t lowerBound;
        Match& best;
        uint8_t nSource;
        int32_t jBest;
        Runs runs;
        Limit* pLimit;
    };

    struct OrderTask;

    // The steps of a build; each ends early, its work undone, once `stop`
    // is set.
    static void LayOut(Table& table, const std::atomic<bool>& stop);
    static uint32_t BucketSize(const Table& table, unsigned key);
    static void OrderLargeBuckets(const OrderTask& task, const std::atomic<bool>& stop);
    static void NoteGrams(Table& table, const std::atomic<bool>& stop);
    // False when no candidate of the table can give position a a match of
    // 6 bytes or more.
    bool MayMatch(const Table& table, int32_t a, int32_t lowerBound) const;
    // Whether a is a sampled offset of `table` itself (of the new version).
    bool IsOwnSample(const Table& table, int32_t a) const;
    // Asks the cache for the buckets of the positions a little ahead: the
    // search goes through the new version position by position, and waiting
    // for the buckets' memory is most of its cost.
    void Prefetch(const Table& table, int32_t a) const;
    void SearchBucket(const Table& table, int32_t limit, int32_t a, int32_t lowerBound, Match& best,
                      uint8_t source, Limit* budget) const;
    void SearchLarge(Search& search, unsigned key, int32_t limit) const;
    bool TryCandidate(Search& search, int32_t j) const;
    bool ForwardReaches(const Search& search, int32_t j, int32_t distance) const;
    int32_t ForwardGrowth(Search& search, int32_t j) const;

    Table m_old;
    Table m_new;
    OpenSteps m_openSteps = kOpenSteps;
};
