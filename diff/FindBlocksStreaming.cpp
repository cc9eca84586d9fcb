// The large-file matcher. The new version is cut into about sqrt(n) probe
// blocks, and in each an 8-byte anchor is picked whose byte pairs are rarest
// in both files. The old version, then the new version itself, streams
// through an 8-byte window; where the window equals an anchor the match is
// grown in both directions by reading the two files. A match longer than a
// probe block settles the anchors it covers, so a scan usually stops early.
// Memory depends on sqrt(n) only: neither file is loaded.

#include "common/Crc32.h"
#include "diff/AnchorTrie.h"
#include "diff/StepProgress.h"

#include <algorithm>
#include <cmath>

namespace {

using Item = CMkDiff::CZVItem;
using Node = CMkDiff::CZVICollection;

constexpr int32_t kWindow = 8;
constexpr size_t kPairs = 65536;
constexpr int32_t kCompareChunk = 256;
constexpr int32_t kMinBlock = 8;
// An open anchor needs a match longer than this to count at the end.
constexpr int32_t kMinOpenMatch = 9;
constexpr size_t kCountChunk = 4096;
constexpr size_t kScanChunk = 4096;
// A bit per hashed key of every anchor: most windows are rejected by one
// look at it instead of a walk down the trie. Bits are never cleared; the
// trie has the last word.
constexpr unsigned kFilterBits = 20;

size_t FilterSlot(uint64_t key) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kFilterBits));
}

// Reads the scanned file front to back in chunks of its own. The matcher
// moves the file between chunks, so each chunk is read from where the
// previous one ended.
class CChunkReader {
public:
    explicit CChunkReader(CFile& file) : m_file(file) {}

    bool Next(uint8_t& byte) {
        if (m_pos == m_fill && !Refill())
            return false;
        byte = m_buffer[m_pos++];
        return true;
    }

private:
    bool Refill() {
        m_file.Seek(static_cast<int64_t>(m_offset), CFile::begin);
        m_fill = m_file.Read(m_buffer, sizeof m_buffer);
        m_offset += m_fill;
        m_pos = 0;
        return m_fill != 0;
    }

    CFile& m_file;
    uint8_t m_buffer[kScanChunk];
    size_t m_pos = 0;
    size_t m_fill = 0;
    uint64_t m_offset = 0;
};

void ReadAt(CBigEndianStream& stream, int64_t offset, uint8_t* buffer, int32_t count) {
    stream.GetFile().Seek(offset, CFile::begin);
    stream.GetBytes(buffer, static_cast<size_t>(count));
}

// Adds the pairs of adjacent bytes of one file to the counters. Returns the
// CRC-32 of the whole file as read, the only pass that reads all of it.
uint32_t CountPairs(CBigEndianStream& stream, std::vector<uint32_t>& counters) {
    CFile& file = stream.GetFile();
    file.SeekToBegin();
    uint8_t chunk[kCountChunk];
    int previous = -1;
    CCrc32 crc;
    while (const size_t got = file.Read(chunk, sizeof chunk)) {
        crc.Update(chunk, got);
        for (size_t k = 0; k < got; ++k) {
            if (previous >= 0)
                ++counters[(static_cast<unsigned>(previous) << 8) | chunk[k]];
            previous = chunk[k];
        }
    }
    return crc.Result();
}

void Drop(Item& item) {
    item.nState = -1;
    item.nBestLength = 0;
}

void Settle(Item& item) {
    item.nState = item.nBestLength;
}

bool WindowOverlaps(const Item& item, int64_t start, int64_t end) {
    return item.nAnchorOffset + kWindow > start && item.nAnchorOffset <= end;
}

// Settled items first by their start in the new version, dropped ones after.
void SortItems(std::vector<Item>& items) {
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        const bool aSettled = a.nState > 0;
        const bool bSettled = b.nState > 0;
        if (aSettled != bSettled)
            return aSettled;
        return aSettled && a.nMatchNewOffset < b.nMatchNewOffset;
    });
}

} // namespace

struct CMkDiff::CAnchorScan {
    CAnchorScan(const CMkDiff& owner, CBigEndianStream& stream, int32_t oldSize, int32_t newSize)
        : diff(owner), newStream(stream), nOldSize(oldSize), nNewSize(newSize) {}
    CAnchorScan(const CAnchorScan&) = delete;
    CAnchorScan& operator=(const CAnchorScan&) = delete;

    const CMkDiff& diff;
    CBigEndianStream& newStream;
    int32_t nOldSize;
    int32_t nNewSize;
    std::vector<uint32_t> counters = std::vector<uint32_t>(kPairs);
    std::vector<Item> items;
    CAnchorTrie trie;
    int32_t nProbeBlock = 0;
    std::vector<uint64_t> keyFilter = std::vector<uint64_t>((size_t{1} << kFilterBits) / 64);

    ~CAnchorScan() {
        if (trie.m_pRoot)
            DeleteSubtree(trie, trie.m_pRoot.get());
    }

