// Data blocks of single files: the exact bytes of the smallest and simplest
// blocks, the choice of strategy and encoding, and what the callback sees.

#include "DiffTestFolders.h"
#include "common/BigEndianStream.h"
#include "common/BlockMemFile.h"
#include "common/Crc32.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace difftest {
namespace {

constexpr int32_t kNoLimit = 0x7FFFFFFF;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct ExactCase {
    const char* name;
    bool hasOld;
    Bytes oldContent;
    Bytes newContent;
    Bytes expected;
};

std::mt19937 g_random(7);
const Bytes kThousand = RandomBytes(g_random, 1000);

void PrintTo(const ExactCase& c, std::ostream* os) {
    *os << c.name;
}

class ExactBlock : public testing::TestWithParam<ExactCase> {};

TEST_P(ExactBlock, MatchesTheFormatByteForByte) {
    const ExactCase& c = GetParam();
    TempFolder dir;
    if (c.hasOld)
        PutFile(dir / "old", c.oldContent);
    PutFile(dir / "new", c.newContent);
    const Bytes block = DiffOneFile(c.hasOld ? dir / "old" : "", dir / "new", kNoLimit);
    EXPECT_EQ(block, c.expected);
    EXPECT_EQ(Rebuild(ReadDataBlock(block), c.oldContent), c.newContent);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExactBlock,
    testing::Values(
        ExactCase{"EmptyFile", false, {}, {}, {0, 0, 0, 4, 0, 0, 0, 0}},
        ExactCase{"ThreeBytes", false, {}, Text("xyz"), {0, 0, 0, 8, 0, 0, 0, 0, 3, 'x', 'y', 'z'}},
        // A short new version ignores the old one and states no old size.
        ExactCase{"ShortNewVersionOfLongOld",
                  true,
                  kThousand,
                  Text("ab"),
                  {0, 0, 0, 7, 0, 0, 0, 0, 2, 'a', 'b'}},
        // Found at position 4, accepted at 5: one copy word 0x83E8 (1000 bytes, old).
        ExactCase{"IdenticalThousandBytes",
                  true,
                  kThousand,
                  kThousand,
                  {0, 0, 0, 9, 2, 0, 0x03, 0xE8, 0x83, 0xE8, 0, 0, 0}},
        // One literal, then an overlapping copy of 199 bytes from offset 0 of itself.
        ExactCase{"TwoHundredEqualBytes",
                  false,
                  {},
                  Bytes(200, 'q'),
                  {0, 0, 0, 12, 2, 0, 0, 0, 0, 1, 'q', 0x40, 0xC7, 0, 0, 0}},
        // An old version below 6 bytes is not used: old size 0, all literal.
        ExactCase{"OldVersionOfFiveBytes", true, Text("hello"), Text("hello world"),
                  Concat({{0, 0, 0, 16, 0, 0, 0, 0, 11}, Text("hello world")})}));

struct Seen {
    std::vector<CDiffProgress> reports;
    std::vector<std::string> paths;
    int stopAtProgress = -1; // answer false at this kind-3 report
};

bool Record(const CDiffProgress* progress, void* user) {
    auto& seen = *static_cast<Seen*>(user);
    seen.reports.push_back(*progress);
    seen.paths.push_back(progress->pszPath ? progress->pszPath : "");
    if (progress->nKind == CDiffProgress::kindProgress && seen.stopAtProgress-- == 0)
        return false;
    return true;
}

struct StrategyCase {
    const char* name;
    size_t oldSize;
    size_t newSize;
    int32_t criticalSize;
    int expectedAnnounce;     // kind 1 or 2
    int64_t expectedTotal;    // of the progress reports
    uint32_t expectedOldSize; // stated in the block
    bool copiesFromOld;
};

void PrintTo(const StrategyCase& c, std::ostream* os) {
    *os << c.name;
}

class Strategy : public testing::TestWithParam<StrategyCase> {};

// The old version is the new one with a few bytes changed, so any strategy that
// looks at it copies from it.
TEST_P(Strategy, FollowsTheSizesAndTheCriticalSize) {
    const StrategyCase& c = GetParam();
    std::mt19937 random(11);
    Bytes newContent = RandomBytes(random, c.newSize);
    Bytes oldContent(newContent.begin(), newContent.begin() + static_cast<std::ptrdiff_t>(
                                                                  std::min(c.oldSize, c.newSize)));
    oldContent.resize(c.oldSize, 'o');
    for (size_t k = 100; k < oldContent.size(); k += 5000)
        oldContent[k] ^= 0x5A;
    TempFolder dir;
    PutFile(dir / "old", oldContent);
    PutFile(dir / "new", newContent);
    Seen seen;
    const Bytes block = DiffOneFile(dir / "old", dir / "new", c.criticalSize, Record, &seen);

    const DataBlock parsed = ReadDataBlock(block);
    EXPECT_EQ(parsed.oldSize, c.expectedOldSize);
    EXPECT_EQ(Rebuild(parsed, oldContent), newContent);
    bool fromOld = false;
    for (const Command& command : parsed.commands)
        fromOld = fromOld || command.kind == Command::copyOld;
    EXPECT_EQ(fromOld, c.copiesFromOld);

    ASSERT_GE(seen.reports.size(), 3u);
    EXPECT_EQ(seen.reports.front().nKind, c.expectedAnnounce);
    EXPECT_EQ(seen.paths.front(),
              c.expectedAnnounce == CDiffProgress::kindChanged ? dir / "old" : dir / "new");
    for (size_t k = 1; k + 1 < seen.reports.size(); ++k) {
        EXPECT_EQ(seen.reports[k].nKind, CDiffProgress::kindProgress);
        EXPECT_EQ(seen.reports[k].nTotal, c.expectedTotal);
        EXPECT_LE(seen.reports[k].nDone, c.expectedTotal);
        if (k > 1) {
            EXPECT_GT(seen.reports[k].nDone, seen.reports[k - 1].nDone);
        }
    }
    const CDiffProgress& last = seen.reports.back();
    EXPECT_EQ(last.nKind, CDiffProgress::kindFileDone);
    EXPECT_EQ(seen.paths.back(), dir / "new");
    EXPECT_EQ(last.nFileSize, static_cast<int32_t>(c.newSize));
    EXPECT_EQ(last.nDiffSize, static_cast<int32_t>(block.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Strategy,
    testing::Values(
        StrategyCase{"InMemory", 50000, 50000, kNoLimit, 2, 50000 - 2, 50000, true},
        // Above the critical size a new version of 20000 bytes is stored
        // without the old one, whose real length the block still states.
        StrategyCase{"SmallAboveCritical", 20000, 20000, 1000, 2, 20000 - 2, 20000, false},
        StrategyCase{"StreamingChanged", 50000, 60000, 1000, 2, 110000, 50000, true},
        // Streaming ignores an old version below 1024 bytes but states it.
        StrategyCase{"StreamingTinyOld", 1000, 40000, 1000, 2, 40000, 1000, false},
        // Exactly at the critical size the file is streamed.
        StrategyCase{"AtCriticalSize", 40000, 40000, 80000, 2, 80000, 40000, true},
        StrategyCase{"BelowCriticalSize", 40000, 40000, 80001, 2, 40000 - 2, 40000, true},
        StrategyCase{"OldOfFiveBytesIsAdded", 5, 40000, kNoLimit, 1, 40000 - 2, 0, false}));

// Which match the in-memory search keeps, worked out by hand from the
// sampled offsets (4, 10, 16, ... of each version).
struct ChoiceCase {
    const char* name;
    std::function<void(Bytes& oldContent, Bytes& newContent)> build;
    std::vector<CopyRun> expected;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class SearchChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(SearchChoice, KeepsTheDocumentedMatch) {
    const ChoiceCase& c = GetParam();
    std::mt19937 random(17);
    Bytes oldContent = RandomBytes(random, 100);
    Bytes newContent = RandomBytes(random, 44);
    c.build(oldContent, newContent);
    TempFolder dir;
    PutFile(dir / "old", oldContent);
    PutFile(dir / "new", newContent);
    const DataBlock block = ReadDataBlock(DiffOneFile(dir / "old", dir / "new", kNoLimit));
    EXPECT_EQ(Rebuild(block, oldContent), newContent);
    const std::vector<CopyRun> runs = CopyRuns(block);
    ASSERT_EQ(runs.size(), c.expected.size());
    for (size_t k = 0; k < runs.size(); ++k) {
        EXPECT_EQ(runs[k].newOffset, c.expected[k].newOffset) << k;
        EXPECT_EQ(runs[k].sourceOffset, c.expected[k].sourceOffset) << k;
        EXPECT_EQ(runs[k].length, c.expected[k].length) << k;
        EXPECT_EQ(runs[k].fromNew, c.expected[k].fromNew) << k;
    }
}

void CopyInto(Bytes& to, size_t at, const Bytes& from, size_t begin, size_t count) {
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(begin), count,
                to.begin() + static_cast<std::ptrdiff_t>(at));
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchChoice,
                         testing::Values(
                             // new[0..20) = old[4..24) is found at position 0; new[2..32) =
                             // old[55..85) only at position 5, the last one the first match is
                             // held back for, and wins by being longer.
                             ChoiceCase{"LongerMatchWithinTheHoldBack",
                                        [](Bytes& o, Bytes& n) {
                                            CopyInto(o, 4, n, 0, 20);
                                            o[24] = static_cast<uint8_t>(n[20] + 1);
                                            CopyInto(o, 55, n, 2, 30);
                                            o[54] = static_cast<uint8_t>(n[1] + 1);
                                        },
                                        {{2, 55, 30, false}}},
                             // The new version is X X; the old one holds X at 10 and at 40. Equal
                             // lengths: the lowest old offset wins, and the old version wins over
                             // the new version's own first X.
                             ChoiceCase{"TiesGoToTheOldVersionAndTheLowestOffset",
                                        [](Bytes& o, Bytes& n) {
                                            CopyInto(n, 20, n, 0, 20);
                                            CopyInto(o, 10, n, 0, 20);
                                            CopyInto(o, 40, n, 0, 20);
                                        },
                                        {{0, 10, 20, false}, {20, 10, 20, false}}}));

TEST(DataBlock, NewVersionAbove16MiBUsesFourByteOffsets) {
    TempFolder dir;
    Bytes content(0x1000010, 0);
    content[0x1000005] = 1;
    PutFile(dir / "new", content);
    const Bytes block = DiffOneFile("", dir / "new", kNoLimit);
    const DataBlock parsed = ReadDataBlock(block);
    EXPECT_EQ(parsed.flags & 1, 1);
    EXPECT_EQ(Rebuild(parsed, {}), content);
}

TEST(DataBlock, ByteFormWinsForManyShortLiterals) {
    // Short literal runs cost one header byte in the byte form, two in the
    // word form; with copies of a few dozen bytes the byte form is smaller.
    std::mt19937 random(3);
    Bytes oldContent = RandomBytes(random, 4000);
    Bytes newContent;
    for (size_t k = 0; k < 3000; k += 40) {
        newContent.insert(newContent.end(), oldContent.begin() + static_cast<std::ptrdiff_t>(k),
                          oldContent.begin() + static_cast<std::ptrdiff_t>(k + 30));
        newContent.push_back(static_cast<uint8_t>(random()));
    }
    TempFolder dir;
    PutFile(dir / "old", oldContent);
    PutFile(dir / "new", newContent);
    const DataBlock parsed = ReadDataBlock(DiffOneFile(dir / "old", dir / "new", kNoLimit));
    EXPECT_EQ(parsed.flags & 2, 0);
    EXPECT_EQ(Rebuild(parsed, oldContent), newContent);
}

TEST(DataBlock, CancelStopsTheSearchAndReportsNoResult) {
    for (const int32_t critical : {kNoLimit, 1}) {
        std::mt19937 random(5);
        TempFolder dir;
        // Unrelated versions: the search goes through every position.
        PutFile(dir / "old", RandomBytes(random, 100000));
        PutFile(dir / "new", RandomBytes(random, 100000));
        Seen seen;
        seen.stopAtProgress = 1;
        EXPECT_THROW(DiffOneFile(dir / "old", dir / "new", critical, Record, &seen),
                     CUserException);
        ASSERT_FALSE(seen.reports.empty());
        EXPECT_EQ(seen.reports.back().nKind, CDiffProgress::kindProgress) << critical;
    }
}

// A large version is read in pieces and a request to stop is heard between
// them: the run ends cancelled before the version is read whole, so the
// checksum of a version changed since the scan is never compared.
TEST(DataBlock, CancelIsHeardWhileALargeVersionIsRead) {
    TempFolder dir;
    PutFile(dir / "old", Bytes(size_t{17} << 20, 'o'));
    PutFile(dir / "new", Text("a small new version"));
    Seen seen;
    seen.stopAtProgress = 0;
    CBlockMemFile body;
    CBigEndianStream stream(body);
    CMkDiff diff(stream, kNoLimit, Record, &seen);
    EXPECT_THROW(
        diff.DiffFile(dir / "old", FileCrc32(dir / "old") ^ 1, dir / "new", FileCrc32(dir / "new")),
        CUserException);
}

TEST(DataBlock, CancelAtTheAnnouncementStopsBeforeAnyWork) {
    TempFolder dir;
    PutFile(dir / "new", Text("some content"));
    const auto refuse = [](const CDiffProgress*, void*) { return false; };
    EXPECT_THROW(DiffOneFile("", dir / "new", kNoLimit, refuse, nullptr), CUserException);
}

TEST(DataBlock, MissingVersionThrowsTheFileError) {
    TempFolder dir;
    PutFile(dir / "new", Text("content"));
    EXPECT_THROW(DiffOneFile(dir / "missing", dir / "new", kNoLimit), CFileException);
    EXPECT_THROW(DiffOneFile("", dir / "missing", kNoLimit), CFileException);
}

} // namespace
} // namespace difftest
