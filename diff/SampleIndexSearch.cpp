#include "diff/MkDiff.h"
#include "diff/SampleIndex.h"
#include "diff/SampleIndexInternals.h"

#include <algorithm>
#include <cstdint>

using namespace sampleindex;

namespace {

using diffbytes::kRepeatCheck;
using diffbytes::RepeatLength;
using diffbytes::RepeatPeriod;

// How far ahead the filter's word, the bucket bounds and the bucket itself
// are fetched.
constexpr int32_t kGramAhead = 12;
constexpr int32_t kTableAhead = 8;
constexpr int32_t kBucketAhead = 4;

// The candidates of a large bucket in the order of their bytes on one side,
// visited outwards from where the probe sorts: the bytes each shares with the
// probe on that side never grow from one visit to the next. Offsets at or
// beyond the limit are passed over, a group of equal kDepth bytes at a time.
class Walk {
public:
    Walk(const CSampleIndex::Order& order, uint32_t first, uint32_t last, const Side& bytes,
         const Side& probe, int32_t a, int32_t limit)
        : m_positions(order), m_order(order.slots), m_first(first), m_last(last), m_bytes(bytes),
          m_probe(probe), m_a(a), m_limit(limit) {
        const auto split =
            std::partition_point(m_order.begin() + first, m_order.begin() + last,
                                 [&](int32_t j) { return bytes.Compare(j, probe, a, kDepth) < 0; });
        m_left = m_right = static_cast<uint32_t>(split - m_order.begin());
        SkipLeft();
        SkipRight();
    }

    // The bytes the next candidate shares with the probe (at most kDepth),
    // -1 when none is left.
    int32_t Frontier() const { return std::max(m_leftCommon, m_rightCommon); }

    // The next candidate's offset; only while Frontier() >= 0.
    int32_t Next() {
        if (m_rightCommon >= m_leftCommon) {
            const int32_t j = m_order[m_right++];
            SkipRight();
            return j;
        }
        const int32_t j = m_order[--m_left];
        SkipLeft();
        return j;
    }

private:
    int32_t Common(int32_t j) const {
        const int32_t room = std::min({m_bytes.Room(j), m_probe.Room(m_a), kDepth});
        return m_bytes.Common(j, m_probe, m_a, room);
    }
    void SkipRight() {
        m_right = m_positions.NextBelow(m_right, m_last, m_limit);
        m_rightCommon = m_right != m_last ? Common(m_order[m_right]) : -1;
    }
    void SkipLeft() {
        m_left = m_positions.EndBelow(m_first, m_left, m_limit);
        m_leftCommon = m_left != m_first ? Common(m_order[m_left - 1]) : -1;
    }

    const CSampleIndex::Order& m_positions;
    const CSampleIndex::Slots<int32_t>& m_order;
    uint32_t m_first;
    uint32_t m_last;
    Side m_bytes;
    Side m_probe;
    int32_t m_a;
    int32_t m_limit;
    uint32_t m_left = 0;
    uint32_t m_right = 0;
    int32_t m_leftCommon = -1;
    int32_t m_rightCommon = -1;
};

} // namespace
uint32_t CSampleIndex::Order::NextBelow(uint32_t from, uint32_t last, int32_t limit) const {
    return Below(from, last, limit, true);
}

uint32_t CSampleIndex::Order::EndBelow(uint32_t first, uint32_t to, int32_t limit) const {
    return Below(to, first, limit, false);
}

// Steps over the largest aligned block that lies wholly at or beyond the
// limit, or over one slot; a block that holds an offset below the limit
// lies inside every larger one, so the climb stops at the first of them.
// Backwards, `at` is the end of the slots still to look at.
uint32_t CSampleIndex::Order::Below(uint32_t at, uint32_t stop, int32_t limit, bool forward) const {
    while (at != stop) {
        const uint32_t room = forward ? stop - at : at - stop;
        uint32_t skip = 0;
        for (size_t level = 0; level < minima.size(); ++level) {
            const uint32_t shift = kLadderBits * static_cast<uint32_t>(level + 1);
            const uint32_t size = 1u << shift;
            if ((at & (size - 1)) != 0 || room < size)
                break;
            const uint32_t block = forward ? at >> shift : (at >> shift) - 1;
            if (minima[level][block] < limit)
                break;
            skip = size;
        }
        if (skip == 0 && slots[forward ? at : at - 1] < limit)
            return at;
        skip = std::max(skip, 1u);
        at = forward ? at + skip : at - skip;
    }
    return at;
}

