#include "diff/SampleIndex.h"

#include "diff/MkDiff.h"
#include "diff/Parallel.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>

namespace {

constexpr int32_t kFirstSample = 4;
constexpr int32_t kSampleStep = 6;
constexpr size_t kBuckets = 65536;

unsigned KeyAt(const uint8_t* p) {
    return (unsigned{p[0]} << 8) | p[1];
}

// Length of the common prefix of a and b, at most `limit` bytes; compares
// eight bytes at a time.
int32_t CommonPrefix(const uint8_t* a, const uint8_t* b, int32_t limit) {
    int32_t n = 0;
    for (; n + 8 <= limit; n += 8) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (const uint64_t diff = x ^ y) {
            if constexpr (std::endian::native == std::endian::little)
                return n + std::countr_zero(diff) / 8;
            else
                return n + std::countl_zero(diff) / 8;
        }
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

// Length of the common suffix of the bytes before a and before b, at most
// `limit` bytes; compares eight bytes at a time.
int32_t CommonSuffix(const uint8_t* a, const uint8_t* b, int32_t limit) {
    int32_t n = 0;
    for (; n + 8 <= limit; n += 8) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a - n - 8, 8);
        std::memcpy(&y, b - n - 8, 8);
        if (const uint64_t diff = x ^ y) {
            if constexpr (std::endian::native == std::endian::little)
                return n + std::countl_zero(diff) / 8;
            else
                return n + std::countr_zero(diff) / 8;
        }
    }
    while (n < limit && a[-n - 1] == b[-n - 1])
        ++n;
    return n;
}

// Forward growth beyond this many bytes is measured through periodic runs
// where the probe starts with one of a period up to kMaxPeriod.
constexpr int32_t kRunCheck = 64;
constexpr int32_t kMaxPeriod = 32;

// How far the bytes from `data` repeat their first `period`, at most `limit`
// (>= period).
int32_t PeriodicLength(const uint8_t* data, int32_t period, int32_t limit) {
    return period + CommonPrefix(data, data + period, limit - period);
}

// The least period of the first kRunCheck bytes of `data`, 0 when none is
// kMaxPeriod or less.
int32_t PeriodOf(const uint8_t* data) {
    for (int32_t period = 1; period <= kMaxPeriod; ++period)
        if (CommonPrefix(data, data + period, kRunCheck - period) == kRunCheck - period)
            return period;
    return 0;
}

