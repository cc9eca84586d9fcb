// What the diff format cannot hold: the engine stops with CDiffLimitException
// naming the path instead of writing a diff that would not rebuild the new
// version. And a name whose case changed is still read under its real name.

#include "DiffTestFolders.h"
#include "common/BigEndianStream.h"
#include "common/BlockMemFile.h"
#include "diff/CompareTrees.h"
#include "diff/DiffException.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace difftest {
namespace {

constexpr int32_t kNoLimit = 0x7FFFFFFF;

template <typename Action>
CDiffLimitException::Reason ExpectLimit(Action action, const std::string& pathPart) {
    try {
        action();
    } catch (const CDiffLimitException& e) {
        EXPECT_NE(e.m_strPath.find(pathPart), std::string::npos) << e.m_strPath;
        EXPECT_NE(std::string(e.what()).find(e.m_strPath), std::string::npos) << e.what();
        return e.m_reason;
    }
    ADD_FAILURE() << "no CDiffLimitException";
    return CDiffLimitException::Reason(-1);
}

TEST(Limit, NameWithBackslashStopsTheRun) {
    TempFolder dir;
    PutFolder(dir.Path() / "old");
    PutFile(dir.Path() / "new" / "sub" / "a\\b.txt", Text("x"));
    const auto reason =
        ExpectLimit([&] { MakeBody(dir / "old", dir / "new", kNoLimit); }, "sub/a\\b.txt");
    EXPECT_EQ(reason, CDiffLimitException::nameWithSeparator);
}

struct ClashCase {
    const char* name;
    const char* first;
    const char* second;
    bool secondIsFolder;
};

void PrintTo(const ClashCase& c, std::ostream* os) {
    *os << c.name;
}

class NamesEqualNoCase : public testing::TestWithParam<ClashCase> {};

TEST_P(NamesEqualNoCase, StopTheComparison) {
    const ClashCase& c = GetParam();
    for (const bool inOld : {true, false}) {
        TempFolder dir;
        const fs::path clashing = dir.Path() / (inOld ? "old" : "new") / "d";
        PutFolder(dir.Path() / "old");
        PutFolder(dir.Path() / "new");
        PutFile(clashing / c.first, Text("one"));
        if (c.secondIsFolder)
            PutFolder(clashing / c.second);
        else
            PutFile(clashing / c.second, Text("two"));
        const auto reason =
            ExpectLimit([&] { MakeBody(dir / "old", dir / "new", kNoLimit); }, clashing.string());
        EXPECT_EQ(reason, CDiffLimitException::namesEqualNoCase);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, NamesEqualNoCase,
                         testing::Values(ClashCase{"TwoFiles", "a.txt", "A.TXT", false},
                                         ClashCase{"FileAndFolder", "Data", "data", true}));

// The checksums given are not those of the files: a file refused for its
// length before anything is read never gets as far as comparing them (and
// reading 2 GiB of zeros for them took seconds).
TEST(Limit, FileOf2GiBIsRefusedFromItsRealLength) {
    TempFolder dir;
    const std::string big = dir / "big";
    const std::string small = dir / "small";
    PutFile(small, Text("small file"));
    { std::ofstream create(big); }
    fs::resize_file(big, uint64_t{1} << 31); // sparse: nothing is written
    const auto diffUnread = [](const std::string& oldPath, const std::string& newPath) {
        CBlockMemFile body;
        CBigEndianStream stream(body);
        CMkDiff(stream, kNoLimit, nullptr, nullptr).DiffFile(oldPath, 0, newPath, 0);
    };
    EXPECT_EQ(ExpectLimit([&] { diffUnread("", big); }, big), CDiffLimitException::fileTooLarge);
    EXPECT_EQ(ExpectLimit([&] { diffUnread(big, small); }, big), CDiffLimitException::fileTooLarge);
}

// Positions start where the test says; what is written goes nowhere.
class FarFile : public CFile {
public:
    explicit FarFile(uint64_t start) : m_position(start) {}
    uint64_t GetPosition() const override { return m_position; }
    uint64_t Seek(int64_t offset, SeekPosition from) override {
        if (from != begin)
            throw CFileException(CFileException::badSeek);
        return m_position = static_cast<uint64_t>(offset);
    }
    size_t Read(void*, size_t) override { return 0; }
    void Write(const void*, size_t count) override { m_position += count; }

private:
    uint64_t m_position;
};

TEST(Limit, BodyMayNotReach2GiB) {
    TempFolder dir;
    const Bytes content(100, 'z');
    PutFile(dir.Path() / "f", content);
    // Record 2 + 13 + 1, block 4 + 4 + 4 (literal, copy of 99 from itself), end mark 5.
    constexpr uint64_t kNeeded = 16 + 16 + 5;
    constexpr uint64_t kLimit = uint64_t{1} << 31;
    for (const uint64_t start : {kLimit - kNeeded - 1, kLimit - kNeeded, kLimit - 20, kLimit - 3}) {
        DFSDir added(dir.Path().string(), 0, 0);
        auto file = std::make_unique<DFSFile>("f", 0, 0);
        file->m_dwCrc = Crc(content);
        added.InsertSorted(std::move(file));
        FarFile body(start);
        CBigEndianStream stream(body);
        CMkDiff diff(stream, kNoLimit, nullptr, nullptr);
        std::string path;
        const auto write = [&] {
            diff.WriteAdded(added, added.m_strName, path);
            diff.WriteEnd();
        };
        if (start + kNeeded < kLimit) {
            EXPECT_NO_THROW(write());
            EXPECT_EQ(body.GetPosition(), start + kNeeded);
        } else {
            EXPECT_EQ(ExpectLimit(write, ""), CDiffLimitException::bodyTooLarge) << start;
            EXPECT_LT(body.GetPosition(), kLimit);
        }
    }
}

struct LengthCase {
    const char* name;
    int kind;
    size_t maxPath;
};

void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.name;
}

class PathLength : public testing::TestWithParam<LengthCase> {};

// A tree of one entry of the case's kind whose relative path is exactly
// `length` bytes long: a folder of 200 bytes and the entry's own name.
void WriteOne(int kind, size_t length) {
    const std::string folderName(200, 'd');
    const std::string name(length - folderName.size() - 1, 'n');
    DFSDir root("/nowhere/version", 0, 0);
    auto folder = std::make_unique<DFSDir>(folderName, 0, 0);
    std::unique_ptr<DFSEntry> entry;
    if (kind == 1 || kind == 3 || kind == 7) {
        entry = std::make_unique<DFSDir>(name, 0, 0);
        static_cast<DFSDir&>(*entry).m_bWhole = kind == 1;
    } else {
        entry = std::make_unique<DFSFile>(name, 0, 0);
    }
    entry->m_bSameContent = kind == 6 || kind == 7;
    folder->InsertSorted(std::move(entry));
    root.InsertSorted(std::move(folder));

    CBlockMemFile body;
    CBigEndianStream stream(body);
    CMkDiff diff(stream, kNoLimit, nullptr, nullptr);
    std::string path;
    if (kind <= 2)
        diff.WriteDeleted(root, path);
    else if (kind <= 4)
        diff.WriteAdded(root, root.m_strName, path);
    else
        diff.WriteChanged(root, root.m_strName, root.m_strName, path);
}

TEST_P(PathLength, LongestPathFitsOneMoreIsRefused) {
    const LengthCase& c = GetParam();
    // Added and changed files would be read at the longest length; their
    // records are refused before that.
    if (c.kind != 4 && c.kind != 5) {
        EXPECT_NO_THROW(WriteOne(c.kind, c.maxPath));
    }
    EXPECT_EQ(ExpectLimit([&] { WriteOne(c.kind, c.maxPath + 1); }, std::string(200, 'd')),
              CDiffLimitException::pathTooLong);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PathLength,
    testing::Values(LengthCase{"DeletedFolder", 1, 273}, LengthCase{"DeletedFile", 2, 269},
                    LengthCase{"AddedFolder", 3, 264}, LengthCase{"AddedFile", 4, 260},
                    LengthCase{"ChangedFile", 5, 256}, LengthCase{"FileState", 6, 260},
                    LengthCase{"FolderState", 7, 264}));

// Old "data.bin" and new "DATA.BIN" with other content: the record keeps the
// old spelling (what the target holds), and the new content is read from the
// new spelling. The same for a folder whose case changed.
TEST(CaseRename, NewVersionIsReadUnderItsOwnName) {
    TempFolder dir;
    std::mt19937 random(9);
    const Bytes oldContent = RandomBytes(random, 3000);
    Bytes newContent = oldContent;
    newContent[1500] ^= 1;
    const fs::path oldDir = dir.Path() / "old";
    const fs::path newDir = dir.Path() / "new";
    PutFile(oldDir / "data.bin", oldContent);
    PutFile(newDir / "DATA.BIN", newContent);
    PutFile(oldDir / "Docs" / "page.txt", Text("old page"));
    PutFile(newDir / "docs" / "page.txt", Text("new page, longer"));
    PutFile(newDir / "docs" / "added.txt", Text("added"));
    FixFolderTimes(oldDir);
    FixFolderTimes(newDir);

    const std::vector<BodyItem> items =
        ReadBody(MakeBody(oldDir.string(), newDir.string(), kNoLimit));
    std::vector<std::pair<int, std::string>> records;
    for (const BodyItem& item : items)
        records.emplace_back(item.kind, item.path);
    const std::vector<std::pair<int, std::string>> expected = {
        {3, "Docs"}, {4, "Docs\\added.txt"}, {5, "Docs\\page.txt"}, {5, "data.bin"}};
    EXPECT_EQ(records, expected);

    Folder folder = LoadFolder(oldDir.string());
    ApplyBody(items, folder);
    EXPECT_EQ(folder["data.bin"].content, newContent);
    EXPECT_EQ(folder["Docs\\page.txt"].content, Text("new page, longer"));
    EXPECT_EQ(folder["Docs\\added.txt"].content, Text("added"));
}

} // namespace
} // namespace difftest
