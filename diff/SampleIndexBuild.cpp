#include "diff/Parallel.h"
#include "diff/RadixSort.h"
#include "diff/SampleIndex.h"
#include "diff/SampleIndexInternals.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <numeric>
#include <utility>

using namespace sampleindex;

namespace {

constexpr size_t kBuckets = 65536;

// The samples of a version of `size` bytes: every sixth offset from 4 whose
// key lies wholly inside.
int32_t SampleCount(int32_t size) {
    return size - 2 >= kFirstSample ? (size - 2 - kFirstSample) / kSampleStep + 1 : 0;
}

int32_t SampleOffset(int32_t n) {
    return kFirstSample + n * kSampleStep;
}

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
// Twelve bytes, not sixteen: several threads number groups of samples at
// once.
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
// At most this many samples are numbered at once: a larger group (a bucket
// of a long run or of a table of records can hold most of a version) is first
// split in place by the bytes its samples do not all share, so the scratch of
// an ordering stays small however large a bucket is.
constexpr ptrdiff_t kNumberedGroup = 1 << 17;

// What ordering one bucket after another needs besides its slots.
struct OrderScratch {
    std::vector<Keyed> keys;
    std::vector<uint8_t> digits; // one byte of each sample of a group being split
};

class BucketOrder {
public:
    explicit BucketOrder(const Side& side) : m_side(side) {}

    // Orders a large bucket's slots[begin, end), its offsets in ascending order.
    void OrderBucket(int32_t* begin, int32_t* end, OrderScratch& scratch) const {
        Split(begin, end, 0, scratch);
    }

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
    // Orders slots[begin, end), in any order, that share their first `skip`
    // bytes outwards, every one having that many.
    void Split(int32_t* begin, int32_t* end, int32_t skip, OrderScratch& scratch) const {
        while (true) {
            if (end - begin <= kNumberedGroup) {
                if (!std::is_sorted(begin, end))
                    std::sort(begin, end);
                // Numbered eight bytes at a time from the start, as far as
                // they go; the bytes before `skip` are shared.
                Order(begin, end, skip - skip % 8, scratch.keys);
                return;
            }
            if (skip >= kDepth) {
                std::sort(begin, end);
                return;
            }
            // A sample whose bytes end here (one at most) is a prefix of
            // every other one.
            begin = std::partition(begin, end, [&](int32_t j) { return m_side.Room(j) == skip; });
            const int32_t shared = SharedFrom(begin, end, skip);
            if (shared == 0)
                return SplitByByte(begin, end, skip, scratch);
            skip += shared;
        }
    }

    // How many bytes from `skip` on all samples of [begin, end) share, up to
    // kDepth in all (each having more than `skip`).
    int32_t SharedFrom(const int32_t* begin, const int32_t* end, int32_t skip) const {
        const int32_t first = *begin;
        int32_t shared = std::min(m_side.Room(first), kDepth) - skip;
        for (const int32_t* slot = begin + 1; slot != end && shared > 0; ++slot) {
            if (end - slot > kPrefixAhead)
                Fetch(slot[kPrefixAhead], skip);
            shared = std::min(shared, m_side.Room(*slot) - skip);
            shared = m_side.Common(Outwards(first, skip), m_side, Outwards(*slot, skip), shared);
        }
        return shared;
    }

    // The offset whose key's bytes outwards start `skip` bytes further out.
    int32_t Outwards(int32_t j, int32_t skip) const {
        return m_side.bForward ? j + skip : j - skip;
    }