void PrefetchLine(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// How far ahead the filter's word, the bucket bounds and the bucket itself
// are fetched.
constexpr int32_t kGramAhead = 12;
constexpr int32_t kTableAhead = 8;
constexpr int32_t kBucketAhead = 4;

// Up to this many samples a bucket stays in ascending order and is read
// whole; larger ones are ordered by the bytes beside the key.
constexpr uint32_t kSmallBucket = 64;

// How many bytes on each side of the key order a large bucket.
constexpr int32_t kDepth = 32;

// The two bytes after the key at `offset`, zeros past the end: a sample that
// short cannot grow two bytes forwards, so a false match only costs a look.
uint16_t AheadAt(const uint8_t* data, int32_t size, int32_t offset) {
    const unsigned first = offset + 2 < size ? data[offset + 2] : 0;
    const unsigned second = offset + 3 < size ? data[offset + 3] : 0;
    return static_cast<uint16_t>(first << 8 | second);
}

uint16_t BehindAt(const uint8_t* data, int32_t offset) {
    return static_cast<uint16_t>(KeyAt(data + offset - 2));
}

// The bytes beside a key, read outwards: forwards from two bytes after it,
// or backwards from the byte before it.
struct Side {
    const uint8_t* pData;
    int32_t nSize;
    bool bForward;

    // How many bytes there are to read outwards from the key at `j`.
    int32_t Room(int32_t j) const { return bForward ? nSize - j - 2 : j; }
    // The `k`-th byte outwards from the key at `j`.
    uint8_t At(int32_t j, int32_t k) const {
        return bForward ? pData[j + 2 + k] : pData[j - 1 - k];
    }
    // How many bytes outwards from the keys at i (here) and j (in `other`)
    // are equal, at most `limit`.
    int32_t Common(int32_t i, const Side& other, int32_t j, int32_t limit) const {
        return bForward ? CommonPrefix(pData + i + 2, other.pData + j + 2, limit)
                        : CommonSuffix(pData + i, other.pData + j, limit);
    }
    // Orders the keys at i and j by their first `depth` bytes outwards (a
    // shorter one first when one is a prefix of the other): < 0, 0 or > 0.
    int Compare(int32_t i, const Side& other, int32_t j, int32_t depth) const {
        const int32_t roomI = std::min(Room(i), depth);
        const int32_t roomJ = std::min(other.Room(j), depth);
        const int32_t common = Common(i, other, j, std::min(roomI, roomJ));
        if (common == roomI || common == roomJ)
            return (common == roomJ) - (common == roomI);
        return int{At(i, common)} - int{other.At(j, common)};
    }
};

// std::byteswap is C++23.
uint64_t ByteSwap(uint64_t v) {
    v = (v & 0x00FF00FF00FF00FFull) << 8 | ((v >> 8) & 0x00FF00FF00FF00FFull);
    v = (v & 0x0000FFFF0000FFFFull) << 16 | ((v >> 16) & 0x0000FFFF0000FFFFull);
    return v << 32 | v >> 32;
}

// Eight bytes outwards from the key at j, starting `skip` bytes out, as one
// number, the nearest byte highest, zeros past the end: ordering these
// numbers orders the keys as Side::Compare does, as far as these bytes go.
uint64_t Prefix(const Side& side, int32_t j, int32_t skip) {
    uint64_t value = 0;
    if (side.Room(j) - skip < 8) {
        for (int32_t k = skip; k < skip + 8; ++k)
            value = value << 8 | (k < side.Room(j) ? side.At(j, k) : 0);
        return value;
    }
    std::memcpy(&value, side.bForward ? side.pData + j + 2 + skip : side.pData + j - skip - 8, 8);
    // Forwards the nearest byte comes first in memory, backwards last.
    if ((std::endian::native == std::endian::little) == side.bForward)
        value = ByteSwap(value);
    return value;
}

using Keyed = std::vector<std::pair<uint64_t, int32_t>>;

// Sorts keyed offsets. A run of one byte gives equal keys in ascending
// order: sorted already.
void SortKeyed(Keyed& keyed) {
    if (!std::is_sorted(keyed.begin(), keyed.end()))
        std::sort(keyed.begin(), keyed.end());
}

using Slots = std::vector<int32_t>::iterator;

// How many samples ahead the bytes beside a key are fetched while a bucket's
// keys are read: a bucket's offsets lie far apart in the data.
constexpr long kPrefixAhead = 16;

void OrderEqualGroup(Slots begin, Slots end, const Side& side, int32_t level,
                     std::vector<Keyed>& scratch);

using KeyedPart = Keyed::const_iterator;

// Writes the offsets of keyed[first, last) (sorted) to `out`, and orders
// each group of them that shares a key by the next eight bytes.
void PlaceKeyed(KeyedPart first, KeyedPart last, Slots out, const Side& side, int32_t level,
                std::vector<Keyed>& scratch) {
    std::transform(first, last, out, [](const auto& entry) { return entry.second; });
    for (KeyedPart group = first; group != last;) {
        KeyedPart groupEnd = group + 1;
        while (groupEnd != last && groupEnd->first == group->first)
            ++groupEnd;
        if (groupEnd - group > 1)
            OrderEqualGroup(out + (group - first), out + (groupEnd - first), side, level + 1,
                            scratch);
        group = groupEnd;
    }
}

// Orders offsets that share their first 8 x `level` bytes outwards, now in
// ascending order, by kDepth bytes and then by offset: eight bytes at a
// time, read as numbers, so that no comparison reads the data, and only the
// offsets that share all eight bytes further.
//
// The offsets that share the first one's number stay in order and only the
// others are keyed and sorted around them: inside a long run (of zeros, say)
// that is nearly all of them, and keying every one took 16 bytes per sample
// and level for a sort that had nothing to do.
void RefineGroup(Slots begin, Slots end, const Side& side, int32_t level,
                 std::vector<Keyed>& scratch) {
    const int32_t skip = 8 * level;
    if (skip >= kDepth)
        return;
    Keyed& keyed = scratch[static_cast<size_t>(level)];
    keyed.clear();
    const uint64_t runKey = Prefix(side, *begin, skip);
    Slots runEnd = begin;
    for (auto it = begin; it != end; ++it) {
        if (end - it > kPrefixAhead) {
            const int32_t ahead = it[kPrefixAhead];
            PrefetchLine(side.bForward ? side.pData + ahead + 2 + skip
                                       : side.pData + ahead - skip - 8);
        }
        const uint64_t key = Prefix(side, *it, skip);
        if (key == runKey)
            *runEnd++ = *it;
        else
            keyed.emplace_back(key, *it);
    }
    SortKeyed(keyed);
    const KeyedPart greater =
        std::lower_bound(keyed.cbegin(), keyed.cend(), std::pair{runKey, int32_t{0}});
    const long lessCount = greater - keyed.cbegin();
    const Slots runStart = begin + lessCount;
    std::move_backward(begin, runEnd, runEnd + lessCount);
    PlaceKeyed(keyed.cbegin(), greater, begin, side, level, scratch);
    PlaceKeyed(greater, keyed.cend(), runEnd + lessCount, side, level, scratch);
    if (runEnd - begin > 1)
        OrderEqualGroup(runStart, runEnd + lessCount, side, level + 1, scratch);
}

// Orders offsets whose first 8 x `level` bytes outwards read as equal, now in
// ascending order. Those near the data's ends that lack some of these bytes
// were read with zeros in their place: each is a prefix of every longer one,
// so they come first, the shorter first. Forwards they are the highest
// offsets, backwards the lowest.
void OrderEqualGroup(Slots begin, Slots end, const Side& side, int32_t level,
                     std::vector<Keyed>& scratch) {
    const int32_t known = 8 * level;
    if (side.bForward) {
        const Slots shortFrom =
            std::partition_point(begin, end, [&](int32_t j) { return side.Room(j) >= known; });
        std::reverse(shortFrom, end);
        begin = std::rotate(begin, shortFrom, end);
    } else {
        begin = std::partition_point(begin, end, [&](int32_t j) { return side.Room(j) < known; });
    }
    if (end - begin > 1)
        RefineGroup(begin, end, side, level, scratch);
}

} // namespace

