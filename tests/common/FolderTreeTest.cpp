/*
 * Checks how a folder on disk becomes a sorted tree of entries, and the rules that tree rests on.
 * The first tests take name comparison, attribute packing, ordering and insertion by themselves,
 * without the disk. The ScanTest ones build a folder, run ScanTree on it and walk the result
 * through ChildNames and Child. Entries are cast to DFSDir or DFSFile without a check, so a test
 * has to know which type it built, and references into a tree hold only while that tree is alive.
 * An empty result means no tree, be it from an unusable path or from a callback that stopped the
 * scan.
 */
#include "common/FolderTree.h"

#include "TestFiles.h"
#include "common/Crc32.h"
#include "platform/SafeFolder.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

using namespace testfiles;

// The entry must be a folder, as the cast is unchecked. Names come in stored order, so comparing
// them with a list checks the sorting too.
std::vector<std::string> ChildNames(const DFSEntry& entry) {
    std::vector<std::string> names;
    for (const auto& child : static_cast<const DFSDir&>(entry).m_children)
        names.push_back(child->m_strName);
    return names;
}

// The match is exact, case included. A missing child throws, which fails the test with the name
// instead of handing back a bad reference.
const DFSEntry& Child(const DFSEntry& entry, const std::string& name) {
    for (const auto& child : static_cast<const DFSDir&>(entry).m_children)
        if (child->m_strName == name)
            return *child;
    throw std::runtime_error("no child " + name);
}

void Touch(const fs::path& path, const std::string& text = {}) {
    WriteWholeFile(path, Bytes(text.begin(), text.end()));
}

TEST(FolderTreeTest, NamesCompareLikeStrcmpi) {
    // The '_' and '[' rows show that folding goes to lower case: '_' is 0x5F, after 'A' (0x41) but
    // before 'a' (0x61).
    const struct {
        std::string a, b;
        int sign;
    } cases[] = {
        {"a", "B", -1},        {"A", "a", 0},     {"Readme.TXT", "readme.txt", 0},
        {"_x", "Ax", -1}, // '_' lies between the cases and sorts before letters
        {"[", "a", -1},        {"ab", "abc", -1}, {"", "a", -1},
        {"\xE0", "z", 1},     // bytes compare unsigned
        {"\xC4", "\xE4", -1}, // only A to Z are folded
        {"z.txt", "Z.TXT", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        const int result = CompareNamesNoCase(c.a, c.b);
        // Only the sign of the result is fixed, so it is reduced to -1, 0 or 1. Swapping the names
        // must flip it, or sorting by this comparison would be unreliable.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
        const int reverse = CompareNamesNoCase(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign);
    }
}

TEST(FolderTreeTest, PackAttributesKeepsFourBitsExecuteAndLink) {
    using namespace platform;
    // The rows together pin single bits: archive is what 0x05 and 0x11 share, 0x01, which leaves
    // 0x04 for read-only and 0x10 for execute. With every input bit set only six come through,
    // 0x3F.
    const struct {
        uint32_t attributes;
        uint8_t packed;
    } cases[] = {
        {attrReadOnly | attrArchive, 0x05},   {attrHidden | attrSystem, 0x0A}, {attrFolder, 0x00},
        {attrArchive | attrExecutable, 0x11}, {attrArchive | attrLink, 0x21},  {0xFFFFFFFFu, 0x3F},
        {0x100 | 0x800 | 0x80, 0x00}, // temporary, compressed, normal
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackAttributes(c.attributes), c.packed) << std::hex << c.attributes;
}

TEST(FolderTreeTest, OrderTestsPutFoldersFirstAndIgnoreCase) {
    // The names are chosen so that type and name disagree: by name alone the file "a" would come
    // before the folder "b".
    DFSDir folderB("b", 0, 0);
    DFSDir folderA("A", 0, 0);
    DFSFile fileA("a", 0, 0);
    DFSFile fileUpperA("A", 0, 0);
    EXPECT_TRUE(folderA.IsBefore(folderB));
    EXPECT_TRUE(folderB.IsBefore(fileA)); // type first
    EXPECT_TRUE(fileA.IsAfter(folderB));
    // Names equal but for case are a tie: neither is before or after the other, and each is at or
    // after the other.
    EXPECT_FALSE(fileA.IsBefore(fileUpperA));
    EXPECT_FALSE(fileA.IsAfter(fileUpperA));
    EXPECT_TRUE(fileA.IsAtOrAfter(fileUpperA));
    EXPECT_TRUE(fileUpperA.IsAtOrAfter(fileA));
    EXPECT_FALSE(folderA.IsAtOrAfter(folderB));
}

TEST(FolderTreeTest, NodesStartWithNewStateEqualToTheScannedOne) {
    DFSFile file("f", 1234, 0x105); // only the low byte is the packed set
    EXPECT_EQ(file.m_newTime, 1234u);
    EXPECT_EQ(file.m_attributes, 0x05);
    EXPECT_EQ(file.m_newAttributes, 0x05);
    EXPECT_FALSE(file.m_bSameContent);
    EXPECT_EQ(file.m_dwCrc, 0u);
    EXPECT_EQ(file.m_dwNewCrc, 0u);
    // Only the new state changes; the scanned time stays 1234.
    file.SetNewState(99, 0x02);
    EXPECT_EQ(file.m_time, 1234u);
    EXPECT_EQ(file.m_newTime, 99u);
    EXPECT_EQ(file.m_newAttributes, 0x02);
}

TEST(FolderTreeTest, InsertSortedPutsAnEqualChildInFront) {
    // A new child goes in front of the first one that does not sort before it. "A" ties with "a"
    // and lands ahead of it, "C" passes "b" to the end, and the folder "z" stays ahead of all
    // files.
    DFSDir folder("x", 0, 0);
    folder.InsertSorted(std::make_unique<DFSFile>("b", 0, 0));
    folder.InsertSorted(std::make_unique<DFSDir>("z", 0, 0));
    folder.InsertSorted(std::make_unique<DFSFile>("a", 1, 0));
    folder.InsertSorted(std::make_unique<DFSFile>("A", 2, 0));
    folder.InsertSorted(std::make_unique<DFSFile>("C", 0, 0));
    EXPECT_EQ(ChildNames(folder), (std::vector<std::string>{"z", "A", "a", "b", "C"}));
}

// Gives each test its own temporary folder with the scanned root one level down, so that entries
// can also be placed outside the root. Root() only forms the path; a test has to create the folder
// itself.
class ScanTest : public testing::Test {
protected:
    TempFolder m_temp;
    std::string Root() const { return m_temp / "New"; }
};

TEST_F(ScanTest, ChildrenComeFoldersFirstThenByNameIgnoringCase) {
    fs::create_directories(Root() + "/b");
    fs::create_directories(Root() + "/A");
    Touch(Root() + "/Z.txt");
    Touch(Root() + "/a.txt");
    const auto tree = ScanTree(Root());
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->GetType(), DFSEntry::typeFolder);
    // The root carries the whole path it was scanned by, while its children carry bare names.
    EXPECT_EQ(tree->m_strName, Root());
    // In plain byte order "Z.txt" would come before "a.txt".
    EXPECT_EQ(ChildNames(*tree), (std::vector<std::string>{"A", "b", "a.txt", "Z.txt"}));
}

