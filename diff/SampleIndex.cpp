#include "diff/SampleIndex.h"

#include "diff/CommonBytes.h"
#include "diff/MkDiff.h"
#include "diff/Parallel.h"
#include "diff/RadixSort.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <utility>

namespace {

using diffbytes::CommonPrefix;
using diffbytes::CommonSuffix;
using diffbytes::kRepeatCheck;
using diffbytes::RepeatLength;
using diffbytes::RepeatPeriod;

constexpr int32_t kFirstSample = 4;
constexpr int32_t kSampleStep = CSampleIndex::kSampleStep;
constexpr size_t kBuckets = 65536;

// The samples of a version of `size` bytes: every sixth offset from 4 whose
// key lies wholly inside.
int32_t SampleCount(int32_t size) {
    return size - 2 >= kFirstSample ? (size - 2 - kFirstSample) / kSampleStep + 1 : 0;
}

int32_t SampleOffset(int32_t n) {
    return kFirstSample + n * kSampleStep;
}

unsigned KeyAt(const uint8_t* p) {
    return (unsigned{p[0]} << 8) | p[1];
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

// Up to this many samples a large bucket is read through before it is
// searched, to see whether any candidate can win at all.
constexpr uint32_t kReadThroughBucket = 1024;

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

// A bucket's samples are ordered in pieces of this many on several threads.
constexpr ptrdiff_t kParallelPiece = 1 << 15;

// How many samples ahead the bytes beside a key are fetched while they are
// read: a bucket's offsets lie far apart in the data.
constexpr ptrdiff_t kPrefixAhead = 16;

// From this many samples on, sorting by the bytes' values beats comparing.
constexpr ptrdiff_t kRadixSorted = 512;

// A sample of a large bucket and eight of its bytes outwards, read as a
// number: ordering these orders the samples by those bytes, then by offset.
// Twelve bytes, not sixteen: a bucket of millions of samples is numbered
// whole at once on each of several threads.
class Keyed {
public:
    // Scratch, written before it is read.
    Keyed() = default;
    Keyed(uint64_t bytes, int32_t offset)
        : m_high(static_cast<uint32_t>(bytes >> 32)), m_low(static_cast<uint32_t>(bytes)),
          m_offset(offset) {}

    uint64_t Bytes() const { return uint64_t{m_high} << 32 | m_low; }
    int32_t Offset() const { return m_offset; }
    void SetBytes(uint64_t bytes) { *this = Keyed(bytes, m_offset); }

    friend bool operator<(const Keyed& x, const Keyed& y) {
        if (x.m_high != y.m_high)
            return x.m_high < y.m_high;
        return x.m_low != y.m_low ? x.m_low < y.m_low : x.m_offset < y.m_offset;
    }

private:
    uint32_t m_high;
    uint32_t m_low;
    int32_t m_offset;
};

static_assert(sizeof(Keyed) == 12);
static_assert(kDepth % 8 == 0, "a large bucket is ordered eight bytes at a time");

// Orders a large bucket by kDepth bytes outwards, then by offset, eight bytes
// at a time, so that no comparison reads the data; the samples that share
// those bytes are numbered by the next eight in the same scratch. Inside a
// long run (of zeros, say) nearly every sample shares the first one's bytes:
// those stay in the bucket's slots, in order, and only the others are
// numbered.
class BucketOrder {
public:
    explicit BucketOrder(const Side& side) : m_side(side) {}

    // Orders slots[begin, end), offsets in ascending order that share their
    // first `skip` bytes outwards; `keys` is scratch.
    void Order(int32_t* begin, int32_t* end, int32_t skip, std::vector<Keyed>& keys) const {
        while (true) {
            begin = ShortFirst(begin, end, skip, [](int32_t j) { return j; });
            if (skip >= kDepth || end - begin < 2)
                return;
            const uint64_t runBytes = Prefix(m_side, *begin, skip);
            keys.clear();
            int32_t* runEnd = begin;
            for (int32_t* slot = begin; slot != end; ++slot) {
                if (end - slot > kPrefixAhead)
                    Fetch(slot[kPrefixAhead], skip);
                const uint64_t bytes = Prefix(m_side, *slot, skip);
                if (bytes == runBytes)
                    *runEnd++ = *slot;
                else
                    keys.emplace_back(bytes, *slot);
            }
            Sort(keys.data(), keys.data() + keys.size());
            const auto less =
                std::lower_bound(keys.begin(), keys.end(), Keyed{runBytes, INT32_MIN});
            std::move_backward(begin, runEnd, runEnd + (less - keys.begin()));
            int32_t* const runBegin = begin + (less - keys.begin());
            int32_t* const runStop = runBegin + (runEnd - begin);
            const auto placeOthers = [&] {
                RefineGroups(keys.data(), keys.data() + keys.size(), skip + 8);
                const auto offsetOf = [](const Keyed& key) { return key.Offset(); };
                std::transform(keys.begin(), less, begin, offsetOf);
                std::transform(less, keys.end(), runStop, offsetOf);
            };
            // The run's samples share eight bytes more: on with them, beside
            // the others where there are many.
            if (end - begin >= kParallelPiece) {
                std::vector<Keyed> runKeys;
                RunTasks(2, [&](size_t k) {
                    if (k == 0)
                        placeOthers();
                    else
                        Order(runBegin, runStop, skip + 8, runKeys);
                });
                return;
            }
            placeOthers();
            begin = runBegin;
            end = runStop;
            skip += 8;
        }
    }

private:
    void Fetch(int32_t j, int32_t skip) const {
        PrefetchLine(m_side.bForward ? m_side.pData + j + 2 + skip : m_side.pData + j - skip - 8);
    }

    // Samples that share their first `known` bytes outwards as read (zeros
    // past the data's ends), in ascending order: those near the ends that
    // lack some of these bytes are a prefix of every longer one, so they go
    // first, the shorter first. Forwards they are the highest offsets,
    // backwards the lowest. Returns where the others start.
    template <class T, class OffsetOf>
    T* ShortFirst(T* begin, T* end, int32_t known, OffsetOf offsetOf) const {
        const auto whole = [&](const T& x) { return m_side.Room(offsetOf(x)) >= known; };
        if (!m_side.bForward)
            return std::partition_point(begin, end, [&](const T& x) { return !whole(x); });
        T* const shortFrom = std::partition_point(begin, end, whole);
        std::reverse(shortFrom, end);
        return std::rotate(begin, shortFrom, end);
    }

    static void Sort(Keyed* begin, Keyed* end) {
        // A run of one byte gives equal bytes in ascending order: sorted already.
        if (std::is_sorted(begin, end))
            return;
        // Samples come in ascending order of their offsets, so ordering them
        // by their bytes alone, keeping that order, orders them by both.
        const auto offsetOrder = [](const Keyed& x, const Keyed& y) {
            return x.Offset() < y.Offset();
        };
        if (end - begin < kRadixSorted || !std::is_sorted(begin, end, offsetOrder)) {
            std::sort(begin, end);
            return;
        }
        const auto scratch = std::make_unique_for_overwrite<Keyed[]>(end - begin);
        radixsort::SortStable(begin, end, scratch.get(),
                              [](const Keyed& key) { return key.Bytes(); });
    }

    // Orders each group of sorted samples that shares its bytes by the bytes
    // from `skip` on.
    void RefineGroups(Keyed* begin, Keyed* end, int32_t skip) const {
        if (end - begin < 2 * kParallelPiece) {
            RefineEach(begin, end, skip);
            return;
        }
        // Many samples: in pieces on threads, each piece whole groups.
        std::vector<Keyed*> cuts{begin};
        while (end - cuts.back() > kParallelPiece) {
            Keyed* cut = cuts.back() + kParallelPiece;
            while (cut != end && cut->Bytes() == cut[-1].Bytes())
                ++cut;
            cuts.push_back(cut);
        }
        if (cuts.back() != end)
            cuts.push_back(end);
        RunTasks(cuts.size() - 1, [&](size_t k) { RefineEach(cuts[k], cuts[k + 1], skip); });
    }

    void RefineEach(Keyed* begin, Keyed* end, int32_t skip) const {
        for (Keyed* group = begin; group != end;) {
            Keyed* groupEnd = group + 1;
            while (groupEnd != end && groupEnd->Bytes() == group->Bytes())
                ++groupEnd;
            if (groupEnd - group > 1)
                Refine(group, groupEnd, skip);
            group = groupEnd;
        }
    }

    // Orders samples that share their first `skip` bytes outwards, in
    // ascending order, by the bytes after those.
    void Refine(Keyed* begin, Keyed* end, int32_t skip) const {
        begin = ShortFirst(begin, end, skip, [](const Keyed& key) { return key.Offset(); });
        if (skip >= kDepth || end - begin < 2)
            return;
        for (Keyed* key = begin; key != end; ++key) {
            if (end - key > kPrefixAhead)
                Fetch(key[kPrefixAhead].Offset(), skip);
            key->SetBytes(Prefix(m_side, key->Offset(), skip));
        }
        Sort(begin, end);
        RefineGroups(begin, end, skip + 8);
    }

    const Side& m_side;
};

} // namespace

// A piece of the ordering of large buckets: the buckets largeKeys[firstLarge,
// lastLarge) of one table, by the bytes on one side.
struct CSampleIndex::OrderTask {
    Table* pTable;
    bool bForward;
    size_t nFirstLarge;
    size_t nLastLarge;
    uint32_t nSamples;
    uint32_t nLargest;
};

namespace {

// Pieces of about this many samples let the threads share the work evenly
// and cost little to start.
constexpr uint32_t kOrderPiece = 1 << 16;

// Below this many bytes in a pair, threads cost more to start than the
// index costs to build on this one.
constexpr int64_t kThreadedPair = 1 << 20;

void RunPieces(size_t count, bool threaded, const std::function<void(size_t)>& piece) {
    if (threaded) {
        RunTasks(count, piece);
        return;
    }
    for (size_t k = 0; k < count; ++k)
        piece(k);
}

// A buffer whose every element is written before it is read: a larger one
// is not made by copying the old contents over.
template <class T> void ResizeForOverwrite(CSampleIndex::Slots<T>& buffer, size_t size) {
    if (buffer.capacity() < size)
        CSampleIndex::Slots<T>().swap(buffer);
    buffer.resize(size);
}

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

CSampleIndex::CSampleIndex(const uint8_t* oldData, int32_t oldSize, const uint8_t* newData,
                           int32_t newSize) {
    Build(oldData, oldSize, newData, newSize);
}

void CSampleIndex::Build(const uint8_t* oldData, int32_t oldSize, const uint8_t* newData,
                         int32_t newSize) {
    const bool threaded = int64_t{oldSize} + newSize >= kThreadedPair;
    RunPieces(2, threaded, [&](size_t k) {
        if (k == 0)
            LayOut(m_old, oldData, oldSize);
        else
            LayOut(m_new, newData, newSize);
    });
    std::vector<OrderTask> tasks;
    for (Table* table : {&m_old, &m_new}) {
        size_t firstLarge = 0;
        uint32_t pieceStart = 0;
        uint32_t largest = 0;
        for (size_t n = 0; n < table->largeKeys.size(); ++n) {
            const unsigned key = table->largeKeys[n];
            largest = std::max(largest, BucketSize(*table, key));
            const uint32_t pieceEnd = table->largeStart[key] + BucketSize(*table, key);
            if (pieceEnd - pieceStart >= kOrderPiece || n + 1 == table->largeKeys.size()) {
                for (const bool forward : {true, false})
                    tasks.push_back(
                        {table, forward, firstLarge, n + 1, pieceEnd - pieceStart, largest});
                firstLarge = n + 1;
                pieceStart = pieceEnd;
                largest = 0;
            }
        }
    }
    // The largest first, so that none is left to run alone at the end; the
    // filters before them, each one task as long as a version.
    std::stable_sort(tasks.begin(), tasks.end(), [](const OrderTask& x, const OrderTask& y) {
        return x.nSamples > y.nSamples;
    });
    Table* const filtered[] = {&m_old, &m_new};
    RunPieces(std::size(filtered) + tasks.size(), threaded, [&](size_t k) {
        if (k < std::size(filtered))
            NoteGrams(*filtered[k]);
        else
            OrderLargeBuckets(tasks[k - std::size(filtered)]);
    });
    Order* const orders[] = {&m_old.ahead, &m_old.behind, &m_new.ahead, &m_new.behind};
    RunPieces(std::size(orders), threaded, [&](size_t k) { orders[k]->BuildMinima(); });
}

uint32_t CSampleIndex::BucketSize(const Table& table, unsigned key) {
    return table.starts[key + 1] - table.starts[key];
}

// Lays the samples out by key, so each bucket is in ascending order, with the
// two bytes on each side of each key, and notes the large buckets and their
// place in `ahead` and `behind`. A table of a smaller pair before is reused
// without clearing: every entry read later is written here.
void CSampleIndex::LayOut(Table& table, const uint8_t* data, int32_t size) {
    table.pData = data;
    table.nSize = size;
    table.largeKeys.clear();
    if (size == 0) {
        table.starts.clear();
        table.ahead.slots.clear();
        table.behind.slots.clear();
        return;
    }
    // Each bucket's count is summed into where it ends; the samples, placed
    // from the last one back, then count each bucket down to its start.
    table.starts.assign(kBuckets + 1, 0);
    const int32_t samples = SampleCount(size);
    for (int32_t n = 0; n < samples; ++n)
        ++table.starts[KeyAt(data + SampleOffset(n))];
    table.largeStart.resize(kBuckets);
    uint32_t total = 0;
    uint32_t largeTotal = 0;
    for (unsigned key = 0; key < kBuckets; ++key) {
        const uint32_t count = table.starts[key];
        total += count;
        table.starts[key] = total;
        if (count > kSmallBucket) {
            table.largeKeys.push_back(key);
            table.largeStart[key] = largeTotal;
            largeTotal += count;
        }
    }
    table.starts[kBuckets] = total;
    ResizeForOverwrite(table.offsets, total);
    ResizeForOverwrite(table.sides, total);
    for (int32_t n = samples; n-- > 0;) {
        const int32_t offset = SampleOffset(n);
        const uint32_t slot = --table.starts[KeyAt(data + offset)];
        table.offsets[slot] = offset;
        table.sides[slot] = uint32_t{BehindAt(data, offset)} << 16 | AheadAt(data, size, offset);
    }
    ResizeForOverwrite(table.ahead.slots, largeTotal);
    ResizeForOverwrite(table.behind.slots, largeTotal);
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
    CSampleIndex::Slots<int32_t>& order = task.bForward ? table.ahead.slots : table.behind.slots;
    const BucketOrder bucketOrder(side);
    // Taken at once: grown step by step, every larger copy faulted in anew.
    std::vector<Keyed> keys;
    keys.reserve(task.nLargest);
    for (size_t n = task.nFirstLarge; n < task.nLastLarge; ++n) {
        const unsigned key = table.largeKeys[n];
        const auto first = table.offsets.begin() + table.starts[key];
        int32_t* const slots = order.data() + table.largeStart[key];
        int32_t* const end = std::copy(first, first + BucketSize(table, key), slots);
        bucketOrder.Order(slots, end, 0, keys);
    }
}

namespace {
constexpr uint32_t kLadderBits = 5; // 32 slots per block, 32 blocks per next block
} // namespace

void CSampleIndex::Order::BuildMinima() {
    minima.clear();
    const Slots<int32_t>* below = &slots;
    while (below->size() > 1u << kLadderBits) {
        Slots<int32_t> level((below->size() >> kLadderBits) + 1, INT32_MAX);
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
        return (table.sides[slot] & 0xFFFF) == ahead || table.sides[slot] >> 16 == behind;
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
    const auto step = [&] {
        if (ahead.Frontier() < 0 || behind.Frontier() < 0)
            return false;
        if (given &&
            (given->nBudget < 0 || (given->pStop && given->pStop->load(std::memory_order_relaxed))))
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