    uint64_t Score(uint64_t key) const {
        uint64_t score = 0;
        for (int shift = 0; shift <= 48; shift += 8)
            score += counters[(key >> shift) & 0xFFFF];
        return score;
    }
    void ChooseAnchors();
    void ScanForAnchors(CBigEndianStream& scanned, int32_t scannedSize, int64_t progressOffset);
    void ExtendMatch(Item& item, CBigEndianStream& scanned, int32_t i, int32_t scannedSize,
                     bool scanningNew);
    void SettleNode(Node& node);
    void SettleCovered(const Node& node, int64_t start, int64_t end);
    std::vector<CEqBlock> Finish();
};

// For each probe block the window, among those starting from a quarter into
// it, whose seven byte pairs are rarest in both files (the earliest on ties).
void CMkDiff::CAnchorScan::ChooseAnchors() {
    const auto count = static_cast<int32_t>(std::sqrt(static_cast<double>(nNewSize)));
    int32_t k = count;
    while (int64_t{k} * k > nNewSize)
        --k;
    while (int64_t{k + 1} * (k + 1) <= nNewSize)
        ++k;
    nProbeBlock = nNewSize / k;
    const int32_t quarter = nProbeBlock / 4;
    const int32_t rest = nNewSize - nProbeBlock * k;
    items.assign(static_cast<size_t>(k), Item{});
    for (int32_t d = 0; d < k; ++d) {
        int64_t start = int64_t{d} * nProbeBlock + quarter + int64_t{d} * rest / k;
        newStream.GetFile().Seek(start, CFile::begin);
        uint64_t key = newStream.GetQword();
        uint64_t score = Score(key);
        int64_t bestStart = start;
        uint64_t bestKey = key;
        uint64_t bestScore = score;
        for (int32_t step = 0; step < quarter - 7; ++step) {
            const uint32_t leaving = counters[key >> 48];
            key = (key << 8) | newStream.GetByte();
            score = score - leaving + counters[key & 0xFFFF];
            ++start;
            if (score < bestScore) {
                bestScore = score;
                bestStart = start;
                bestKey = key;
            }
        }
        items[static_cast<size_t>(d)].nAnchorOffset = static_cast<int32_t>(bestStart);
        InsertItem(trie, bestKey, &items[static_cast<size_t>(d)]);
        keyFilter[FilterSlot(bestKey) / 64] |= uint64_t{1} << (FilterSlot(bestKey) % 64);
    }
}

void CMkDiff::CAnchorScan::ScanForAnchors(CBigEndianStream& scanned, int32_t scannedSize,
                                          int64_t progressOffset) {
    const bool scanningNew = &scanned == &newStream;
    const ProgressReport report = [this](int64_t done, int64_t total) {
        diff.ReportProgress(done, total);
    };
    CStepProgress progress(report, int64_t{nNewSize} + nOldSize);
    CChunkReader reader(scanned.GetFile());
    uint64_t key = 0;
    uint8_t byte = 0;
    for (int32_t k = 0; k < kWindow - 1; ++k) {
        if (!reader.Next(byte))
            throw CFileException(CFileException::endOfFile);
        key = (key << 8) | byte;
    }
    for (int32_t i = -1; trie.m_nCount != 0;) {
        progress.At(i + (kWindow - 1) + progressOffset);
        if (!reader.Next(byte))
            return;
        key = (key << 8) | byte;
        ++i;
        const size_t slot = FilterSlot(key);
        if (!(keyFilter[slot / 64] >> (slot % 64) & 1))
            continue;
        Node* node = FindNode(trie, key);
        if (!node || node->m_items.empty())
            continue;
        for (Item* item : node->m_items)
            if (!scanningNew || i < item->nAnchorOffset)
                ExtendMatch(*item, scanned, i, scannedSize, scanningNew);
        SettleNode(*node);
        if (node->m_items.empty())
            PruneNode(trie, node);
    }
}

void CMkDiff::CAnchorScan::ExtendMatch(Item& item, CBigEndianStream& scanned, int32_t i,
                                       int32_t scannedSize, bool scanningNew) {
    uint8_t from[kCompareChunk];
    uint8_t to[kCompareChunk];
    int32_t length = kWindow;
    int32_t n = item.nAnchorOffset;
    int32_t o = i;
    while (o > 0 && n > 0) {
        const int32_t c = std::min({o, n, kCompareChunk});
        ReadAt(scanned, o - c, from, c);
        ReadAt(newStream, n - c, to, c);
        int32_t e = 0;
        while (e < c && from[c - 1 - e] == to[c - 1 - e])
            ++e;
        length += e;
        o -= e;
        n -= e;
        if (e != kCompareChunk)
            break;
    }
    while (o + length < scannedSize && n + length < nNewSize) {
        const int32_t c =
            std::min({scannedSize - o - length, nNewSize - n - length, kCompareChunk});
        ReadAt(scanned, o + length, from, c);
        ReadAt(newStream, n + length, to, c);
        const int32_t e = static_cast<int32_t>(std::mismatch(from, from + c, to).first - from);
        length += e;
        if (e != kCompareChunk)
            break;
    }
    if (length > item.nBestLength) {
        item.nBestLength = length;
        item.nMatchNewOffset = n;
        item.nMatchSourceOffset = o;
        item.bFromNew = scanningNew;
    }
}

