// Symbolic links inside the target are never followed: whatever they point
// to stays as it was, and the item ends as if the entry were not there.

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
        LinkCase{"DeleteALinkedFile", DiffBody().DeletedFile("flink", "outside"), Outcome{},
                 warnFileToDeleteMissing},
        LinkCase{"DeleteALinkedFolder", DiffBody().DeletedFolder("link"), Outcome{},
                 warnFolderToDeleteMissing},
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

} // namespace
