// Item records: their exact layout and the order in which the folder
// comparison writes them.

#include "DiffTestFolders.h"
#include "common/BlockMemFile.h"
#include "diff/CompareTrees.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <utility>
#include <vector>

namespace difftest {
namespace {

// Pins down the bytes and the order of the records that tell how one folder differs from another.
// Two tests build a folder tree by hand, let CMkDiff write it into a memory file and compare the
// bytes. The others lay out real folder pairs and take the whole body from MakeBody. For the table
// of order cases the body is read back into kinds and paths, then applied to the old folder to see
// that the new one results.
constexpr int32_t kNoLimit = 0x7FFFFFFF;

TEST(Record, AddedFileHasTheDocumentedLayout) {
    TempFolder dir;
    // The tree objects below carry names, times, attributes and a CRC but not the content, so the
    // five bytes in the data block must come from this file.
    PutFile(dir.Path() / "a" / "b.txt", Text("hello"));
    DFSDir added(dir.Path().string(), 0, 0);
    auto folder = std::make_unique<DFSDir>("a", 0x0102030405060708ull, packedArchive);
    auto file = std::make_unique<DFSFile>("b.txt", 0x01C4A0B0C0D0E0F0ull, packedArchive);
    file->m_dwCrc = 0x3610A686; // of "hello", as the scan would find it
    // The file goes in while the test still holds the folder: the next insert moves the folder
    // into the root and leaves this pointer null.
    folder->InsertSorted(std::move(file));
    added.InsertSorted(std::move(folder));

    CBlockMemFile body;
    CBigEndianStream stream(body);
    CMkDiff diff(stream, kNoLimit, nullptr, nullptr);
    std::string path;
    diff.WriteAdded(added, added.m_strName, path);
    // The path is handed in by reference and serves the whole descent, so each level has to take
    // its own name off again.
    EXPECT_TRUE(path.empty());

    // The high four bits of a record's first byte give its kind. Length 0x0A covers one attribute
    // byte, eight time bytes and a one-byte name. Length 0x14 covers four CRC bytes, the
    // attribute, the time and the seven bytes of the path, 4 + 1 + 8 + 7 = 20. The block's length
    // of 10 counts the five bytes 0 0 0 0 5 and the five of the text.
    const Bytes expected = {
        0x30, 0x0A, 0x01, 1,    2,    3,    4,    5,    6,    7,    8,    'a', // added folder a
        0x40, 0x14, 0x36, 0x10, 0xA6, 0x86, 0x01, 0x01, 0xC4, 0xA0, 0xB0,      // added file a\b.txt
        0xC0, 0xD0, 0xE0, 0xF0, 'a',  '\\', 'b',  '.',  't',  'x',  't',  0,   0,
        0,    10,   0,    0,    0,    0,    5,    'h',  'e',  'l',  'l',  'o'}; // its data block
    Bytes written(static_cast<size_t>(body.GetLength()));
    body.SeekToBegin();
    ASSERT_EQ(body.Read(written.data(), written.size()), written.size());
    EXPECT_EQ(written, expected);
}

TEST(Record, DeletedEmptyFolder) {
    // This path need not exist: a deletion is written from the tree alone, with no content to
    // read.
    DFSDir deleted("/nowhere/old-version", 0, 0);
    auto folder = std::make_unique<DFSDir>("old", 0, 0);
    folder->m_bWhole = true;
    deleted.InsertSorted(std::move(folder));
    CBlockMemFile body;
    CBigEndianStream stream(body);
    CMkDiff diff(stream, kNoLimit, nullptr, nullptr);
    std::string path;
    diff.WriteDeleted(deleted, path);
    diff.WriteEnd();
    Bytes written(static_cast<size_t>(body.GetLength()));
    body.SeekToBegin();
    ASSERT_EQ(body.Read(written.data(), written.size()), written.size());
    // A deletion carries only the name, here three bytes, with no time or attributes. The last
    // five bytes are the same as for identical folders, so they do not depend on the records
    // before them.
    EXPECT_EQ(written, (Bytes{0x10, 0x03, 'o', 'l', 'd', 0x80, 0xF7, 0xB8, 0x25, 0x6B}));
}

TEST(Record, IdenticalFoldersGiveOnlyTheEndMark) {
    TempFolder dir;
    for (const char* side : {"old", "new"}) {
        PutFile(dir.Path() / side / "f.txt", Text("same"));
        PutFile(dir.Path() / side / "sub" / "g.bin", Bytes(100, 7));
        PutFolder(dir.Path() / side / "empty");
        // Creating entries moves the time of the folder around them, so the times are set only
        // after the last entry is in place.
        FixFolderTimes(dir.Path() / side);
    }
    EXPECT_EQ(MakeBody(dir / "old", dir / "new", kNoLimit), (Bytes{0x80, 0xF7, 0xB8, 0x25, 0x6B}));
}

using Layout = std::function<void(const fs::path& oldDir, const fs::path& newDir)>;

// One folder pair and the records it must give. Going by the cases, kind 1 is a deleted folder, 2
// a deleted file, 3 an added folder, 4 an added file, 5 changed content, 6 a moved file time and 7
// a changed folder state.
struct OrderCase {
    const char* name;
    Layout layout;
    std::vector<std::pair<int, std::string>> expected; // kind and path of each record
    bool keepsOldSpelling = false;                     // a case-only rename is not carried
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(RecordOrder, FollowsTheFolderComparison) {
    const OrderCase& c = GetParam();
    TempFolder dir;
    const fs::path oldDir = dir.Path() / "old";
    const fs::path newDir = dir.Path() / "new";
    PutFolder(oldDir);
    PutFolder(newDir);
    c.layout(oldDir, newDir);
    const Bytes body = MakeBody(oldDir.string(), newDir.string(), kNoLimit);
    std::vector<std::pair<int, std::string>> records;
    const std::vector<BodyItem> items = ReadBody(body);
    for (const BodyItem& item : items)
        records.emplace_back(item.kind, item.path);
    EXPECT_EQ(records, c.expected);

    Folder folder = LoadFolder(oldDir.string());
    ApplyBody(items, folder);
    // The case-only rename gives no records, so the folder stays as loaded from the old side and
    // has to be compared with that.
    EXPECT_EQ(folder, LoadFolder((c.keepsOldSpelling ? oldDir : newDir).string()));
}

// Every layout ends with equal folder times on both sides unless it says otherwise.
Layout Both(std::function<void(const fs::path&, const fs::path&)> build, int newFolderTime = 0) {
    return [build, newFolderTime](const fs::path& oldDir, const fs::path& newDir) {
        build(oldDir, newDir);
        FixFolderTimes(oldDir);
        FixFolderTimes(newDir, newFolderTime);
        // The two roots end with equal times even when newFolderTime is 1, so that only folders
        // below them can differ in time.
        fs::last_write_time(oldDir, fs::last_write_time(newDir));
    };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordOrder,
    testing::Values(OrderCase{"TimeMovedContentEqual",
                              Both([](const fs::path& o, const fs::path& n) {
                                  PutFile(o / "f", Text("same"), 0);
                                  PutFile(n / "f", Text("same"), 1);
                              }),
                              {{6, "f"}}},
                    OrderCase{"SameSizeOtherCrc",
                              Both([](const fs::path& o, const fs::path& n) {
                                  // Both files have six bytes and the same time, so only the
                                  // content can show the change.
                                  PutFile(o / "f", Text("abcdef"));
                                  PutFile(n / "f", Text("abcdeg"));
                              }),
                              {{5, "f"}}},
                    OrderCase{"NewEmptyFolder",
                              Both([](const fs::path&, const fs::path& n) { PutFolder(n / "e"); }),
                              {{3, "e"}}},
                    OrderCase{"NewNestedFolderWithFile",
                              Both([](const fs::path&, const fs::path& n) {
                                  PutFile(n / "a" / "b" / "f", Text("x"));
                              }),
                              {{3, "a"}, {3, "a\\b"}, {4, "a\\b\\f"}}},
                    OrderCase{"DeletedFolderTree",
                              Both([](const fs::path& o, const fs::path&) {
                                  // Subfolders go before files, so y is emptied and removed before
                                  // g although g sorts first. Each folder follows its content and
                                  // is empty when its turn comes.
                                  PutFile(o / "x" / "g", Text("g"));
                                  PutFile(o / "x" / "y" / "h", Text("h"));
                              }),
                              {{2, "x\\y\\h"}, {1, "x\\y"}, {2, "x\\g"}, {1, "x"}}},
                    OrderCase{"NewFileInExistingFolder",
                              Both([](const fs::path& o, const fs::path& n) {
                                  // The folder d is on both sides, yet it gets a record of kind 3
                                  // ahead of the file added inside it.
                                  PutFolder(o / "d");
                                  PutFile(n / "d" / "f", Text("f"));
                              }),
                              {{3, "d"}, {4, "d\\f"}}},
                    OrderCase{"FolderStateBeforeItsChanges",
                              Both(
                                  [](const fs::path& o, const fs::path& n) {
                                      PutFile(o / "d" / "f", Text("old content"));
                                      PutFile(n / "d" / "f", Text("new content!"));
                                      PutFile(n / "g", Text("unchanged"));
                                      PutFile(o / "g", Text("unchanged"));
                                  },
                                  1),
                              {{7, "d"}, {5, "d\\f"}}},
                    OrderCase{"CaseOnlyRename",
                              Both([](const fs::path& o, const fs::path& n) {
                                  PutFile(o / "readme.txt", Text("same"));
                                  PutFile(n / "README.txt", Text("same"));
                              }),
                              {},
                              true},
                    OrderCase{"FolderReplacedByFile",
                              Both([](const fs::path& o, const fs::path& n) {
                                  // The old p must be gone before a file can take its name, which
                                  // is why deletions come first.
                                  PutFile(o / "p" / "q", Text("q"));
                                  PutFile(n / "p", Text("now a file"));
                              }),
                              {{2, "p\\q"}, {1, "p"}, {4, "p"}}},
                    OrderCase{"FileReplacedByFolder",
                              Both([](const fs::path& o, const fs::path& n) {
                                  PutFile(o / "p", Text("a file"));
                                  PutFile(n / "p" / "q", Text("q"));
                              }),
                              {{2, "p"}, {3, "p"}, {4, "p\\q"}}},
                    OrderCase{
                        "DeletionsThenAdditionsThenChanges",
                        Both([](const fs::path& o, const fs::path& n) {
                            // The three passes each cover the whole tree: a\changed sorts first
                            // but comes last. The folder b stays, so only its file is deleted.
                            PutFile(o / "a" / "changed", Text("version one"));
                            PutFile(n / "a" / "changed", Text("version two"));
                            PutFile(o / "b" / "gone", Text("gone"));
                            PutFile(n / "b" / "new", Text("new"));
                            PutFile(o / "c", Text("gone too"));
                        }),
                        {{2, "b\\gone"}, {2, "c"}, {3, "b"}, {4, "b\\new"}, {5, "a\\changed"}}}));

} // namespace
} // namespace difftest