void CSampleIndex::FindLongest(int32_t a, int32_t lowerBound, Match& best, Limit* limit) const {
    if (m_old.nSize > 0) {
        Prefetch(m_old, a);
        SearchBucket(m_old, m_old.nSize, a, lowerBound, best, CMkDiff::sourceOld, limit);
    }
    Prefetch(m_new, a);
    SearchBucket(m_new, a, a, lowerBound, best, CMkDiff::sourceNew, limit);
}

bool CSampleIndex::IsOwnSample(const Table& table, int32_t a) const {
    return &table == &m_new && (a - kFirstSample) % kSampleStep == 0;
}

// A match of 6 bytes or more is 2 + back + forward long with back + forward
// at least 4, so it grows at least two bytes forwards (and shares the four
// bytes from the key on) or two backwards (and shares the four that end with
// the key). Every best is at least 5 bytes long. Where a is a sample of the
// new version, that sample holds both of the probe's strings itself, but is
// no candidate: another sample must hold one.
bool CSampleIndex::MayMatch(const Table& table, int32_t a, int32_t lowerBound) const {
    if (!table.grams.Useful())
        return true;
    const uint8_t* const target = m_new.pData;
    const bool ownSample = IsOwnSample(table, a);
    const auto holds = [&](const uint8_t* p, CGramFilter::Kind kind) {
        return ownSample ? table.grams.MayRepeat(p, kind) : table.grams.MayHold(p, kind);
    };
    return (a + 3 < m_new.nSize && holds(target + a, CGramFilter::kindAhead)) ||
           (a - 2 > lowerBound && holds(target + a - 2, CGramFilter::kindBehind));
}

// The bucket of a position ahead is fetched only where the filter lets the
// search read it: its lower bound is not known yet, so this one asks as if
// it allowed growth backwards.
void CSampleIndex::Prefetch(const Table& table, int32_t a) const {
    const uint8_t* const target = m_new.pData;
    if (a + kGramAhead + 3 < m_new.nSize && table.grams.Useful())
        table.grams.Prefetch(target + a + kGramAhead, IsOwnSample(table, a + kGramAhead));
    if (a + kTableAhead + 1 < m_new.nSize && MayMatch(table, a + kTableAhead, -1)) {
        const unsigned key = KeyAt(target + a + kTableAhead);
        PrefetchLine(&table.starts[key]);
        PrefetchLine(&table.sidesStart[key]);
    }
    if (a + kBucketAhead + 1 < m_new.nSize && MayMatch(table, a + kBucketAhead, -1)) {
        const unsigned key = KeyAt(target + a + kBucketAhead);
        PrefetchLine(table.offsets.data() + table.starts[key]);
        if (table.sidesStart[key] != kNoSides)
            PrefetchLine(table.sides.data() + table.sidesStart[key]);
    }
}

// The result of a bucket is the candidate of greatest length, the lowest
// offset among equals, when it is longer than the best it started with; so
// the order of the tries does not matter, and only candidates that can reach
// that length are tried.
void CSampleIndex::SearchBucket(const Table& table, int32_t limit, int32_t a, int32_t lowerBound,
                                Match& best, uint8_t source, Limit* budget) const {
    if (!MayMatch(table, a, lowerBound))
        return;
    const uint8_t* const target = m_new.pData;
    const unsigned key = KeyAt(target + a);
    const uint32_t first = table.starts[key];
    const uint32_t last = table.starts[key + 1];
    Search search{table, a, lowerBound, best, source, -1, {}, budget};
    // Every best is at least 5 bytes long: a winner shares two bytes on one
    // side of the key (impossible values where the new version has no two
    // bytes there to share).
    const uint32_t ahead = a + 3 < m_new.nSize ? AheadAt(target, m_new.nSize, a) : 0x10000;
    const uint32_t behind = a - 2 > lowerBound ? BehindAt(target, a) : 0x10000;
    const auto shares = [&](uint32_t slot) {
        const uint32_t sides = table.sides[table.sidesStart[key] + (slot - first)];
        return (sides & 0xFFFF) == ahead || sides >> 16 == behind;
    };
    if (last - first <= kSmallBucket) {
        for (uint32_t slot = first; slot != last && table.offsets[slot] < limit; ++slot)
            if (shares(slot))
                TryCandidate(search, table.offsets[slot]);
        return;
    }
    // Where the filter let a position with no match through, reading a
    // middle-sized bucket straight through to learn that no candidate
    // shares two bytes costs less than the walks' searches through it.
    if (last - first <= kReadThroughBucket) {
        uint32_t slot = first;
        while (slot != last && table.offsets[slot] < limit && !shares(slot))
            ++slot;
        if (slot == last || table.offsets[slot] >= limit)
            return;
    }
    SearchLarge(search, key, limit);
}