TEST_F(ScanTest, RecordsSizeCrcTimeAndAttributes) {
    fs::create_directories(Root() + "/sub");
    const Bytes data = RandomBytes(10000, 9);
    WriteWholeFile(Root() + "/sub/data.bin", data);
    Touch(Root() + "/tool", "#!");
    fs::permissions(Root() + "/tool", fs::perms::owner_exec, fs::perm_options::add);
    Touch(Root() + "/fixed", "x");
    fs::permissions(Root() + "/fixed",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // 2020-01-01 00:00:00.1234567 UTC.
    const FileTime when = 132223104001234567u;
    // Set after the content is written, because a later write would move the time again.
    ASSERT_EQ(platform::SafeFolder(Root()).SetLastWriteTime("sub/data.bin", when), 0);

    const auto tree = ScanTree(Root());
    ASSERT_TRUE(tree);
    const auto& file = static_cast<const DFSFile&>(Child(Child(*tree, "sub"), "data.bin"));
    EXPECT_EQ(file.m_dwSize, 10000u);
    EXPECT_EQ(file.m_dwCrc, Crc32Of(data.data(), data.size()));
    EXPECT_EQ(file.m_time, when);
    EXPECT_EQ(file.m_attributes, packedArchive);
    // A plain folder packs to 0, as being a folder is told by the type of its node and not by an
    // attribute.
    EXPECT_EQ(Child(*tree, "sub").m_attributes, 0);
    EXPECT_EQ(Child(*tree, "tool").m_attributes, packedArchive | packedExecutable);
    EXPECT_EQ(Child(*tree, "fixed").m_attributes, packedArchive | packedReadOnly);

    // The same instant as the system clock sees it.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(fs::last_write_time(Root() + "/sub/data.bin"))
            .time_since_epoch());
    // Guards against setting and scanning being wrong by the same amount, which the comparison
    // with when could not show. The cast drops the fraction of .1234567 seconds.
    EXPECT_EQ(seconds.count(), 1577836800);
}

