/*
 * Checks ListDifferences on trees built in memory, without files on disk. A test writes both sides
 * as nested Node values, Build turns them into DFSDir and DFSFile objects, and Compare runs the
 * comparison and hands back the printed lines together with the returned count. The fixture sets
 * the "C" locale, on which the English texts depend. Two tests spell out their trees, and the
 * others are rows of a table run through CompareFoldersCases.
 */
#include "TovinTestSupport.h"
#include "tovinw/ImageCommands.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using tovintest::CLocale;
using tovintest::CRecordingSink;

// Size and CRC are given directly instead of being worked out from content, so a test can make
// them differ one at a time. For a folder both stay 0.
struct Node {
    std::string name;
    bool bFolder;
    uint32_t size = 0;
    uint32_t crc = 0;
    std::vector<Node> children;
};

Node Folder(std::string name, std::vector<Node> children = {}) {
    return {std::move(name), true, 0, 0, std::move(children)};
}
Node File(std::string name, uint32_t size = 0, uint32_t crc = 0) {
    return {std::move(name), false, size, crc, {}};
}

// Builds a node's children first and hands each finished subtree to its parent. The last two
// constructor arguments are 0 for every entry, so two trees can differ only in names, kinds,
// sizes, CRCs and structure.
std::unique_ptr<DFSEntry> Build(const Node& node) {
    if (!node.bFolder) {
        auto file = std::make_unique<DFSFile>(node.name, 0, 0);
        file->m_dwSize = node.size;
        file->m_dwCrc = node.crc;
        return file;
    }
    auto folder = std::make_unique<DFSDir>(node.name, 0, 0);
    for (const Node& child : node.children)
        folder->InsertSorted(Build(child));
    return folder;
}

struct CompareResult {
    std::vector<std::string> lines;
    int changes;
};

CompareResult Compare(std::vector<Node> image, std::vector<Node> folder) {
    // The two roots have different names, yet no expected line mentions them: reported paths start
    // below the root. The casts further down hold because Folder makes Build return a DFSDir.
    const auto imageRoot = Build(Folder("image root", std::move(image)));
    const auto folderRoot = Build(Folder("another root", std::move(folder)));
    CRecordingSink sink;
    const int changes = ListDifferences(static_cast<const DFSDir&>(*imageRoot),
                                        static_cast<const DFSDir&>(*folderRoot), sink);
    std::vector<std::string> lines;
    for (const std::string& event : sink.events) {
        // Any other kind of event, a message box for example, fails the test. The 5 cut off below
        // is the length of "out: ", so "out: Added file: n" becomes "Added file: n". An ASSERT
        // could not stand here, as it needs a function that returns void.
        EXPECT_TRUE(event.starts_with("out: ")) << event;
        lines.push_back(event.substr(5));
    }
    return {lines, changes};
}

class CompareFoldersTest : public testing::Test {
protected:
    CLocale m_locale{"C"};
};

// Folder A with x (1, 1), empty folder B, m.txt (5, 7) and z.txt in the
// image; A with x (2) and y, m.txt (5, 8) and n.txt in the folder.
TEST_F(CompareFoldersTest, ReportsEveryKindOfChangeInMergeOrder) {
    const CompareResult result =
        Compare({Folder("A", {File("x", 1, 1)}), Folder("B"), File("m.txt", 5, 7), File("z.txt")},
                {Folder("A", {File("x", 2, 1), File("y")}), File("m.txt", 5, 8), File("n.txt")});
    EXPECT_EQ(result.lines, (std::vector<std::string>{
                                "File changed: A/x",
                                "\tSize: Old = 1, New = 2",
                                "Added file: A/y",
                                "Deleted folder: B",
                                "File changed: m.txt",
                                "\tCRC32: Old = 0x00000007, New = 0x00000008",
                                "Added file: n.txt",
                                "Deleted file: z.txt",
                            }));
    // Eight lines but six changes: the Size and CRC32 lines belong to the "File changed" line
    // above them and are not counted.
    EXPECT_EQ(result.changes, 6);
}

