// Owners of what a run writes, when the run may give entries away (as the
// superuser) and when it may not; set-ID bits never reach another owner.

#include "patch/MkPatch.h"
#include "patch/OwnerRules.h"
#include "platform/Process.h"
#include "tests/patch/PatchFixture.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace patchtest;
namespace fs = std::filesystem;

namespace {

// The user and group numbers all differ from one another and from 0, so an owner taken from the
// wrong entry, or a user swapped with a group, fails the comparison.
constexpr platform::Owner kFileOwner{4321, 4322};
constexpr platform::Owner kRootOwner{5432, 5433};
constexpr platform::Owner kSubOwner{6543, 6544};

class OwnerFixture : public PatchFixture {
protected:
    // GTEST_SKIP returns from here and the test body then does not run. The base class does its
    // own preparation in its constructor, so there is no base SetUp to call first.
    void SetUp() override {
        if (!platform::CanChangeOwners())
            GTEST_SKIP() << "giving files to other users needs the superuser";
        WriteFile(At("user.bin"), "old tool");
        WriteFile(At("group.bin"), "old group tool");
        WriteFile(At("plain.txt"), "plain");
        WriteFile(At("stray.txt"), "not in the old version");
        fs::create_symlink("libfoo.so.1", At("lib.so"));
        fs::create_directory(At("sub"));
        // stray.txt starts with the file owner too. It ends with the folder's owner when the diff
        // adds it, which tells "kept the owner found there" from "took the folder's".
        for (const char* name : {"user.bin", "group.bin", "plain.txt", "stray.txt", "lib.so"})
            Give(name, kFileOwner);
        // The empty relative path is the target folder itself.
        Give("", kRootOwner);
        Give("sub", kSubOwner);
        // The owner first: giving a file away clears its set-ID bits.
        fs::permissions(At("user.bin"), fs::perms(04755));
        fs::permissions(At("group.bin"), fs::perms(02750));
    }

    // ASSERT_EQ leaves only this method. In SetUp a failure here still keeps the test body from
    // running, but a call from a test body goes on to the next line.
    void Give(const std::string& relative, const platform::Owner& owner) const {
        ASSERT_EQ(m_folder.SetOwner(relative, owner), 0) << relative;
    }
    // EXPECT_EQ is used because the ASSERT macros need a function that returns void.
    platform::Owner OwnerOf(const std::string& relative) const {
        platform::Owner owner;
        EXPECT_EQ(m_folder.GetOwner(relative, owner), 0) << relative;
        return owner;
    }

    platform::SafeFolder m_folder{Target()};
};

TEST_F(OwnerFixture, ChangedEntriesKeepTheirOwnersAndNewOnesTakeTheirFolders) {
    // The diff names entries with backslashes, the target with slashes. No item adds sub\deep: the
    // run makes that folder for n.txt, and it is expected to take the owner of sub, which n.txt
    // then takes from it.
    DiffBody body;
    body.ChangedFile("user.bin", "old tool", "new tool", kArchive | kExecutable)
        .ChangedFile("group.bin", "old group tool", "new group tool", kArchive | kExecutable)
        .ChangedFile("plain.txt", "plain", "plainer")
        .ChangedFile("lib.so", "libfoo.so.1", "libfoo.so.2", kArchive | kLink)
        .AddedFolder("made")
        .AddedFolder("made\\inner")
        .AddedFile("new.txt", "new")
        .AddedFile("stray.txt", "now part of it")
        .AddedFile("sub\\deep\\n.txt", "deep")
        .AddedFile("sub\\outlink", Outside() + "/secret.txt", kArchive | kLink);
    ASSERT_EQ(Apply(body.End()), Outcome{});

    const struct {
        const char* path;
        platform::Owner owner;
        fs::perms perms; // none: not checked (links, folders)
    } expected[] = {
        {"user.bin", kFileOwner, fs::perms(04755)},  {"group.bin", kFileOwner, fs::perms(02750)},
        {"plain.txt", kFileOwner, fs::perms::none},  {"lib.so", kFileOwner, fs::perms::none},
        {"made", kRootOwner, fs::perms::none},       {"made/inner", kRootOwner, fs::perms::none},
        {"new.txt", kRootOwner, fs::perms::none},    {"stray.txt", kRootOwner, fs::perms::none},
        {"sub/deep", kSubOwner, fs::perms::none},    {"sub/deep/n.txt", kSubOwner, fs::perms::none},
        {"sub/outlink", kSubOwner, fs::perms::none},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.path);
        EXPECT_EQ(OwnerOf(e.path), e.owner);
        // Only the two set-ID files have their bits compared. Their owners stay the same, so 04755
        // and 02750 must survive the new content in full.
        if (e.perms != fs::perms::none) {
            EXPECT_EQ(PermsOf(At(e.path)), e.perms);
        }
    }
    EXPECT_EQ(ReadFile(At("user.bin")), "new tool");
    // The link was given away, not what it points to.
    EXPECT_EQ(PictureOf(Outside()).at("secret.txt").user, 0u);
}

