// The folder tree the patch engine works on never goes through a link: each
// operation on a path below a linked folder, or on a link itself, fails or
// acts on the link alone, and what the link points to stays as it was.

#include "platform/SafeFolder.h"

#include "tests/patch/TestFolder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using namespace patchtest;
namespace fs = std::filesystem;

namespace {

// Puts an ordinary folder and two links side by side under target, while what the links lead to
// lies in outside, a sibling of target. An operation that followed a link would therefore leave
// its mark in outside, where the tests can look for it. Each test gets its own tree, since gtest
// builds a new fixture object for every test.
class SafeFolderTest : public ::testing::Test {
protected:
    SafeFolderTest() {
        fs::create_directories(m_scratch / "target/real");
        // The folder sub is left empty so that RemoveFolder("link/sub") would have nothing else to
        // stop it if the link were followed.
        fs::create_directories(m_scratch / "outside/sub");
        WriteFile(m_scratch / "outside/secret.txt", "secret");
        // A fixed mode, independent of the umask and different from the 0777 that one case tries
        // to set, so a change made through the link shows up in the picture.
        fs::permissions(m_scratch / "outside/secret.txt", fs::perms(0640));
        fs::create_directory_symlink(m_scratch / "outside", m_scratch / "target/link");
        fs::create_symlink(m_scratch / "outside/secret.txt", m_scratch / "target/flink");
    }