TEST_F(ScanTest, DotNamesAreLeftOutAndEmptyFoldersStayEmpty) {
    // The folder inside .svn must vanish with it: a skipped folder is not entered.
    fs::create_directories(Root() + "/.svn/inner");
    fs::create_directories(Root() + "/empty");
    Touch(Root() + "/.hidden.txt");
    Touch(Root() + "/kept.txt");
    const auto tree = ScanTree(Root());
    ASSERT_TRUE(tree);
    EXPECT_EQ(ChildNames(*tree), (std::vector<std::string>{"empty", "kept.txt"}));
    EXPECT_TRUE(ChildNames(Child(*tree, "empty")).empty());
}

// Sorting the listing once must give what inserting the entries one by one
// gives (names listed in byte order), also for names equal but for case.
TEST_F(ScanTest, SameOrderAsInsertingOneByOne) {
    const std::vector<std::string> files = {"b",  "B",    "a", "A", "_",  "ab", "Ab",
                                            "aB", "\xE4", "~", "0", "zz", "Zz", "x.TXT"};
    // The names get "_d" added below, since a folder "b" could not stand beside the file "b".
    const std::vector<std::string> folders = {"dir", "DIR", "Dir", "b"};
    for (const auto& name : folders)
        fs::create_directories(Root() + "/" + name + "_d");
    for (const auto& name : files)
        Touch(Root() + "/" + name);

    std::vector<std::pair<std::string, bool>> listing;
    for (const auto& name : files)
        listing.emplace_back(name, false);
    for (const auto& name : folders)
        listing.emplace_back(name + "_d", true);
    // The order of insertion decides ties, because each equal name goes in front of the earlier
    // one. Byte order inserts "DIR_d", "Dir_d", "dir_d", so they end up as "dir_d", "Dir_d",
    // "DIR_d", and the scan has to give the same.
    std::sort(listing.begin(), listing.end());
    DFSDir expected("x", 0, 0);
    for (const auto& [name, isFolder] : listing)
        if (isFolder)
            expected.InsertSorted(std::make_unique<DFSDir>(name, 0, 0));
        else
            expected.InsertSorted(std::make_unique<DFSFile>(name, 0, 0));

    const auto tree = ScanTree(Root());
    ASSERT_TRUE(tree);
    EXPECT_EQ(ChildNames(*tree), ChildNames(expected));
}

TEST_F(ScanTest, PathsThatGiveNoTree) {
    fs::create_directories(Root());
    // Root() itself exists, so in the first path it is the trailing slash alone that prevents a
    // tree.
    for (const std::string& path : {Root() + "/", std::string("New"), std::string("/"),
                                    std::string(), m_temp / "missing", Root() + "/nothing"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(ScanTree(path));
    }
}

TEST_F(ScanTest, RootMayBeAFile) {
    fs::create_directories(Root());
    Touch(Root() + "/one.txt", "123456789");
    const auto tree = ScanTree(Root() + "/one.txt");
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->GetType(), DFSEntry::typeFile);
    EXPECT_EQ(tree->m_strName, Root() + "/one.txt");
    // The usual CRC-32 check value for the nine digits, so the content of a lone file is really
    // read.
    EXPECT_EQ(static_cast<const DFSFile&>(*tree).m_dwCrc, 0xCBF43926u);
    EXPECT_EQ(static_cast<const DFSFile&>(*tree).m_dwSize, 9u);
}

struct CallbackLog {
    std::vector<std::pair<std::string, int>> calls;
    size_t stopAt = 0; // 1-based call that returns false; 0 never
};

// The call is logged before the count is compared, so the size is the number of this call, counted
// from 1. With stopAt 2 the second call returns false; with 0 the size never matches.
bool LogPath(const char* path, int type, void* user) {
    auto* log = static_cast<CallbackLog*>(user);
    log->calls.emplace_back(path, type);
    return log->calls.size() != log->stopAt;
}

TEST_F(ScanTest, CallbackSeesEveryEntryBeforeItIsHandled) {
    fs::create_directories(Root() + "/sub");
    Touch(Root() + "/sub/inner.txt");
    Touch(Root() + "/top.txt");
    CallbackLog log;
    const auto tree = ScanTree(Root(), LogPath, &log);
    ASSERT_TRUE(tree);
    // Type 1 marks a folder and 2 a file. The root is announced first, and a folder's content
    // comes before the entries that follow the folder.
    const std::vector<std::pair<std::string, int>> expected = {
        {Root(), 1},
        {Root() + "/sub", 1},
        {Root() + "/sub/inner.txt", 2},
        {Root() + "/top.txt", 2},
    };
    EXPECT_EQ(log.calls, expected);
}