// The third item fails on its old content after a changed file, a new folder and a new file came
// before it, so there are owners to put back. The picture is taken after SetUp has given the
// entries away.
TEST_F(OwnerFixture, ARolledBackRunLeavesEveryOwnerAsItWas) {
    const TreePicture before = PictureOf(Target());
    DiffBody body;
    body.ChangedFile("user.bin", "old tool", "new tool", kArchive | kExecutable)
        .AddedFile("sub\\deep\\n.txt", "deep")
        .ChangedFile("plain.txt", "not what is there", "x");
    EXPECT_EQ(Apply(body.End()), Failure(patchCrcMismatch, At("plain.txt")));
    EXPECT_EQ(PictureOf(Target()), before);
}

// A run that may not change owners (an ordinary user's) asks for nothing
// and leaves the new version with whoever made it; the set-ID bits then stay
// behind with the old owner.
TEST_F(OwnerFixture, WithoutTheRightNoOwnerChangesAndNoSetIdBitPasses) {
    const COwnerRules rules(m_folder, false);
    WriteFile(At("made.bin"), "made by the run");
    rules.KeepOwner("made.bin", "user.bin");
    rules.TakeFolderOwner("made.bin");
    EXPECT_EQ(OwnerOf("made.bin"), (platform::Owner{0, 0}));
    // made.bin belongs to 0:0 and user.bin to 4321:4322, so neither bit may pass: 04755 becomes
    // 0755.
    EXPECT_EQ(rules.PermissionsToPassOn("made.bin", "user.bin", 04755), 0755u);
    EXPECT_EQ(rules.PermissionsToPassOn("made.bin", "group.bin", 02750), 0750u);
    // Now the user matches and the group (0 against 4322) does not. Of 06755 the set-user-ID bit
    // stays and the set-group-ID bit goes, which leaves 04755.
    Give("made.bin", {kFileOwner.user, 0});
    EXPECT_EQ(rules.PermissionsToPassOn("made.bin", "user.bin", 06755), 04755u);
}

// Works on plain values without the fixture, so it also runs where owners can't be changed.
TEST(SetIdBits, PassOnlyToTheOwnerThatHadThem) {
    const platform::Owner owner{10, 20};
    const struct {
        const char* name;
        // The two bits are judged apart: another user costs 04000, another group 02000. An owner
        // that is unknown on either side counts as a different one and costs both.
        std::optional<platform::Owner> had, has;
        uint32_t expected; // of 06755
    } cases[] = {
        {"SameOwner", owner, owner, 06755},
        {"OtherUser", owner, platform::Owner{11, 20}, 02755},
        {"OtherGroup", owner, platform::Owner{10, 21}, 04755},
        {"OtherBoth", owner, platform::Owner{11, 21}, 0755},
        {"NewOwnerUnknown", owner, std::nullopt, 0755},
        {"OldOwnerUnknown", std::nullopt, owner, 0755},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SetIdBitsKept(06755, c.had, c.has), c.expected);
    }
}

} // namespace
