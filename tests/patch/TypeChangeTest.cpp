// An entry that changes between a file, a folder and a link: the diff
// deletes the old entry (deferred to the commit) before it adds the new one
// in its place. A link only ever changes into a link.

#include "patch/MkPatch.h"
#include "tests/patch/PatchFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>

using namespace patchtest;
namespace fs = std::filesystem;

namespace {

// One change of the entry x: how the old state is built, the diff that changes it, and what must
// be there afterwards.
struct TypeChange {
    const char* name;
    void (*makeOld)(const std::string& target);
    // Kept without its End(), so that the test can still append an entry that fails.
    DiffBody diff;
    // Called only after a successful run; after a failure the whole tree is compared with its old
    // picture.
    void (*checkNew)(const std::string& target);
};

void FileNamedX(const std::string& target) {
    WriteFile(target + "/x", "file x");
}

// Two levels deep and with one read-only file, so deleting it takes several steps and a rollback
// has permissions to restore as well as contents.
void FolderX(const std::string& target) {
    fs::create_directories(target + "/x/inner");
    WriteFile(target + "/x/f.txt", "ff");
    WriteFile(target + "/x/inner/g.txt", "gg");
    fs::permissions(target + "/x/f.txt", fs::perms(0444));
}

// The link dangles, as no test here creates its target. Code that followed it would find nothing
// and take x for missing.
void LinkX(const std::string& target) {
    fs::create_symlink("libfoo.so.1.0.0", target + "/x");
}

// ASSERT needs a function returning void and leaves only this one. It keeps read_symlink from
// throwing when the entry is not a link.
void ExpectLink(const std::string& path, const std::string& text) {
    ASSERT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path).string(), text);
}

// In a diff, the content of a link is the text it points to, and the kLink attribute marks an
// added or changed entry as a link. A folder's entries are deleted from the inside out,
// x\inner\g.txt before x\inner before x. Diff paths use backslashes, while the checks use the
// slashes of the file system.
const TypeChange kChanges[] = {
    {"LinkBecomesFile", LinkX,
     DiffBody().DeletedFile("x", "libfoo.so.1.0.0").AddedFile("x", "now a file"),
     [](const std::string& target) {
         // Checked separately because ReadFile follows links and could not tell a file from a link
         // to one.
         EXPECT_FALSE(fs::is_symlink(target + "/x"));
         EXPECT_EQ(ReadFile(target + "/x"), "now a file");
     }},
    {"FileBecomesLink", FileNamedX,
     DiffBody().DeletedFile("x", "file x").AddedFile("x", "file x", kArchive | kLink),
     [](const std::string& target) { ExpectLink(target + "/x", "file x"); }},
    {"LinkBecomesFolder", LinkX,
     DiffBody().DeletedFile("x", "libfoo.so.1.0.0").AddedFolder("x").AddedFile("x\\in.txt", "in"),
     [](const std::string& target) { EXPECT_EQ(ReadFile(target + "/x/in.txt"), "in"); }},
    {"FolderBecomesLink", FolderX,
     DiffBody()
         .DeletedFile("x\\f.txt", "ff")
         .DeletedFile("x\\inner\\g.txt", "gg")
         .DeletedFolder("x\\inner")
         .DeletedFolder("x")
         .AddedFile("x", "/absolute/text", kArchive | kLink),
     [](const std::string& target) { ExpectLink(target + "/x", "/absolute/text"); }},
    {"LinkRetargeted", LinkX,
     DiffBody().ChangedFile("x", "libfoo.so.1.0.0", "libfoo.so.1.0.1", kArchive | kLink),
     [](const std::string& target) { ExpectLink(target + "/x", "libfoo.so.1.0.1"); }},
    {"LinksAddedAndDeleted", LinkX,
     DiffBody()
         .DeletedFile("x", "libfoo.so.1.0.0")
         .AddedFile("lib\\x.so", "x.so.1", kArchive | kLink)
         .AddedFile("dangling", "no/such/entry", kArchive | kLink),
     [](const std::string& target) {
         // The old link dangles, so a plain fs::exists would say false even if the link were still
         // there.
         EXPECT_FALSE(fs::exists(fs::symlink_status(target + "/x")));
         // The diff has no entry for the folder lib; adding the link has to create it.
         ExpectLink(target + "/lib/x.so", "x.so.1");
         ExpectLink(target + "/dangling", "no/such/entry");
     }},
    {"FileBecomesFolder", FileNamedX,
     DiffBody().DeletedFile("x", "file x").AddedFolder("x").AddedFile("x\\in.txt", "in"),
     [](const std::string& target) {
         EXPECT_TRUE(fs::is_directory(target + "/x"));
         EXPECT_EQ(ReadFile(target + "/x/in.txt"), "in");
     }},
    {"FileBecomesAFilesFolder", FileNamedX,
     DiffBody().DeletedFile("x", "file x").AddedFile("x\\in.txt", "in"),
     [](const std::string& target) { EXPECT_EQ(ReadFile(target + "/x/in.txt"), "in"); }},
    {"FolderBecomesFile", FolderX,
     DiffBody()
         .DeletedFile("x\\f.txt", "ff")
         .DeletedFile("x\\inner\\g.txt", "gg")
         .DeletedFolder("x\\inner")
         .DeletedFolder("x")
         .AddedFile("x", "now a file"),
     [](const std::string& target) { EXPECT_EQ(ReadFile(target + "/x"), "now a file"); }},
};