    // Puts the samples of [begin, end), which differ in their byte `skip`
    // bytes outwards, in the order of that byte, in place, and orders each
    // group that shares it.
    void SplitByByte(int32_t* begin, int32_t* end, int32_t skip, OrderScratch& scratch) const {
        const auto count = static_cast<size_t>(end - begin);
        std::vector<uint8_t>& digits = scratch.digits;
        digits.resize(count);
        std::array<size_t, 257> bounds{};
        for (size_t k = 0; k < count; ++k) {
            if (count - k > kPrefixAhead)
                Fetch(begin[k + kPrefixAhead], skip);
            digits[k] = m_side.At(begin[k], skip);
            ++bounds[digits[k] + 1u];
        }
        std::partial_sum(bounds.begin(), bounds.end(), bounds.begin());
        // Each sample is swapped into the next free slot of its group until
        // the slot being filled holds one of its own.
        std::array<size_t, 256> next;
        std::copy(bounds.begin(), bounds.end() - 1, next.begin());
        for (unsigned digit = 0; digit < 256; ++digit) {
            while (next[digit] < bounds[digit + 1]) {
                const size_t k = next[digit];
                const uint8_t own = digits[k];
                if (own == digit) {
                    ++next[digit];
                    continue;
                }
                const size_t to = next[own]++;
                std::swap(begin[k], begin[to]);
                std::swap(digits[k], digits[to]);
            }
        }
        // The largest group first, with this scratch (the digits are of no
        // more use): inside a long run one group holds nearly every sample
        // at each of many bytes, and fresh scratch for each would add up.
        std::vector<unsigned> groups;
        for (unsigned digit = 0; digit < 256; ++digit)
            if (bounds[digit + 1] - bounds[digit] > 1)
                groups.push_back(digit);
        const auto size = [&](unsigned digit) { return bounds[digit + 1] - bounds[digit]; };
        std::stable_sort(groups.begin(), groups.end(),
                         [&](unsigned x, unsigned y) { return size(x) > size(y); });
        const auto group = [&](size_t n, OrderScratch& own) {
            Split(begin + bounds[groups[n]], begin + bounds[groups[n] + 1], skip + 1, own);
        };
        if (end - begin < 2 * kParallelPiece) {
            for (size_t n = 0; n < groups.size(); ++n)
                group(n, scratch);
            return;
        }
        RunTasks(groups.size(), [&](size_t n) {
            if (n == 0)
                return group(n, scratch);
            OrderScratch own;
            group(n, own);
        });
    }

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

// How many samples a piece lays out between two looks at a request to stop.
constexpr int32_t kStopCheck = 1 << 16;

// Runs the pieces of one step of the build: on threads for a large pair,
// while the calling thread watches when it is asked to (before the step and
// now and then during it); else one after the other. A watch that throws
// keeps the pieces not begun from starting.
class BuildSteps {
public:
    BuildSteps(bool threaded, const std::function<void()>& watch)
        : m_bThreaded(threaded), m_watch(watch) {}

    void Run(size_t count, const std::function<void(size_t)>& piece) {
        if (!m_bThreaded) {
            for (size_t k = 0; k < count; ++k)
                piece(k);
        } else if (!m_watch) {
            RunTasks(count, piece);
        } else {
            m_watch();
            RunWatched(count, SearchThreads(), piece, m_watch, kWatchPeriod, m_bStop);
        }
    }