    TempFolder m_scratch;
    // Initialised from m_scratch, so it has to stay declared after it. Both members are built
    // before the constructor body runs, which means this object is made before the body creates
    // target/real, and its path has to hold good for the calls that come later.
    platform::SafeFolder m_folder{m_scratch / "target"};
};

// One row of the table below: an operation that meets a link, and whether it must report an error.
struct Attempt {
    const char* name;
    // Returns the operation's own result, where 0 is success. The test looks only at zero or not
    // zero, so a row does not pin down which error is given.
    std::function<platform::OsError(const platform::SafeFolder&)> run;
    bool fails; // else it succeeds on the link itself
};

// gtest finds this through argument-dependent lookup and shows the name in its messages in place
// of the bytes of the object.
void PrintTo(const Attempt& c, std::ostream* os) {
    *os << c.name;
}

class SafeFolderThroughLinks : public SafeFolderTest,
                               public ::testing::WithParamInterface<Attempt> {};

// Both checks are EXPECT, so the outside tree is compared even when the operation returned the
// wrong kind of result. The pictures hold contents, permissions, owners and last write times, so a
// file created, deleted, touched or changed behind the link makes them differ.
TEST_P(SafeFolderThroughLinks, LeaveWhatTheLinkPointsTo) {
    const TreePicture outside = PictureOf(m_scratch / "outside");
    const platform::OsError error = GetParam().run(m_folder);
    EXPECT_EQ(error != 0, GetParam().fails);
    EXPECT_EQ(PictureOf(m_scratch / "outside"), outside);
}

using platform::OsError;
using platform::SafeFolder;

// No name generator is passed, so gtest numbers these tests by their place in the list, and a row
// put in the middle shifts the numbers after it. A new operation on SafeFolder needs its own row
// here to be covered.
INSTANTIATE_TEST_SUITE_P(
    Operations, SafeFolderThroughLinks,
    ::testing::Values(
        Attempt{"ReadBehindALinkedFolder",
                [](const SafeFolder& f) {
                    platform::NativeFile file;
                    return f.OpenFile("link/secret.txt", platform::OpenMode::read, file);
                },
                true},
        Attempt{"ReadALinkedFile",
                [](const SafeFolder& f) {
                    platform::NativeFile file;
                    return f.OpenFile("flink", platform::OpenMode::read, file);
                },
                true},
        Attempt{"CreateBehindALinkedFolder",
                [](const SafeFolder& f) {
                    // The name new.txt is free in outside, so a clash with an existing file cannot
                    // be the reason for the refusal; only the link in the path is left. The same
                    // goes for the folder link/new in the next row.
                    platform::NativeFile file;
                    return f.OpenFile("link/new.txt", platform::OpenMode::createNewReadWrite, file);
                },
                true},
        Attempt{"CreateFolderBehindALinkedFolder",
                [](const SafeFolder& f) { return f.CreateFolder("link/new"); }, true},
        Attempt{"RemoveFolderBehindALinkedFolder",
                [](const SafeFolder& f) { return f.RemoveFolder("link/sub"); }, true},
        Attempt{"DeleteBehindALinkedFolder",
                [](const SafeFolder& f) { return f.DeleteFile("link/secret.txt"); }, true},
        Attempt{"RenameOutOfALinkedFolder",
                [](const SafeFolder& f) { return f.Rename("link/secret.txt", "real/got.txt"); },
                true},
        Attempt{"RenameIntoALinkedFolder",
                [](const SafeFolder& f) { return f.Rename("real", "link/real"); }, true},
        Attempt{"PermissionsBehindALinkedFolder",
                [](const SafeFolder& f) { return f.SetPermissions("link/secret.txt", 0777); },
                true},
        Attempt{
            "AttributesOfALinkedFile",
            [](const SafeFolder& f) { return f.SetAttributes("flink", platform::attrReadOnly); },
            false},
        Attempt{"ReadOnlyClearedOnALinkedFile",
                [](const SafeFolder& f) { return f.ClearReadOnly("flink"); }, false},
        Attempt{"TimeBehindALinkedFolder",
                [](const SafeFolder& f) { return f.SetLastWriteTime("link/secret.txt", 0); }, true},
        Attempt{"TemporaryFileInALinkedFolder",
                [](const SafeFolder& f) {
                    std::string name;
                    return f.CreateTempFile("link", "~KP", name);
                },
                true},
        Attempt{"NamelessFileInALinkedFolder",
                [](const SafeFolder& f) {
                    platform::NativeFile file;
                    return f.OpenNameless("link", file);
                },
                true},
        Attempt{"NamelessFileNamedInALinkedFolder",
                [](const SafeFolder& f) {
                    // The file is opened in the ordinary folder real, so the link is first met
                    // when the file is to be given its name. An error from the first step is
                    // returned at once, without trying the second.
                    platform::NativeFile file;
                    const OsError error = f.OpenNameless("real", file);
                    return error != 0 ? error : f.LinkNameless(file, "link/named");
                },
                true},
        Attempt{"SyncALink", [](const SafeFolder& f) { return f.SyncEntry("flink"); }, true},
        Attempt{"SyncALinkAmongOthers",
                [](const SafeFolder& f) {
                    // The link stands between two entries that can be synced, the folder real and
                    // the target itself (the empty path), so the one link has to make the whole
                    // call fail.
                    return f.SyncEntries({"real", "flink", ""});
                },
                true},
        Attempt{"SyncInALinkedFolder",
                [](const SafeFolder& f) { return f.SyncEntry("link/secret.txt"); }, true},
        Attempt{"DeleteALinkedFile", [](const SafeFolder& f) { return f.DeleteFile("flink"); },
                false},
        Attempt{"ListALinkedFolder",
                [](const SafeFolder& f) {
                    std::vector<std::string> names;
                    return f.ListNames("link", names);
                },
                true}));

TEST_F(SafeFolderTest, ListingNamesEveryEntryButItselfAndItsParent) {
    WriteFile(m_scratch / "target/real/a.txt", "a");
    fs::create_directory(m_scratch / "target/real/sub");
    std::vector<std::string> names;
    ASSERT_EQ(m_folder.ListNames("real", names), 0);
    // The order in which a folder lists its entries is not fixed, so the names are sorted before
    // they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "sub"}));
    // The vector still holds a.txt and sub from the first call. Exactly three names are expected
    // now, so ListNames has to replace the old content and not append to it. The two links are
    // listed under their own names like any other entry.
    ASSERT_EQ(m_folder.ListNames("", names), 0);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"flink", "link", "real"}));
    EXPECT_NE(m_folder.ListNames("real/a.txt", names), 0) << "a file has no entries";
}

TEST_F(SafeFolderTest, FilesAndFoldersAreSynced) {
    WriteFile(m_scratch / "target/real/f", "f");
    // The empty path stands for the target folder itself, so this covers the root, a folder below
    // it and a file.
    for (const char* path : {"", "real", "real/f"})
        EXPECT_EQ(m_folder.SyncEntry(path), 0) << path;
    // ClassifyError turns the system's error number into a kind, so the check does not hang on one
    // particular number.
    EXPECT_EQ(platform::ClassifyError(m_folder.SyncEntry("real/missing")),
              platform::ErrorKind::notFound);
}