TEST_F(ScanTest, CallbackStopYieldsNoTree) {
    fs::create_directories(Root() + "/sub");
    Touch(Root() + "/sub/inner.txt");
    Touch(Root() + "/top.txt");
    // The tree has four entries, root included, so each call gets its turn to stop. At 3 the stop
    // has to pass up out of "sub"; at 4 everything has been visited and there is still no tree.
    for (size_t stopAt = 1; stopAt <= 4; ++stopAt) {
        SCOPED_TRACE(stopAt);
        CallbackLog log;
        log.stopAt = stopAt;
        EXPECT_FALSE(ScanTree(Root(), LogPath, &log));
        EXPECT_EQ(log.calls.size(), stopAt); // nothing is visited after the stop
    }
}

// Every link is an entry of its own whose content is its text: nothing
// behind it is read, so the scan neither loops nor leaves its tree.
TEST_F(ScanTest, LinksAreScannedAsTheirTextNeverFollowed) {
    fs::create_directories(Root() + "/real");
    fs::create_directories(m_temp / "outside");
    Touch(m_temp / "outside/secret.txt", "secret");
    Touch(Root() + "/real/data.txt", "123456789");
    fs::create_directory_symlink(Root(), Root() + "/real/loop");
    fs::create_directory_symlink(m_temp / "outside", Root() + "/escape");
    // The target is relative and has to be kept as written: the entry's size is 13, the length of
    // "real/data.txt", not the 9 bytes of the file it names.
    fs::create_symlink("real/data.txt", Root() + "/alias.txt");
    fs::create_symlink(m_temp / "nothing", Root() + "/dangling");

    const auto tree = ScanTree(Root());
    ASSERT_TRUE(tree);
    // Links to folders count as files here, so "escape" sorts after "dangling" instead of beside
    // "real".
    EXPECT_EQ(ChildNames(*tree),
              (std::vector<std::string>{"real", "alias.txt", "dangling", "escape"}));
    EXPECT_EQ(ChildNames(Child(*tree, "real")), (std::vector<std::string>{"data.txt", "loop"}));
    const struct {
        const DFSEntry& entry;
        std::string text;
    } links[] = {
        {Child(*tree, "alias.txt"), "real/data.txt"},
        {Child(*tree, "dangling"), m_temp / "nothing"},
        {Child(*tree, "escape"), m_temp / "outside"},
        {Child(Child(*tree, "real"), "loop"), Root()},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.text);
        // This has to stop the test on a mismatch, because the cast after it relies on the type.
        ASSERT_EQ(link.entry.GetType(), DFSEntry::typeFile);
        const auto& file = static_cast<const DFSFile&>(link.entry);
        EXPECT_TRUE(file.IsLink());
        EXPECT_EQ(file.m_attributes & packedReadOnly, 0);
        EXPECT_EQ(file.m_dwSize, link.text.size());
        EXPECT_EQ(file.m_dwCrc, Crc32Of(link.text.data(), link.text.size()));
    }
    EXPECT_FALSE(static_cast<const DFSFile&>(Child(Child(*tree, "real"), "data.txt")).IsLink());
}

TEST_F(ScanTest, RootThatIsALinkToAFolderIsFollowed) {
    fs::create_directories(Root());
    Touch(Root() + "/a.txt");
    // The root is the exception to the rule for links: named as the starting point, it is followed
    // and comes out as a folder.
    fs::create_directory_symlink(Root(), m_temp / "link");
    const auto tree = ScanTree(m_temp / "link");
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->GetType(), DFSEntry::typeFolder);
    EXPECT_EQ(ChildNames(*tree), (std::vector<std::string>{"a.txt"}));
}

TEST_F(ScanTest, UnreadableFolderIsEmptyAndUnreadableFileGetsAllOnes) {
    if (PermissionsAreIgnored(m_temp))
        GTEST_SKIP() << "running with privileges that read any file or folder";
    fs::create_directories(Root() + "/closed");
    Touch(Root() + "/closed/inside.txt");
    Touch(Root() + "/locked.txt", "abc");
    // Permissions are taken away last, as nothing could be written into the folder afterwards.
    fs::permissions(Root() + "/closed", fs::perms::none);
    fs::permissions(Root() + "/locked.txt", fs::perms::none);
    const auto tree = ScanTree(Root());
    ASSERT_TRUE(tree);
    EXPECT_EQ(ChildNames(*tree), (std::vector<std::string>{"closed", "locked.txt"}));
    EXPECT_TRUE(ChildNames(Child(*tree, "closed")).empty());
    const auto& locked = static_cast<const DFSFile&>(Child(*tree, "locked.txt"));
    EXPECT_EQ(locked.m_dwCrc, 0xFFFFFFFFu);
    // The size is known without opening the file, so it stays right even though the checksum is
    // all ones.
    EXPECT_EQ(locked.m_dwSize, 3u);
}

} // namespace