void PrintTo(const TypeChange& c, std::ostream* os) {
    *os << c.name;
}

class PatchTypeChange : public PatchFixture,
                        public ::testing::WithParamInterface<std::tuple<TypeChange, bool>> {};

// Runs each change twice: once to the end, and once with a failure after all its entries. Warnings
// and kept copies left in the tree are ruled out for both outcomes.
TEST_P(PatchTypeChange, CommitsCleanlyOrRollsBackCompletely) {
    const auto& [change, failAtTheEnd] = GetParam();
    change.makeOld(Target());
    const TreePicture before = PictureOf(Target());
    // A copy, because the parameter is const and shared, while FolderInfo and End add to the body.
    DiffBody body = change.diff;
    // The failing entry names a folder that does not exist and comes last, so the rollback has to
    // undo the complete change and not just its beginning.
    if (failAtTheEnd)
        body.FolderInfo("nothere", 0);
    const Outcome outcome = Apply(body.End());
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(CountKeptCopies(Target()), 0);
    if (failAtTheEnd) {
        EXPECT_EQ(outcome, Failure(patchFolderMissing, At("nothere")));
        // Covers times, permissions, owners and link texts too, so putting back only the contents
        // is not enough.
        EXPECT_EQ(PictureOf(Target()), before);
    } else {
        EXPECT_EQ(outcome, Outcome{});
        change.checkNew(Target());
    }
}

// Nine changes times two outcomes give 18 tests, named for example LinkBecomesFile and
// LinkBecomesFileThenAFailure. The names in the table must be unique and made of letters, digits
// or underscores, or gtest rejects them.
INSTANTIATE_TEST_SUITE_P(Entries, PatchTypeChange,
                         ::testing::Combine(::testing::ValuesIn(kChanges), ::testing::Bool()),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).name) +
                                    (std::get<1>(param.param) ? "ThenAFailure" : "");
                         });

} // namespace

namespace {

// Deletions come before additions: however often a diff lists the deletion,
// the new entry at the path is what remains.
TEST_F(PatchFixture, AnEntryDeletedTwiceThenAddedEndsAsTheNewOne) {
    // The first deletion already deals with x, so the second one finds its work done. It must
    // neither fail nor take away the file that is added afterwards.
    FileNamedX(Target());
    DiffBody body;
    body.DeletedFile("x", "file x").DeletedFile("x", "file x").AddedFile("x", "new");
    ASSERT_EQ(Apply(body.End()), Outcome{});
    EXPECT_EQ(ReadFile(At("x")), "new");
    EXPECT_EQ(CountKeptCopies(Target()), 0);
}

} // namespace
