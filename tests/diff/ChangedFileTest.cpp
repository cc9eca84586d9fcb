// A file that changes between the folder scan and its data block: its record
// carries the CRC-32 of the scan, so a data block made from other bytes would
// be refused by every patcher. The engine stops instead, naming the file,
// whichever matcher reads it.

#include "DiffTestFolders.h"
#include "diff/DiffException.h"

#include <gtest/gtest.h>
#include <ostream>

namespace difftest {
namespace {

constexpr int32_t kNoLimit = 0x7FFFFFFF;
// Every pair of versions is then matched while streaming.
constexpr int32_t kStreamEverything = 1;
// Above the largest new version the engine holds in memory when streaming.
constexpr size_t kStreamedSize = 40000;
constexpr size_t kInMemorySize = 3000;
// Both versions of a pair this large are read at once, on two threads.
constexpr size_t kReadTogetherSize = 600000;

enum class Touched { oldVersion, newVersion };
enum class Edit { flipByte, append };

struct ChangeCase {
    const char* name;
    int32_t criticalSize;
    size_t size;
    bool added; // the file exists in the new version only
    Touched touched;
    Edit edit;
};

void ApplyEdit(const fs::path& path, Edit edit) {
    Bytes content = ReadAll(path);
    if (edit == Edit::flipByte)
        content[content.size() / 2] ^= 0x5A;
    else
        content.push_back('!');
    PutFile(path, content);
}

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangedAfterScan : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedAfterScan, StopsTheDiffNamingTheFile) {
    const ChangeCase& c = GetParam();
    TempFolder dir;
    std::mt19937 random(7);
    const Bytes oldContent = RandomBytes(random, c.size);
    Bytes newContent = oldContent;
    newContent[0] ^= 1; // changed, yet mostly equal blocks
    PutFolder(dir.Path() / "old");
    if (!c.added)
        PutFile(dir.Path() / "old" / "data.bin", oldContent);
    PutFile(dir.Path() / "new" / "data.bin", newContent);
    const fs::path touched =
        dir.Path() / (c.touched == Touched::oldVersion ? "old" : "new") / "data.bin";

    try {
        MakeBody(dir / "old", dir / "new", c.criticalSize, nullptr, nullptr,
                 [&] { ApplyEdit(touched, c.edit); });
        ADD_FAILURE() << "a diff was made from bytes the scan did not see";
    } catch (const CDiffLimitException& e) {
        EXPECT_EQ(e.m_reason, CDiffLimitException::fileChanged);
        EXPECT_EQ(e.m_strPath, touched.string());
        EXPECT_EQ(std::string(e.what()),
                  "The file \"" + touched.string() + "\" changed while the diff was being made.");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Matchers, ChangedAfterScan,
    testing::Values(ChangeCase{"InMemoryNewFlipped", kNoLimit, kInMemorySize, false,
                               Touched::newVersion, Edit::flipByte},
                    ChangeCase{"InMemoryNewGrown", kNoLimit, kInMemorySize, false,
                               Touched::newVersion, Edit::append},
                    ChangeCase{"InMemoryOldFlipped", kNoLimit, kInMemorySize, false,
                               Touched::oldVersion, Edit::flipByte},
                    ChangeCase{"InMemoryAdded", kNoLimit, kInMemorySize, true, Touched::newVersion,
                               Edit::flipByte},
                    ChangeCase{"ReadTogetherNewFlipped", kNoLimit, kReadTogetherSize, false,
                               Touched::newVersion, Edit::flipByte},
                    ChangeCase{"ReadTogetherOldGrown", kNoLimit, kReadTogetherSize, false,
                               Touched::oldVersion, Edit::append},
                    ChangeCase{"StreamingNewFlipped", kStreamEverything, kStreamedSize, false,
                               Touched::newVersion, Edit::flipByte},
                    ChangeCase{"StreamingNewGrown", kStreamEverything, kStreamedSize, false,
                               Touched::newVersion, Edit::append},
                    ChangeCase{"StreamingOldFlipped", kStreamEverything, kStreamedSize, false,
                               Touched::oldVersion, Edit::flipByte},
                    ChangeCase{"StreamingAdded", kStreamEverything, kStreamedSize, true,
                               Touched::newVersion, Edit::flipByte}));

// Writing a file again with the same bytes is no change of content: the
// diff is made and rebuilds the new version.
TEST(ChangedAfterScan, SameBytesWrittenAgainAreNoChange) {
    for (const int32_t criticalSize : {kNoLimit, kStreamEverything}) {
        TempFolder dir;
        std::mt19937 random(11);
        const Bytes content = RandomBytes(random, kStreamedSize);
        Bytes newContent = content;
        newContent[kStreamedSize / 3] ^= 1;
        const fs::path newFile = dir.Path() / "new" / "data.bin";
        PutFile(dir.Path() / "old" / "data.bin", content);
        PutFile(newFile, newContent);
        const Bytes body = MakeBody(dir / "old", dir / "new", criticalSize, nullptr, nullptr,
                                    [&] { PutFile(newFile, newContent); });
        Folder folder = LoadFolder(dir / "old");
        ApplyBody(ReadBody(body), folder);
        EXPECT_EQ(folder, LoadFolder(dir / "new")) << criticalSize;
    }
}

} // namespace
} // namespace difftest
