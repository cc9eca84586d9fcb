// Symbolic links inside the target are never followed: whatever they point
// to stays as it was, and the item ends as if the entry were not there.

#include "format/DiffFormat.h"
#include "patch/MkPatch.h"
#include "tests/patch/PatchFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>

using namespace patchtest;
namespace fs = std::filesystem;

namespace {

struct LinkCase {
    const char* name;
    DiffBody diff;
    Outcome expected; // names relative to the target
    int warning;      // 0 for none
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class PatchThroughLinks : public PatchFixture, public ::testing::WithParamInterface<LinkCase> {
protected:
    void SetUp() override {
        MakeOldVersion();
        fs::create_directory_symlink(Outside(), At("link"));
        fs::create_symlink(Outside() + "/secret.txt", At("flink"));
    }
};

TEST_P(PatchThroughLinks, NeverReachOutsideTheTarget) {
    const LinkCase& c = GetParam();
    const TreePicture outside = PictureOf(Outside());
    const TreePicture before = PictureOf(Target());
    Outcome expected = c.expected;
    if (!expected.name.empty())
        expected.name = At(expected.name);
    DiffBody body = c.diff;
    EXPECT_EQ(Apply(body.End()), expected);
    EXPECT_EQ(PictureOf(Outside()), outside);
    if (expected.kind != Outcome::success) {
        EXPECT_EQ(PictureOf(Target()), before);
    }
    ASSERT_EQ(Warnings().size(), c.warning ? 1u : 0u);
    if (c.warning) {
        EXPECT_EQ(Warnings()[0].code, c.warning);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Items, PatchThroughLinks,
    ::testing::Values(
        LinkCase{"ChangeBehindALinkedFolder",
                 DiffBody().ChangedFile("link\\secret.txt", "outside", "hacked"),
                 Failure(patchFileMissing, "link/secret.txt"), 0},
        LinkCase{"ChangeOfALinkedFile", DiffBody().ChangedFile("flink", "outside", "hacked"),
                 Failure(patchFileMissing, "flink"), 0},
        LinkCase{"StateOfALinkedFile", DiffBody().FileInfo("flink", "outside", kReadOnly),
                 Failure(patchFileMissing, "flink"), 0},
        LinkCase{"StateOfALinkedFolder", DiffBody().FolderInfo("link", kReadOnly),
                 Failure(patchFolderMissing, "link"), 0},
        LinkCase{"AddBehindALinkedFolder", DiffBody().AddedFile("link\\new.txt", "x"),
                 Failure(patchFileCreate, "link/new.txt"), 0},
        LinkCase{"FolderBehindALinkedFolder", DiffBody().AddedFolder("link\\sub"),
                 Failure(patchFolderCreate, "link/sub"), 0},
        LinkCase{"DeleteBehindALinkedFolder", DiffBody().DeletedFile("link\\secret.txt", "outside"),
                 Outcome{}, warnFileToDeleteMissing},
        // A link is checked by the CRC of its own text, never by what it
        // points to.
        LinkCase{"DeleteALinkedFileByItsTargetsContent", DiffBody().DeletedFile("flink", "outside"),
                 Failure(patchCrcMismatch, "flink"), 0},
        LinkCase{"DeleteALinkedFolder", DiffBody().DeletedFolder("link"), Outcome{},
                 warnFolderToDeleteIsFile},
        LinkCase{"ReplaceALinkThenFail",
                 DiffBody().AddedFile("flink", "replaced").FolderInfo("nothere", 0),
                 Failure(patchFolderMissing, "nothere"), 0}));

// A new file in place of a link replaces the link itself.
TEST_F(PatchFixture, AnAddedFileReplacesALinkNotItsTarget) {
    fs::create_symlink(Outside() + "/secret.txt", At("flink"));
    ASSERT_EQ(Apply(DiffBody().AddedFile("flink", "replaced").End()), Outcome{});
    EXPECT_FALSE(fs::is_symlink(At("flink")));
    EXPECT_EQ(ReadFile(At("flink")), "replaced");
    EXPECT_EQ(ReadFile(Outside() + "/secret.txt"), "outside");
    EXPECT_EQ(CountKeptCopies(Target()), 0);
}

// A link item whose text no link could hold is damage, found before
// anything is created; the text is never held beyond a link's longest.
TEST_F(PatchFixture, LinkTextsNoLinkCouldHoldAreDamage) {
    DataBlock endless;
    endless.flags = DiffFormat::kFlagWordHeaders;
    endless.commands = {{Command::literal, 0, 0, "a"}};
    for (int i = 0; i < 5; ++i)
        endless.commands.push_back({Command::repeat, 16383, 0, {}});
    const struct {
        const char* name;
        DiffBody body;
    } cases[] = {
        {"ZeroByte", DiffBody().AddedFile("l", std::string("a\0b", 3), kArchive | kLink)},
        {"LongerThanAnyLink",
         DiffBody().AddedFile("l", CrcOf(std::string(81916, 'a')), endless, kArchive | kLink)},
    };
    MakeOldVersion();
    const TreePicture before = PictureOf(Target());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiffBody body = c.body;
        EXPECT_EQ(Apply(body.End()), Failure(patchDamaged));
        EXPECT_EQ(PictureOf(Target()), before);
    }
}

// A link is checked as a link: by the CRC of its text, and only where the
// item says a link is.
TEST_F(PatchFixture, ALinkItemNeedsTheLinkItWasMadeFrom) {
    MakeOldVersion();
    fs::create_symlink("libfoo.so.1", At("lib.so"));
    const struct {
        const char* name;
        DiffBody body;
        Outcome expected;
    } cases[] = {
        {"OtherText",
         DiffBody().ChangedFile("lib.so", "libfoo.so.2", "libfoo.so.3", kArchive | kLink),
         Failure(patchCrcMismatch, At("lib.so"))},
        {"FileWhereALinkIsExpected",
         DiffBody().ChangedFile("keep.txt", "keep", "keep it", kArchive | kLink),
         Failure(patchFileMissing, At("keep.txt"))},
        {"StateOfALinkByItsText",
         DiffBody().FileInfo("lib.so", "libfoo.so.1", kArchive | kLink, kTime2020), Outcome{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TreePicture before = PictureOf(Target());
        DiffBody body = c.body;
        EXPECT_EQ(Apply(body.End()), c.expected);
        if (c.expected.kind != Outcome::success) {
            EXPECT_EQ(PictureOf(Target()), before);
        }
    }
    EXPECT_EQ(FileTimeOf(At("lib.so")), kTime2020);
}

} // namespace