// A piece of the ordering of large buckets: the buckets [firstKey, lastKey)
// of one table, by the bytes on one side.
struct CSampleIndex::OrderTask {
    Table* pTable;
    bool bForward;
    size_t nFirstKey;
    size_t nLastKey;
};

namespace {

// Pieces of about this many samples let the threads share the work evenly
// and cost little to start.
constexpr uint32_t kOrderPiece = 1 << 16;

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
    const std::vector<int32_t>& m_order;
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

CSampleIndex::CSampleIndex(const uint8_t* oldData, int32_t oldSize, const uint8_t* newData,
                           int32_t newSize) {
    Build(oldData, oldSize, newData, newSize);
}

void CSampleIndex::Build(const uint8_t* oldData, int32_t oldSize, const uint8_t* newData,
                         int32_t newSize) {
    LayOut(m_old, oldData, oldSize);
    LayOut(m_new, newData, newSize);
    std::vector<OrderTask> tasks;
    for (Table* table : {&m_old, &m_new}) {
        if (table->ahead.slots.empty())
            continue;
        for (const bool forward : {true, false}) {
            size_t firstKey = 0;
            uint32_t pieceStart = 0;
            for (size_t k = 0; k < kBuckets; ++k) {
                if (table->largeStart[k] + LargeCount(*table, k) - pieceStart >= kOrderPiece) {
                    tasks.push_back({table, forward, firstKey, k + 1});
                    firstKey = k + 1;
                    pieceStart = table->largeStart[k] + LargeCount(*table, k);
                }
            }
            if (pieceStart != table->ahead.slots.size())
                tasks.push_back({table, forward, firstKey, kBuckets});
        }
    }
    // The filters first: each is one task, longer than a piece of ordering.
    Table* const filtered[] = {&m_old, &m_new};
    RunTasks(std::size(filtered) + tasks.size(), [&](size_t k) {
        if (k < std::size(filtered))
            NoteGrams(*filtered[k]);
        else
            OrderLargeBuckets(tasks[k - std::size(filtered)]);
    });
    Order* const orders[] = {&m_old.ahead, &m_old.behind, &m_new.ahead, &m_new.behind};
    RunTasks(std::size(orders), [&](size_t k) { orders[k]->BuildMinima(); });
}

uint32_t CSampleIndex::LargeCount(const Table& table, size_t key) {
    if (table.starts.empty())
        return 0;
    const uint32_t count = table.starts[key + 1] - table.starts[key];
    return count > kSmallBucket ? count : 0;
}

// Lays the samples out by key, so each bucket is in ascending order, with the
// two bytes on each side of each key; every large bucket goes to `ahead` and
// `behind` as well, still in ascending order.
void CSampleIndex::LayOut(Table& table, const uint8_t* data, int32_t size) {
    table.pData = data;
    table.nSize = size;
    if (size == 0) {
        table.starts.clear();
        table.ahead.slots.clear();
        table.behind.slots.clear();
        return;
    }
    table.starts.assign(kBuckets + 1, 0);
    for (int32_t offset = kFirstSample; offset + 1 < size; offset += kSampleStep)
        ++table.starts[KeyAt(data + offset) + 1];
    for (size_t k = 1; k <= kBuckets; ++k)
        table.starts[k] += table.starts[k - 1];
    const size_t count = table.starts[kBuckets];
    table.offsets.resize(count);
    table.sides.resize(count);
    std::vector<uint32_t> fill(table.starts.begin(), table.starts.end() - 1);
    for (int32_t offset = kFirstSample; offset + 1 < size; offset += kSampleStep) {
        const uint32_t slot = fill[KeyAt(data + offset)]++;
        table.offsets[slot] = offset;
        table.sides[slot] = uint32_t{BehindAt(data, offset)} << 16 | AheadAt(data, size, offset);
    }
    table.largeStart.assign(kBuckets, 0);
    uint32_t largeTotal = 0;
    for (size_t k = 0; k < kBuckets; ++k) {
        table.largeStart[k] = largeTotal;
        largeTotal += LargeCount(table, k);
    }
    table.ahead.slots.resize(largeTotal);
    for (size_t k = 0; k < kBuckets; ++k)
        if (const uint32_t large = LargeCount(table, k))
            std::copy_n(table.offsets.begin() + table.starts[k], large,
                        table.ahead.slots.begin() + table.largeStart[k]);
    table.behind.slots = table.ahead.slots;
}

namespace {
// How far ahead the filter's words are fetched while it is filled: the
// strings of a version land all over it.
constexpr int32_t kGramsAhead = 16 * kSampleStep;
} // namespace

void CSampleIndex::NoteGrams(Table& table) {
    const int32_t size = table.nSize;
    table.grams.Reset(2 * int64_t{size / kSampleStep});
    for (int32_t offset = kFirstSample; offset + 1 < size; offset += kSampleStep) {
        if (offset + kGramsAhead + 3 < size) {
            table.grams.Prefetch(table.pData + offset + kGramsAhead, false);
            table.grams.Prefetch(table.pData + offset + kGramsAhead - 2, false);
        }
        if (offset + 3 < size)
            table.grams.Add(table.pData + offset, CGramFilter::kindAhead);
        table.grams.Add(table.pData + offset - 2, CGramFilter::kindBehind);
    }
}

// Orders the task's large buckets by the bytes on its side.
void CSampleIndex::OrderLargeBuckets(const OrderTask& task) {
    Table& table = *task.pTable;
    const Side side{table.pData, table.nSize, task.bForward};
    std::vector<int32_t>& order = task.bForward ? table.ahead.slots : table.behind.slots;
    std::vector<Keyed> scratch(kDepth / 8);
    for (size_t k = task.nFirstKey; k < task.nLastKey; ++k)
        if (const uint32_t count = LargeCount(table, k))
            RefineGroup(order.begin() + table.largeStart[k],
                        order.begin() + table.largeStart[k] + count, side, 0, scratch);
}

namespace {
constexpr uint32_t kLadderBits = 5; // 32 slots per block, 32 blocks per next block
} // namespace

void CSampleIndex::Order::BuildMinima() {
    minima.clear();
    const std::vector<int32_t>* below = &slots;
    while (below->size() > 1u << kLadderBits) {
        std::vector<int32_t> level((below->size() >> kLadderBits) + 1, INT32_MAX);
        for (size_t k = 0; k < below->size(); ++k)
            level[k >> kLadderBits] = std::min(level[k >> kLadderBits], (*below)[k]);
        minima.push_back(std::move(level));
        below = &minima.back();
    }
}

// Steps over the largest aligned block that lies wholly at or beyond the
// limit, or over one slot; a block that holds an offset below the limit
// lies inside every larger one, so the climb stops at the first of them.
uint32_t CSampleIndex::Order::NextBelow(uint32_t from, uint32_t last, int32_t limit) const {
    uint32_t slot = from;
    while (slot != last) {
        uint32_t skip = 0;
        for (size_t level = 0; level < minima.size(); ++level) {
            const uint32_t shift = kLadderBits * static_cast<uint32_t>(level + 1);
            const uint32_t size = 1u << shift;
            if ((slot & (size - 1)) != 0 || last - slot < size ||
                minima[level][slot >> shift] < limit)
                break;
            skip = size;
        }
        if (skip == 0 && slots[slot] < limit)
            return slot;
        slot += std::max(skip, 1u);
    }
    return slot;
}

uint32_t CSampleIndex::Order::EndBelow(uint32_t first, uint32_t to, int32_t limit) const {
    uint32_t end = to;
    while (end != first) {
        uint32_t skip = 0;
        for (size_t level = 0; level < minima.size(); ++level) {
            const uint32_t shift = kLadderBits * static_cast<uint32_t>(level + 1);
            const uint32_t size = 1u << shift;
            if ((end & (size - 1)) != 0 || end - first < size ||
                minima[level][(end >> shift) - 1] < limit)
                break;
            skip = size;
        }
        if (skip == 0 && slots[end - 1] < limit)
            return end;
        end -= std::max(skip, 1u);
    }
    return end;
}

void CSampleIndex::FindLongest(int32_t a, int32_t lowerBound, Match& best) const {
    if (m_old.nSize > 0) {
        Prefetch(m_old, a);
        SearchBucket(m_old, m_old.nSize, a, lowerBound, best, CMkDiff::sourceOld);
    }
    Prefetch(m_new, a);
    SearchBucket(m_new, a, a, lowerBound, best, CMkDiff::sourceNew);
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
    if (a + kGramAhead + 3 < m_new.nSize)
        table.grams.Prefetch(target + a + kGramAhead, IsOwnSample(table, a + kGramAhead));
    if (a + kTableAhead + 1 < m_new.nSize && MayMatch(table, a + kTableAhead, -1))
        PrefetchLine(&table.starts[KeyAt(target + a + kTableAhead)]);
    if (a + kBucketAhead + 1 < m_new.nSize && MayMatch(table, a + kBucketAhead, -1)) {
        const uint32_t slot = table.starts[KeyAt(target + a + kBucketAhead)];
        PrefetchLine(table.offsets.data() + slot);
        PrefetchLine(table.sides.data() + slot);
    }
}

// The result of a bucket is the candidate of greatest length, the lowest
// offset among equals, when it is longer than the best it started with; so
// the order of the tries does not matter, and only candidates that can reach
// that length are tried.
void CSampleIndex::SearchBucket(const Table& table, int32_t limit, int32_t a, int32_t lowerBound,
                                Match& best, uint8_t source) const {
    if (!MayMatch(table, a, lowerBound))
        return;
    const uint8_t* const target = m_new.pData;
    const unsigned key = KeyAt(target + a);
    const uint32_t first = table.starts[key];
    const uint32_t last = table.starts[key + 1];
    Search search{table, a, lowerBound, best, source, -1, {}};
    if (last - first <= kSmallBucket) {
        // Every best is at least 5 bytes long: a winner shares two bytes on
        // one side of the key (impossible values where the new version has
        // no two bytes there to share).
        const uint32_t ahead = a + 3 < m_new.nSize ? AheadAt(target, m_new.nSize, a) : 0x10000;
        const uint32_t behind = a - 2 > lowerBound ? BehindAt(target, a) : 0x10000;
        for (uint32_t slot = first; slot != last && table.offsets[slot] < limit; ++slot)
            if ((table.sides[slot] & 0xFFFF) == ahead || table.sides[slot] >> 16 == behind)
                TryCandidate(search, table.offsets[slot]);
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
    const auto step = [&] {
        if (ahead.Frontier() < 0 || behind.Frontier() < 0)
            return false;
        TryCandidate(search, ahead.Next());
        if (behind.Frontier() >= 0)
            TryCandidate(search, behind.Next());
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
    const int32_t forward = ForwardGrowth(search, j);
    // Backwards not into the previous block.
    const int32_t maxBack = std::min(a - search.lowerBound - 1, j);
    // Equal to the best is enough for a lower offset in this bucket.
    const bool tieWins = search.jBest >= 0 && j < search.jBest;
    const int32_t need = search.best.nLength + (tieWins ? 0 : 1) - 2 - forward;
    if (need > maxBack || (need > 0 && target[a - need] != from[j - need]))
        return false;
    const int32_t back = CommonSuffix(target + a, from + j, maxBack);
    if (back < need)
        return false;
    search.best = {a - back, j - back, 2 + back + forward, search.nSource};
    search.jBest = j;
    return true;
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
    const int32_t head = CommonPrefix(probe, data + at, std::min(limit, kRunCheck));
    if (head < kRunCheck)
        return head;
    Runs& runs = search.runs;
    if (runs.nPeriod < 0) {
        runs.nPeriod = PeriodOf(probe);
        if (runs.nPeriod > 0)
            runs.nProbe = PeriodicLength(probe, runs.nPeriod, m_new.nSize - search.a - 2);
    }
    const int32_t period = runs.nPeriod;
    if (period == 0)
        return head + CommonPrefix(probe + head, data + at + head, limit - head);
    // The candidate shares the probe's first kRunCheck bytes, so its run has
    // the same period; runs of one period overlap by less than it, so a run
    // that holds those bytes too is the candidate's.
    if (at < runs.nStart || at + kRunCheck > runs.nEnd) {
        runs.nStart = at - CommonSuffix(data + at, data + at + period, at);
        runs.nEnd = at + PeriodicLength(data + at, period, search.table.nSize - at);
    }
    const int32_t run = runs.nEnd - at;
    if (run != runs.nProbe)
        return std::min(run, runs.nProbe);
    return run + CommonPrefix(probe + run, data + at + run, limit - run);
}