TEST_F(CompareFoldersTest, RussianTexts) {
    // Takes over from the fixture's "C" locale for the rest of this test. File x keeps size 1 on
    // both sides, so its CRC is what gets reported.
    CLocale russian("ru_RU.UTF-8");
    const CompareResult result = Compare({Folder("A", {File("x", 1, 1)}), Folder("B")},
                                         {Folder("A", {File("x", 1, 2), File("y")})});
    EXPECT_EQ(result.lines, (std::vector<std::string>{
                                "Файл изменен: A/x",
                                "\tCRC32: старый = 0x00000001, новый = 0x00000002",
                                "Добавлен(а) файл: A/y",
                                "Удален(а) папка: B",
                            }));
}

struct CompareCase {
    const char* what;
    std::vector<Node> image;
    std::vector<Node> folder;
    std::vector<std::string> lines;
    int changes;
};

// GoogleTest finds this by the argument's namespace, so it must stay in the same one as
// CompareCase. A failing case is then shown by its description.
void PrintTo(const CompareCase& c, std::ostream* os) {
    *os << c.what;
}

// Joins the parameter to the existing fixture, so that each row also runs under the "C" locale.
class CompareFoldersCases : public CompareFoldersTest,
                            public testing::WithParamInterface<CompareCase> {};

TEST_P(CompareFoldersCases, ListsTheDifferences) {
    const CompareCase& c = GetParam();
    const CompareResult result = Compare(c.image, c.folder);
    EXPECT_EQ(result.lines, c.lines);
    EXPECT_EQ(result.changes, c.changes);
}

// A file and a folder of the same name never match: they give one deletion and one addition, with
// the folder's line first whichever side it is on. An added or deleted folder counts once and its
// contents are not listed. When the sizes differ the CRC is not mentioned, even if it differs too.
// In the last row 0x80000000 is 2147483648 unsigned, which as a signed 32-bit number prints as
// -2147483648.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareFoldersCases,
    testing::Values(CompareCase{"both empty", {}, {}, {}, 0},
                    CompareCase{"the same",
                                {Folder("d", {File("f", 3, 9)}), File("g", 1, 1)},
                                {Folder("d", {File("f", 3, 9)}), File("g", 1, 1)},
                                {},
                                0},
                    CompareCase{"folder replaced by a file",
                                {Folder("n", {File("x")})},
                                {File("n", 1, 1)},
                                {"Deleted folder: n", "Added file: n"},
                                2},
                    CompareCase{"file replaced by a folder",
                                {File("n", 1, 1)},
                                {Folder("n")},
                                {"Added folder: n", "Deleted file: n"},
                                2},
                    CompareCase{"names changed only in case",
                                {Folder("Docs", {File("Read.Me", 1, 1)})},
                                {Folder("DOCS", {File("read.me", 1, 1)})},
                                {},
                                0},
                    CompareCase{"the image's spelling names a changed entry",
                                {Folder("Docs", {File("Read.Me", 1, 1)})},
                                {Folder("docs", {File("READ.ME", 1, 2)})},
                                {"File changed: Docs/Read.Me",
                                 "\tCRC32: Old = 0x00000001, New = 0x00000002"},
                                1},
                    CompareCase{"size decides before the CRC",
                                {File("f", 1, 1)},
                                {File("f", 2, 2)},
                                {"File changed: f", "\tSize: Old = 1, New = 2"},
                                1},
                    CompareCase{"a deleted folder is one change",
                                {Folder("gone", {File("a"), Folder("b", {File("c")})})},
                                {},
                                {"Deleted folder: gone"},
                                1},
                    CompareCase{"an added folder is one change",
                                {},
                                {Folder("new", {File("a"), File("b")})},
                                {"Added folder: new"},
                                1},
                    CompareCase{"paths below nested folders",
                                {Folder("a", {Folder("b", {File("c.txt", 1, 1)})})},
                                {Folder("a", {Folder("b", {File("c.txt", 1, 1), File("d.txt")})})},
                                {"Added file: a/b/d.txt"},
                                1},
                    CompareCase{"sizes are shown as signed 32-bit numbers",
                                {File("big", 0x80000000u, 1)},
                                {File("big", 1, 1)},
                                {"File changed: big", "\tSize: Old = -2147483648, New = 1"},
                                1}));

} // namespace