    // Set once the watch has thrown: the pieces running then end early.
    const std::atomic<bool>& Stop() const { return m_bStop; }

private:
    bool m_bThreaded;
    const std::function<void()>& m_watch;
    std::atomic<bool> m_bStop{false};
};

// A buffer whose every element is written before it is read: a larger one
// is not made by copying the old contents over.
template <class T> void ResizeForOverwrite(CSampleIndex::Slots<T>& buffer, size_t size) {
    if (buffer.capacity() < size)
        CSampleIndex::Slots<T>().swap(buffer);
    buffer.resize(size);
}
} // namespace

CSampleIndex::CSampleIndex(const uint8_t* oldData, int32_t oldSize, const uint8_t* newData,
                           int32_t newSize) {
    Build(oldData, oldSize, newData, newSize);
}

void CSampleIndex::Build(const uint8_t* oldData, int32_t oldSize, const uint8_t* newData,
                         int32_t newSize, const std::function<void()>& watch) {
    BuildSteps steps(int64_t{oldSize} + newSize >= kThreadedPair, watch);
    m_old.pData = oldData;
    m_old.nSize = oldSize;
    m_new.pData = newData;
    m_new.nSize = newSize;
    // The filters beside the layout, before the orders fill their slots: a
    // filter that is of no use is dropped by then, and never held with them.
    Table* const tables[] = {&m_old, &m_new};
    steps.Run(2 * std::size(tables), [&](size_t k) {
        if (k < std::size(tables))
            LayOut(*tables[k], steps.Stop());
        else
            NoteGrams(*tables[k - std::size(tables)], steps.Stop());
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
    // The largest first, so that none is left to run alone at the end.
    std::stable_sort(tasks.begin(), tasks.end(), [](const OrderTask& x, const OrderTask& y) {
        return x.nSamples > y.nSamples;
    });
    steps.Run(tasks.size(), [&](size_t k) { OrderLargeBuckets(tasks[k], steps.Stop()); });
    Order* const orders[] = {&m_old.ahead, &m_old.behind, &m_new.ahead, &m_new.behind};
    steps.Run(std::size(orders), [&](size_t k) { orders[k]->BuildMinima(); });
}

uint32_t CSampleIndex::BucketSize(const Table& table, unsigned key) {
    return table.starts[key + 1] - table.starts[key];
}

// Lays the samples out by key, so each bucket is in ascending order, with the
// two bytes on each side of each key, and notes the large buckets and their
// place in `ahead` and `behind`. A table of a smaller pair before is reused
// without clearing: every entry read later is written here.
void CSampleIndex::LayOut(Table& table, const std::atomic<bool>& stop) {
    const uint8_t* const data = table.pData;
    const int32_t size = table.nSize;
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
    for (int32_t n = 0; n < samples; ++n) {
        if (n % kStopCheck == 0 && stop.load(std::memory_order_relaxed))
            return;
        ++table.starts[KeyAt(data + SampleOffset(n))];
    }
    table.largeStart.resize(kBuckets);
    ResizeForOverwrite(table.sidesStart, kBuckets);
    uint32_t total = 0;
    uint32_t largeTotal = 0;
    uint32_t sidesTotal = 0;
    for (unsigned key = 0; key < kBuckets; ++key) {
        const uint32_t count = table.starts[key];
        total += count;
        table.starts[key] = total;
        if (count <= kReadThroughBucket) {
            sidesTotal += count;
            table.sidesStart[key] = sidesTotal;
        } else {
            table.sidesStart[key] = kNoSides;
        }
        if (count > kSmallBucket) {
            table.largeKeys.push_back(key);
            table.largeStart[key] = largeTotal;
            largeTotal += count;
        }
    }
    table.starts[kBuckets] = total;
    ResizeForOverwrite(table.offsets, total);
    ResizeForOverwrite(table.sides, sidesTotal);
    for (int32_t n = samples; n-- > 0;) {
        if (n % kStopCheck == 0 && stop.load(std::memory_order_relaxed))
            return;
        const int32_t offset = SampleOffset(n);
        const unsigned key = KeyAt(data + offset);
        table.offsets[--table.starts[key]] = offset;
        if (table.sidesStart[key] != kNoSides)
            table.sides[--table.sidesStart[key]] =
                uint32_t{BehindAt(data, offset)} << 16 | AheadAt(data, size, offset);
    }
    ResizeForOverwrite(table.ahead.slots, largeTotal);
    ResizeForOverwrite(table.behind.slots, largeTotal);
}

namespace {
// How far ahead the filter's words are fetched while it is filled: the
// strings of a version land all over it.
constexpr int32_t kGramsAhead = 16 * kSampleStep;
// How often the filling of a filter asks whether it can still be of use, and
// whether to stop.
constexpr int32_t kUsefulCheck = 4096 * kSampleStep;
} // namespace

void CSampleIndex::NoteGrams(Table& table, const std::atomic<bool>& stop) {
    const int32_t size = table.nSize;
    table.grams.Reset(2 * int64_t{size / kSampleStep});
    for (int32_t offset = kFirstSample; offset + 1 < size; offset += kSampleStep) {
        if (offset % kUsefulCheck == kFirstSample) {
            if (stop.load(std::memory_order_relaxed))
                return;
            if (!table.grams.CanBeUseful())
                return table.grams.Drop();
        }
        if (offset + kGramsAhead + 3 < size) {
            table.grams.Prefetch(table.pData + offset + kGramsAhead, false);
            table.grams.Prefetch(table.pData + offset + kGramsAhead - 2, false);
        }
        if (offset + 3 < size)
            table.grams.Add(table.pData + offset, CGramFilter::kindAhead);
        table.grams.Add(table.pData + offset - 2, CGramFilter::kindBehind);
    }
    if (!table.grams.Useful())
        table.grams.Drop();
}

// Orders the task's large buckets by the bytes on its side.
void CSampleIndex::OrderLargeBuckets(const OrderTask& task, const std::atomic<bool>& stop) {
    Table& table = *task.pTable;
    const Side side{table.pData, table.nSize, task.bForward};
    CSampleIndex::Slots<int32_t>& order = task.bForward ? table.ahead.slots : table.behind.slots;
    const BucketOrder bucketOrder(side);
    // Taken at once: grown step by step, every larger copy faulted in anew.
    OrderScratch scratch;
    scratch.keys.reserve(std::min<size_t>(task.nLargest, kNumberedGroup));
    for (size_t n = task.nFirstLarge; n < task.nLastLarge; ++n) {
        if (stop.load(std::memory_order_relaxed))
            return;
        const unsigned key = table.largeKeys[n];
        const auto first = table.offsets.begin() + table.starts[key];
        int32_t* const slots = order.data() + table.largeStart[key];
        int32_t* const end = std::copy(first, first + BucketSize(table, key), slots);
        bucketOrder.OrderBucket(slots, end, scratch);
    }
}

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