// Every candidate is in both orders, and a walk visits its candidates in
// falling order of the bytes they share with the probe. So a candidate that
// neither walk has reached yet is no longer than 2 plus both frontiers (a
// frontier of kDepth bounds nothing). Once that bound is down to the best,
// only an equal length at a lower offset than the best's can still win: the
// walks go on until the bound falls below the best, and side by side the
// bucket is read in ascending order up to the best's offset, where the first
// equal one wins. Whichever ends first ends the search.
//
// A frontier of kDepth is open: inside a periodic run that many copies share
// (the zero runs of sparse tables), every candidate in a copy of the run
// shares kDepth bytes on both sides, nothing bounds them, and the walks read
// all of them at every position of each such run in the new version. So
// the steps taken while a frontier is open are limited, in all and since
// the best last changed, and the best found by then is kept. The limit in
// all grows with the best's length: a best that long soon becomes a block
// the walk passes over, so the steps cost a bounded number per byte of the
// version, whatever the input.
void CSampleIndex::SearchLarge(Search& search, unsigned key, int32_t limit) const {
    const Table& table = search.table;
    const int32_t a = search.a;
    const int32_t maxBack = a - search.lowerBound - 1;
    const int32_t maxForward = m_new.nSize - a - 2;
    const uint32_t first = table.largeStart[key];
    const uint32_t last = first + (table.starts[key + 1] - table.starts[key]);
    Walk ahead(table.ahead, first, last, Side{table.pData, table.nSize, true},
               Side{m_new.pData, m_new.nSize, true}, a, limit);
    Walk behind(table.behind, first, last, Side{table.pData, table.nSize, false},
                Side{m_new.pData, m_new.nSize, false}, a, limit);
    const auto bound = [&] {
        const auto open = [](int32_t frontier, int32_t room) {
            return frontier >= kDepth ? room : std::min(frontier, room);
        };
        return 2 + open(ahead.Frontier(), maxForward) + open(behind.Frontier(), maxBack);
    };
    // Both walks hold the same candidates: when one is done, all are seen.
    // A bucket of a long repeat can take a while: its limit ends it.
    const Limit* const given = search.pLimit;
    int64_t openSteps = 0;
    int64_t betterAt = 0;
    const auto step = [&] {
        if (ahead.Frontier() < 0 || behind.Frontier() < 0)
            return false;
        if ((ahead.Frontier() >= kDepth || behind.Frontier() >= kDepth) &&
            (++openSteps > m_openSteps.nTotal + search.best.nLength ||
             openSteps - betterAt > m_openSteps.nStale))
            return false;
        if (given &&
            (given->nBudget < 0 || (given->pStop && given->pStop->load(std::memory_order_relaxed))))
            return false;
        if (TryCandidate(search, ahead.Next()))
            betterAt = openSteps;
        if (behind.Frontier() >= 0 && TryCandidate(search, behind.Next()))
            betterAt = openSteps;
        return true;
    };
    while (bound() > search.best.nLength)
        if (!step())
            return;
    if (search.jBest < 0)
        return;
    for (uint32_t slot = table.starts[key]; bound() == search.best.nLength; ++slot) {
        const int32_t j = table.offsets[slot];
        if (j >= search.jBest || TryCandidate(search, j) || !step())
            return;
    }
}

