// The large-file matcher on its own: valid block lists for many kinds of
// edits, one block for equal files, and the anchor trie's bookkeeping.

#include "DiffTestFolders.h"
#include "common/BlockMemFile.h"
#include "diff/AnchorTrie.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace difftest {
namespace {

// The order of the members matters: they are built in declaration order, so `file` exists before
// `stream` is built on it, and is destroyed after it.
struct MemoryStream {
    explicit MemoryStream(const Bytes& content) : stream(file) {
        file.Write(content.data(), content.size());
    }
    CBlockMemFile file;
    CBigEndianStream stream;
};

// A null `oldContent` stands for a file without an old version: the matcher then gets a null
// stream and size 0. Only the block list is returned; what the diff writes to `sink` is dropped.
// Sizes are cast to 32 bits, so contents must stay below 2 GiB.
std::vector<CMkDiff::CEqBlock> Stream(const Bytes* oldContent, const Bytes& newContent) {
    CBlockMemFile sink;
    CBigEndianStream output(sink);
    CMkDiff diff(output, 0, nullptr, nullptr);
    std::unique_ptr<MemoryStream> oldStream;
    if (oldContent)
        oldStream = std::make_unique<MemoryStream>(*oldContent);
    MemoryStream newStream(newContent);
    return diff
        .FindBlocksStreaming(oldStream ? &oldStream->stream : nullptr,
                             oldContent ? static_cast<int32_t>(oldContent->size()) : 0,
                             newStream.stream, static_cast<int32_t>(newContent.size()))
        .blocks;
}

// Ascending, not overlapping, at least 8 bytes, inside both files, self
// copies before their target, and the bytes really equal.
void ExpectValid(const std::vector<CMkDiff::CEqBlock>& blocks, const Bytes* oldContent,
                 const Bytes& newContent) {
    // 64 bits wide, like the sums below, so that an offset plus a length cannot wrap before it is
    // compared.
    int64_t end = 0;
    for (const CMkDiff::CEqBlock& block : blocks) {
        SCOPED_TRACE(testing::Message() << "block at " << block.nNewOffset);
        // `end` starts at 0, so this also rejects a negative first offset. A block may start
        // exactly where the one before it ended.
        EXPECT_GE(block.nNewOffset, end);
        EXPECT_GE(block.nLength, 8);
        EXPECT_LE(int64_t{block.nNewOffset} + block.nLength,
                  static_cast<int64_t>(newContent.size()));
        const Bytes& source = block.nSource == CMkDiff::sourceNew ? newContent : *oldContent;
        ASSERT_TRUE(block.nSource == CMkDiff::sourceNew || oldContent);
        // Only the start must lie earlier: source and target may overlap. In a run of one byte, a
        // copy from offset 0 to offset 1 is valid, since the check below compares the finished
        // contents.
        if (block.nSource == CMkDiff::sourceNew) {
            EXPECT_LT(block.nSourceOffset, block.nNewOffset);
        }
        // ASSERT rather than EXPECT, because `std::equal` below reads the source range. A failure
        // ends only this helper; the calling test goes on.
        ASSERT_GE(block.nSourceOffset, 0);
        ASSERT_LE(int64_t{block.nSourceOffset} + block.nLength,
                  static_cast<int64_t>(source.size()));
        EXPECT_TRUE(std::equal(newContent.begin() + block.nNewOffset,
                               newContent.begin() + block.nNewOffset + block.nLength,
                               source.begin() + block.nSourceOffset));
        end = int64_t{block.nNewOffset} + block.nLength;
    }
}

// The plain sum counts no byte twice only if the blocks do not overlap, which `ExpectValid` checks
// first.
int64_t Covered(const std::vector<CMkDiff::CEqBlock>& blocks) {
    int64_t covered = 0;
    for (const auto& block : blocks)
        covered += block.nLength;
    return covered;
}

struct PairCase {
    const char* name;
    std::function<Bytes(std::mt19937&, const Bytes&)> edit; // makes the new version
    // When false, the matcher gets no old version, though `edit` is still handed the old bytes.
    bool hasOld;
    double minCovered; // share of the new version that blocks must cover
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `PairCase`.
void PrintTo(const PairCase& c, std::ostream* os) {
    *os << c.name;
}

class StreamingPairs : public testing::TestWithParam<PairCase> {};

TEST_P(StreamingPairs, GiveValidBlocks) {
    const PairCase& c = GetParam();
    // A fixed seed gives the same data on each run. `edit` goes on with the same generator, so its
    // new bytes are not a replay of the old content.
    std::mt19937 random(21);
    const Bytes oldContent = RandomBytes(random, 200000);
    const Bytes newContent = c.edit(random, oldContent);
    const auto blocks = Stream(c.hasOld ? &oldContent : nullptr, newContent);
    ExpectValid(blocks, c.hasOld ? &oldContent : nullptr, newContent);
    EXPECT_GE(static_cast<double>(Covered(blocks)),
              c.minCovered * static_cast<double>(newContent.size()));
}

// XOR with 0xFF changes a byte at each hit, though a second hit on the same position restores it.
// With 30 edits in 200000 bytes, the share of 0.95 allows 10000 uncovered bytes, about 333 per
// edit.
Bytes Scattered(std::mt19937& random, const Bytes& old) {
    Bytes changed = old;
    for (int k = 0; k < 30; ++k)
        changed[random() % changed.size()] ^= 0xFF;
    return changed;
}

// Keeps 50000 bytes, adds 3000 and skips 10000 old ones, giving 193000. The 190000 old bytes are
// about 98% of that, above the 0.9 asked for.
Bytes InsertAndDelete(std::mt19937& random, const Bytes& old) {
    Bytes changed(old.begin(), old.begin() + 50000);
    const Bytes inserted = RandomBytes(random, 3000);
    changed.insert(changed.end(), inserted.begin(), inserted.end());
    changed.insert(changed.end(), old.begin() + 60000, old.end());
    return changed;
}

// New offsets 0, 80000 and 160000 come from old offsets 120000, 40000 and 0, so source offsets
// fall while target offsets rise.
Bytes MovedBlocks(std::mt19937&, const Bytes& old) {
    Bytes changed(old.begin() + 120000, old.end());
    changed.insert(changed.end(), old.begin() + 40000, old.begin() + 120000);
    changed.insert(changed.end(), old.begin(), old.begin() + 40000);
    return changed;
}

// A new version that repeats pieces of itself: matched within itself.
Bytes Repeated(std::mt19937& random, const Bytes&) {
    const Bytes piece = RandomBytes(random, 5000);
    Bytes changed = RandomBytes(random, 20000);
    // The result has 20000 + 12 * 5000 = 80000 bytes. The first piece has nothing earlier to copy
    // from; the other eleven make 55000 bytes, about 69%, above the 0.6 asked for.
    for (int k = 0; k < 12; ++k)
        changed.insert(changed.end(), piece.begin(), piece.end());
    return changed;
}

// Each minimum lies below what its edit makes possible. "Unrelated" asks for no coverage, so an
// empty list passes, but any block found must still be valid.
INSTANTIATE_TEST_SUITE_P(
    Edits, StreamingPairs,
    testing::Values(
        PairCase{"ScatteredEdits", Scattered, true, 0.95},
        PairCase{"InsertAndDelete", InsertAndDelete, true, 0.9},
        PairCase{"MovedBlocks", MovedBlocks, true, 0.95},
        PairCase{"AppendedTail",
                 [](std::mt19937& random, const Bytes& old) {
                     Bytes changed = old;
                     // Random bytes have no source to copy: 200000 of 270000 is about 74%, hence
                     // the lower share of 0.7.
                     const Bytes tail = RandomBytes(random, 70000);
                     changed.insert(changed.end(), tail.begin(), tail.end());
                     return changed;
                 },
                 true, 0.7},
        PairCase{"Unrelated",
                 [](std::mt19937& random, const Bytes&) { return RandomBytes(random, 100000); },
                 true, 0.0},
        PairCase{"RepeatedWithOld", Repeated, true, 0.6},
        PairCase{"RepeatedAdded", Repeated, false, 0.6},
        PairCase{"OneByteRun", [](std::mt19937&, const Bytes&) { return Bytes(65536, 'r'); }, false,
                 0.9}));

TEST(Streaming, EqualFilesGiveOneBlockFromTheOldVersion) {
    for (const size_t size : {size_t{32768}, size_t{100003}, size_t{1} << 20}) {
        std::mt19937 random(static_cast<unsigned>(size));
        const Bytes content = RandomBytes(random, size);
        const auto blocks = Stream(&content, content);
        // Must stop the test on failure, as `blocks[0]` is read next.
        ASSERT_EQ(blocks.size(), 1u) << size;
        EXPECT_EQ(blocks[0].nNewOffset, 0);
        EXPECT_EQ(blocks[0].nSourceOffset, 0);
        EXPECT_EQ(blocks[0].nLength, static_cast<int32_t>(size));
        EXPECT_EQ(blocks[0].nSource, CMkDiff::sourceOld);
    }
}

// Builds the keys' paths into one trie; items are only markers here.
struct TrieFixture : testing::Test {
    CAnchorTrie trie;
    // The trie keeps the addresses of these items, so the vector must not grow once one is
    // inserted.
    std::vector<CMkDiff::CZVItem> items = std::vector<CMkDiff::CZVItem>(8);