// Many at once, in more than one group of open entries: all of them, or the
// failure of the one that is not there, wherever it stands.
TEST_F(SafeFolderTest, ManyEntriesAreSyncedTogether) {
    // With the 150 files added below, the list has 152 entries, two of them folders.
    std::vector<std::string> paths{"", "real"};
    for (int n = 0; n < 150; ++n) {
        const std::string name = "real/f" + std::to_string(n);
        WriteFile(fs::path(m_scratch / "target") / name, name);
        paths.push_back(name);
    }
    EXPECT_EQ(m_folder.SyncEntries(paths), 0);
    // An empty list is a success, not an error.
    EXPECT_EQ(m_folder.SyncEntries({}), 0);
    // The missing entry goes to the front, into the middle and behind the last entry. Inserting at
    // paths.size(), here 152, is valid because that position is end().
    for (const size_t at : {size_t(0), size_t(100), paths.size()}) {
        // A new copy for each round keeps exactly one missing entry among 153; changing paths
        // itself would pile them up.
        std::vector<std::string> withMissing = paths;
        withMissing.insert(withMissing.begin() + static_cast<std::ptrdiff_t>(at), "real/missing");
        EXPECT_EQ(platform::ClassifyError(m_folder.SyncEntries(withMissing)),
                  platform::ErrorKind::notFound)
            << "missing at " << at;
    }
}

// Many at once, in more than one group: each outcome in its place, a link
// deleted itself, a folder and what is not there refused, nothing outside
// the target touched.
TEST_F(SafeFolderTest, ManyFilesAreDeletedTogether) {
    std::vector<std::string> paths;
    for (int n = 0; n < 150; ++n) {
        const std::string name = "real/f" + std::to_string(n);
        WriteFile(fs::path(m_scratch / "target") / name, name);
        paths.push_back(name);
    }
    // Refused for different reasons: nothing there, a folder, the target itself, and a file that
    // can only be reached through a link.
    const std::vector<std::string> refused{"real/missing", "real", "", "link/secret.txt"};
    // The four take positions 70 to 73 and push real/f70 to 74, so files that can be deleted stand
    // on both sides of them. With flink at the end the list has 155 entries, and an error stored
    // in the wrong place would show.
    paths.insert(paths.begin() + 70, refused.begin(), refused.end());
    paths.push_back("flink");
    std::vector<platform::OsError> errors;
    m_folder.DeleteFiles(paths, errors);
    // Has to be ASSERT, because the loop below indexes errors by the positions in paths.
    ASSERT_EQ(errors.size(), paths.size());
    for (size_t n = 0; n < paths.size(); ++n) {
        const bool bRefused = std::find(refused.begin(), refused.end(), paths[n]) != refused.end();
        EXPECT_EQ(errors[n] != 0, bRefused) << paths[n];
    }
    std::vector<std::string> left;
    // Once real is empty, all 150 files are gone, including those listed after the refused
    // entries: a refusal does not stop the rest.
    ASSERT_EQ(m_folder.ListNames("real", left), 0);
    EXPECT_TRUE(left.empty());
    // Asks about the link itself. A plain fs::exists follows the link and would also say false for
    // a link that was left behind after its target had been deleted.
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_scratch / "target/flink")));
    EXPECT_EQ(ReadFile(m_scratch / "outside/secret.txt"), "secret");
}

// Query tells about the link when it is the last part of the path, but fails when a link stands
// earlier in it.
TEST_F(SafeFolderTest, ALinkIsDescribedAsItself) {
    platform::FileInfo info;
    ASSERT_EQ(m_folder.Query("flink", info), 0);
    EXPECT_TRUE(info.isLink);
    EXPECT_EQ(info.kind, platform::EntryKind::link);
    EXPECT_NE(m_folder.Query("link/secret.txt", info), 0);
    // Reuses info, which described a link before, so the kind has to be written anew.
    ASSERT_EQ(m_folder.Query("real", info), 0);
    EXPECT_EQ(info.kind, platform::EntryKind::folder);
}

TEST_F(SafeFolderTest, RenameRefusesToReplace) {
    WriteFile(m_scratch / "target/a", "a");
    WriteFile(m_scratch / "target/b", "b");
    EXPECT_EQ(platform::ClassifyError(m_folder.Rename("a", "b")),
              platform::ErrorKind::alreadyExists);
    EXPECT_EQ(ReadFile(m_scratch / "target/b"), "b");
    // Works only if the refused rename above left the file a where it was.
    EXPECT_EQ(m_folder.Rename("a", "real/a"), 0);
    EXPECT_EQ(ReadFile(m_scratch / "target/real/a"), "a");
}