// The candidate wins when 2 + back + forward reaches the length it needs.
// Forward growth is measured first; it tells how far back the candidate must
// grow, and the byte at that distance (equal in every winner) rejects most
// losers before the backward growth is measured.
bool CSampleIndex::TryCandidate(Search& search, int32_t j) const {
    const uint8_t* const target = m_new.pData;
    const uint8_t* const from = search.table.pData;
    const int32_t a = search.a;
    // Backwards not into the previous block.
    const int32_t maxBack = std::min(a - search.lowerBound - 1, j);
    // Equal to the best is enough for a lower offset in this bucket.
    const bool tieWins = search.jBest >= 0 && j < search.jBest;
    const int32_t length = search.best.nLength + (tieWins ? 0 : 1);
    // A winner grows at least this far forwards, so the byte just before
    // that distance is equal in it. Inside a repeat longer than the runs
    // ForwardGrowth measures once, every candidate matches far; the ones
    // that cannot beat the best are turned away here instead of each being
    // measured to its end.
    const int32_t least = length - 2 - maxBack;
    if (least > 0 && !ForwardReaches(search, j, least))
        return false;
    const int32_t forward = ForwardGrowth(search, j);
    if (search.pLimit)
        search.pLimit->nBudget -= forward;
    const int32_t need = length - 2 - forward;
    if (need > maxBack || (need > 0 && target[a - need] != from[j - need]))
        return false;
    const int32_t back = CommonSuffix(target + a, from + j, maxBack);
    if (search.pLimit)
        search.pLimit->nBudget -= back;
    if (back < need)
        return false;
    search.best = {a - back, j - back, 2 + back + forward, search.nSource};
    search.jBest = j;
    return true;
}

// Whether the bytes forwards from a + 2 and j + 2 are equal at distance
// `distance` - 1 (both inside their data).
bool CSampleIndex::ForwardReaches(const Search& search, int32_t j, int32_t distance) const {
    const int64_t probe = int64_t{search.a} + 1 + distance;
    const int64_t candidate = int64_t{j} + 1 + distance;
    return probe < m_new.nSize && candidate < search.table.nSize &&
           m_new.pData[probe] == search.table.pData[candidate];
}

// The bytes shared forwards from a + 2 and j + 2. Inside a long periodic run
// (of zeros, say) every candidate of the bucket shares the whole run with the
// probe, and measuring each of them to its end made the search quadratic in
// the run's length. There the shared length follows from the two runs'
// lengths: the shorter one when they differ, else the run and whatever
// follows both.
int32_t CSampleIndex::ForwardGrowth(Search& search, int32_t j) const {
    const uint8_t* const probe = m_new.pData + search.a + 2;
    const uint8_t* const data = search.table.pData;
    const int32_t at = j + 2;
    const int32_t limit = std::min(m_new.nSize - search.a, search.table.nSize - j) - 2;
    const int32_t head = CommonPrefix(probe, data + at, std::min(limit, kRepeatCheck));
    if (head < kRepeatCheck)
        return head;
    Runs& runs = search.runs;
    if (runs.nPeriod < 0) {
        runs.nPeriod = RepeatPeriod(probe);
        if (runs.nPeriod > 0)
            runs.nProbe = RepeatLength(probe, runs.nPeriod, m_new.nSize - search.a - 2);
    }
    const int32_t period = runs.nPeriod;
    if (period == 0)
        return head + CommonPrefix(probe + head, data + at + head, limit - head);
    // The candidate shares the probe's first kRepeatCheck bytes, so its run has
    // the same period; runs of one period overlap by less than it, so a run
    // that holds those bytes too is the candidate's.
    if (at < runs.nStart || at + kRepeatCheck > runs.nEnd) {
        runs.nStart = at - CommonSuffix(data + at, data + at + period, at);
        runs.nEnd = at + RepeatLength(data + at, period, search.table.nSize - at);
    }
    const int32_t run = runs.nEnd - at;
    if (run != runs.nProbe)
        return std::min(run, runs.nProbe);
    return run + CommonPrefix(probe + run, data + at + run, limit - run);
}