// Every item of the node whose match is longer than a probe block is settled,
// unless another item of the node already covers it; a settled match also
// settles or drops the anchors that lie inside it.
void CMkDiff::CAnchorScan::SettleNode(Node& node) {
    auto& list = node.m_items;
    for (size_t k = 0; k < list.size();) {
        Item& p = *list[k];
        if (p.nBestLength <= nProbeBlock) {
            ++k;
            continue;
        }
        const int64_t start = p.nMatchNewOffset;
        const int64_t end = start + p.nBestLength - 1;
        const bool covered = std::any_of(list.begin(), list.end(), [&](const Item* q) {
            return q != &p && q->nBestLength > 0 && WindowOverlaps(*q, start, end) &&
                   q->nMatchNewOffset <= start && q->nMatchNewOffset + q->nBestLength - 1 >= end;
        });
        if (covered) {
            Drop(p);
        } else {
            Settle(p);
            SettleCovered(node, start, end);
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
    }
}

// The anchors of other nodes inside start..end: one without a match, or whose
// match lies within the settled one (8 bytes of slack), is dropped; any other
// keeps its match as it is. Anchors ascend with their probe blocks, so they
// are found by their offset; every open anchor is listed in its node.
void CMkDiff::CAnchorScan::SettleCovered(const Node& settling, int64_t start, int64_t end) {
    auto q = std::partition_point(items.begin(), items.end(), [&](const Item& item) {
        return item.nAnchorOffset + kWindow <= start;
    });
    for (; q != items.end() && q->nAnchorOffset <= end; ++q) {
        if (q->nState != 0 || q->pNode == &settling)
            continue;
        if (q->nBestLength == 0 || (q->nMatchNewOffset + kWindow >= start &&
                                    int64_t{q->nMatchNewOffset} + q->nBestLength - 9 <= end))
            Drop(*q);
        else
            Settle(*q);
        Node* node = q->pNode;
        auto& list = node->m_items;
        list.erase(std::find(list.begin(), list.end(), &*q));
        if (list.empty())
            PruneNode(trie, node);
    }
}

// Settles what is still open, trims matches where they overlap in the new
// version and gives the blocks.
std::vector<CMkDiff::CEqBlock> CMkDiff::CAnchorScan::Finish() {
    for (Item& item : items)
        if (item.nState == 0) {
            if (item.nBestLength < kMinOpenMatch)
                Drop(item);
            else
                Settle(item);
        }
    SortItems(items);
    const auto settled = static_cast<size_t>(std::count_if(
        items.begin(), items.end(), [](const Item& item) { return item.nState > 0; }));
    int32_t end = 0;
    for (size_t k = 0; k < settled; ++k) {
        Item& item = items[k];
        if (item.nMatchNewOffset < end) {
            const int32_t shift = end - item.nMatchNewOffset;
            item.nMatchNewOffset += shift;
            item.nMatchSourceOffset += shift;
            item.nState -= shift;
        }
        if (item.nState < kMinBlock)
            Drop(item);
        else
            end = item.nMatchNewOffset + item.nState;
    }
    SortItems(items);
    std::vector<CEqBlock> blocks;
    for (size_t k = 0; k < settled && items[k].nState >= 1; ++k) {
        const Item& item = items[k];
        blocks.push_back({item.nMatchNewOffset, item.nMatchSourceOffset, item.nState,
                          static_cast<uint8_t>(item.bFromNew ? sourceNew : sourceOld)});
    }
    return blocks;
}

CMkDiff::CStreamedBlocks CMkDiff::FindBlocksStreaming(CBigEndianStream* oldStream, int32_t oldSize,
                                                      CBigEndianStream& newStream,
                                                      int32_t newSize) const {
    CStreamedBlocks found;
    if (!oldStream)
        oldSize = 0;
    CAnchorScan scan(*this, newStream, oldSize, newSize);
    if (oldStream)
        found.dwOldCrc = CountPairs(*oldStream, scan.counters);
    found.dwNewCrc = CountPairs(newStream, scan.counters);
    scan.ChooseAnchors();
    if (oldStream)
        scan.ScanForAnchors(*oldStream, oldSize, 0);
    if (scan.trie.m_nCount != 0)
        scan.ScanForAnchors(newStream, newSize, oldSize);
    if (scan.trie.m_pRoot)
        DeleteSubtree(scan.trie, scan.trie.m_pRoot.get());
    found.blocks = scan.Finish();
    return found;
}