TEST_F(SafeFolderTest, TemporaryNamesAreNewFilesWithThePrefix) {
    std::string first, second;
    ASSERT_EQ(m_folder.CreateTempFile("real", "~KP", first), 0);
    // Same folder and prefix as before, while the first file still exists, so a second name has to
    // be found.
    ASSERT_EQ(m_folder.CreateTempFile("real", "~KP", second), 0);
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        // The name that comes back is relative to the target and includes the folder, so it can be
        // passed straight to the other operations.
        EXPECT_EQ(fs::path(name).parent_path(), "real");
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(fs::path(name).filename().string().rfind("~KP", 0), 0u);
        EXPECT_EQ(fs::path(name).extension(), ".tmp");
        // Shows that the file is really there and empty; file_size throws for a missing file.
        EXPECT_EQ(fs::file_size(m_scratch / ("target/" + name)), 0u);
    }
    std::string none;
    EXPECT_EQ(platform::ClassifyError(m_folder.CreateTempFile("missing", "~KP", none)),
              platform::ErrorKind::notFound);
}

// A file without a name shows in its folder only once it is named, never
// over an entry that is there, and leaves nothing when it is closed unnamed.
TEST_F(SafeFolderTest, ANamelessFileShowsOnlyOnceNamed) {
    WriteFile(m_scratch / "target/real/taken", "taken");
    const TreePicture before = PictureOf(m_scratch / "target");
    // Both are open at the same time: one will get a name, the other is closed without one.
    platform::NativeFile named, dropped;
    ASSERT_EQ(m_folder.OpenNameless("real", named), 0);
    ASSERT_EQ(named.Write("new", 3), 0);
    ASSERT_EQ(m_folder.OpenNameless("real", dropped), 0);
    ASSERT_EQ(dropped.Write("dropped", 7), 0);
    // The picture includes the last write time of the folder real, so opening and writing nameless
    // files must leave that alone too.
    EXPECT_EQ(PictureOf(m_scratch / "target"), before);

    EXPECT_EQ(platform::ClassifyError(m_folder.LinkNameless(named, "real/taken")),
              platform::ErrorKind::alreadyExists);
    EXPECT_EQ(ReadFile(m_scratch / "target/real/taken"), "taken");
    // Uses the same open file again: a name refused as taken does not use it up, and its content
    // is kept.
    ASSERT_EQ(m_folder.LinkNameless(named, "real/new"), 0);
    EXPECT_EQ(ReadFile(m_scratch / "target/real/new"), "new");
    dropped.Close();
    std::vector<std::string> names;
    // Walks the folder with the standard library, so the result does not depend on ListNames.
    for (const auto& entry : fs::directory_iterator(m_scratch / "target/real"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"new", "taken"}));
}

TEST_F(SafeFolderTest, FoldersAreCreatedOnceAndOnlyRemovedWhenEmpty) {
    using platform::ClassifyError;
    using platform::ErrorKind;
    ASSERT_EQ(m_folder.CreateFolder("real/d"), 0);
    EXPECT_EQ(ClassifyError(m_folder.CreateFolder("real/d")), ErrorKind::alreadyExists);
    WriteFile(m_scratch / "target/real/d/f", "f");
    // The refusal must leave the folder in place; the removal two lines on succeeds once the file
    // in it is gone.
    EXPECT_EQ(ClassifyError(m_folder.RemoveFolder("real/d")), ErrorKind::notEmpty);
    fs::remove(m_scratch / "target/real/d/f");
    EXPECT_EQ(m_folder.RemoveFolder("real/d"), 0);
    EXPECT_FALSE(fs::exists(m_scratch / "target/real/d"));
}

// Kept copies of a large folder: every short name is taken, a new one is
// still found.
TEST_F(SafeFolderTest, TemporaryNamesOutnumberAnyShortNumbering) {
    // Takes all 65536 names with four lower-case hex digits, from ~KP0000.tmp to ~KPffff.tmp; for
    // n = 255 the name is ~KP00ff.tmp. CreateTempFile must not give up or loop forever when it
    // finds them in use.
    for (unsigned n = 0; n <= 0xFFFF; ++n) {
        // The longest name has 11 characters, 12 with the terminating zero, so 16 bytes are
        // enough.
        char name[16];
        std::snprintf(name, sizeof name, "~KP%04x.tmp", n);
        WriteFile(m_scratch / ("target/real/" + std::string(name)), "");
    }
    std::string created;
    EXPECT_EQ(m_folder.CreateTempFile("real", "~KP", created), 0);
}

} // namespace