    std::vector<CMkDiff::CZVICollection*> PostOrder() const {
        std::vector<CMkDiff::CZVICollection*> nodes;
        for (auto* node = FirstNode(trie); node; node = NextNode(node))
            nodes.push_back(node);
        return nodes;
    }
};

// An octal digit is three bits of the key, and the path starts with the lowest: 012 is 10, so 10 &
// 7 = 2 comes first, then 10 >> 3 = 1.
TEST_F(TrieFixture, NodesFollowTheKeysOctalDigitsAndWalkInPostOrder) {
    InsertItem(trie, 0, &items[0]);   // the root
    InsertItem(trie, 012, &items[1]); // root -> 2 -> 1
    InsertItem(trie, 03, &items[2]);  // root -> 3
    InsertItem(trie, 012, &items[3]); // the same node as items[1]
    // Counts nodes that hold items, not nodes or items: four inserts made four nodes, but node 2
    // is only passed through and 012 was used twice.
    EXPECT_EQ(trie.m_nCount, 3);
    auto* root = trie.m_pRoot.get();
    auto* two = root->m_children[2].get();
    auto* twoOne = FindNode(trie, 012);
    auto* three = FindNode(trie, 03);
    ASSERT_TRUE(two && twoOne && three);
    EXPECT_EQ(twoOne->m_pParent, two);
    EXPECT_EQ(twoOne->m_items, (std::vector<CMkDiff::CZVItem*>{&items[1], &items[3]}));
    EXPECT_EQ(FindNode(trie, 0), root);
    // The path 3 -> 1 breaks off at node 3, which has no children.
    EXPECT_EQ(FindNode(trie, 013), nullptr);
    // Children come before their parent, in ascending digit order, and node 2 is visited although
    // it holds no items.
    EXPECT_EQ(PostOrder(), (std::vector<CMkDiff::CZVICollection*>{twoOne, two, three, root}));
}

TEST_F(TrieFixture, PruningDeletesEmptyBranchesAndKeepsTheCount) {
    // All three keys share the path 3 -> 2: 023 ends there, and the others go on to 1 and 7.
    InsertItem(trie, 0123, &items[0]);
    InsertItem(trie, 023, &items[1]);
    InsertItem(trie, 0723, &items[2]);
    EXPECT_EQ(trie.m_nCount, 3);

    // A node with children only loses its flag.
    auto* inner = FindNode(trie, 023);
    // The items are cleared first; `PruneNode` then adjusts the count and the branch.
    inner->m_items.clear();
    PruneNode(trie, inner);
    EXPECT_EQ(trie.m_nCount, 2);
    EXPECT_EQ(FindNode(trie, 023), inner);

    // A leaf goes, and so does its parent without items or other children.
    auto* leaf = FindNode(trie, 0723);
    leaf->m_items.clear();
    PruneNode(trie, leaf);
    EXPECT_EQ(trie.m_nCount, 1);
    EXPECT_EQ(FindNode(trie, 0723), nullptr);
    // Pruning stopped at 3 -> 2, which is empty by now but still leads to 1.
    EXPECT_NE(FindNode(trie, 0123), nullptr);

    auto* last = FindNode(trie, 0123);
    last->m_items.clear();
    // With the last items gone, the whole chain 1, 2, 3 and the root is deleted, so `last` must
    // not be used after this.
    PruneNode(trie, last);
    EXPECT_EQ(trie.m_nCount, 0);
    EXPECT_EQ(trie.m_pRoot, nullptr);
}

TEST_F(TrieFixture, DeletingTheRootLeavesNothing) {
    InsertItem(trie, 0, &items[0]);
    InsertItem(trie, 0777, &items[1]);
    InsertItem(trie, 0123456, &items[2]);
    // Unlike pruning, this needs no items cleared first, and the count must drop by each node with
    // items in the subtree, here from 3 to 0.
    DeleteSubtree(trie, trie.m_pRoot.get());
    EXPECT_EQ(trie.m_nCount, 0);
    EXPECT_EQ(trie.m_pRoot, nullptr);
}

} // namespace
} // namespace difftest
