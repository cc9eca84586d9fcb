// The folders a SafeFolder keeps open between operations: after one of its
// own changes has moved, removed or replaced a folder, the next operation
// reaches what is now at the path (or fails), never the folder that was
// there before.

#include "platform/SafeFolder.h"
#include "tests/patch/TestFolder.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

using namespace patchtest;
namespace fs = std::filesystem;
using platform::OsError;
using platform::SafeFolder;

namespace {

OsError CreateFile(const SafeFolder& folder, const std::string& relative) {
    platform::NativeFile file;
    return folder.OpenFile(relative, platform::OpenMode::createNewReadWrite, file);
}

// Opens every folder on the way to `relative` and leaves them open; the
// entry itself need not exist.
void Reach(const SafeFolder& folder, const std::string& relative) {
    platform::FileInfo info;
    const OsError error = folder.Query(relative, info);
    ASSERT_TRUE(error == 0 || error == ENOENT) << relative << ": " << error;
}

struct Replacement {
    const char* name;
    // Reaches a folder, then changes the tree through the same object.
    std::function<void(const SafeFolder&)> change;
    const char* created; // a file then created through the folder
    // Where the file must not appear (relative to the target), when the old
    // folder still exists; a removed one cannot take a file anyway.
    const char* stale;
};

void PrintTo(const Replacement& c, std::ostream* os) {
    *os << c.name;
}

class OpenFolderReplaced : public ::testing::TestWithParam<Replacement> {
protected:
    OpenFolderReplaced() {
        fs::create_directories(m_scratch / "target/a/b");
        WriteFile(m_scratch / "target/a/b/old.txt", "old");
    }

    TempFolder m_scratch;
    SafeFolder m_folder{m_scratch / "target"};
};

TEST_P(OpenFolderReplaced, NextOperationReachesTheNewFolder) {
    GetParam().change(m_folder);
    ASSERT_EQ(CreateFile(m_folder, GetParam().created), 0);
    EXPECT_TRUE(fs::is_regular_file(m_scratch / ("target/" + std::string(GetParam().created))));
    if (GetParam().stale != nullptr) {
        EXPECT_FALSE(fs::exists(m_scratch / ("target/" + std::string(GetParam().stale))));
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, OpenFolderReplaced,
                         ::testing::Values(
                             // What the patch engine does to make room for a new entry, and the new
                             // folder of the same name that follows.
                             Replacement{"SetAsideThenCreatedAgain",
                                         [](const SafeFolder& f) {
                                             Reach(f, "a/b/old.txt");
                                             ASSERT_EQ(f.Rename("a/b", "a/~KP1.tmp"), 0);
                                             ASSERT_EQ(f.CreateFolder("a/b"), 0);
                                         },
                                         "a/b/new.txt", "a/~KP1.tmp/new.txt"},
                             Replacement{"ParentSetAsideThenCreatedAgain",
                                         [](const SafeFolder& f) {
                                             Reach(f, "a/b/old.txt");
                                             ASSERT_EQ(f.Rename("a", "~KP2.tmp"), 0);
                                             ASSERT_EQ(f.CreateFolder("a"), 0);
                                             ASSERT_EQ(f.CreateFolder("a/b"), 0);
                                         },
                                         "a/b/new.txt", "~KP2.tmp/b/new.txt"},
                             Replacement{"FolderThenFileThenFolder",
                                         [](const SafeFolder& f) {
                                             Reach(f, "a/b/old.txt");
                                             ASSERT_EQ(f.DeleteFile("a/b/old.txt"), 0);
                                             ASSERT_EQ(f.RemoveFolder("a/b"), 0);
                                             ASSERT_EQ(CreateFile(f, "a/b"), 0);
                                             ASSERT_EQ(f.DeleteFile("a/b"), 0);
                                             ASSERT_EQ(f.CreateFolder("a/b"), 0);
                                         },
                                         "a/b/new.txt", nullptr},
                             // A kept copy put back: the folder that stood in for it is gone.
                             Replacement{"PutBackOverANewFolder",
                                         [](const SafeFolder& f) {
                                             ASSERT_EQ(f.Rename("a/b", "a/~KP3.tmp"), 0);
                                             ASSERT_EQ(f.CreateFolder("a/b"), 0);
                                             Reach(f, "a/b/x");
                                             ASSERT_EQ(f.RemoveFolder("a/b"), 0);
                                             ASSERT_EQ(f.Rename("a/~KP3.tmp", "a/b"), 0);
                                         },
                                         "a/b/new.txt", nullptr},
                             Replacement{"RootRemovedAndCreatedAgain",
                                         [](const SafeFolder& f) {
                                             Reach(f, "a/b/old.txt");
                                             ASSERT_EQ(f.DeleteFile("a/b/old.txt"), 0);
                                             ASSERT_EQ(f.RemoveFolder("a/b"), 0);
                                             ASSERT_EQ(f.RemoveFolder("a"), 0);
                                             ASSERT_EQ(f.RemoveFolder(""), 0);
                                             ASSERT_EQ(f.CreateFolder(""), 0);
                                         },
                                         "new.txt", nullptr}));

class OpenFolderTest : public ::testing::Test {
protected:
    OpenFolderTest() {
        fs::create_directories(m_scratch / "target/a/b");
        fs::create_directories(m_scratch / "target/c/d");
        fs::create_directories(m_scratch / "outside");
        WriteFile(m_scratch / "target/a/b/x.txt", "x");
    }

    TempFolder m_scratch;
    SafeFolder m_folder{m_scratch / "target"};
};

// A folder moved away by the engine and replaced by a link from outside
// before the next operation: the link is met afresh and refused.
TEST_F(OpenFolderTest, ALinkInPlaceOfAMovedFolderIsRefused) {
    Reach(m_folder, "a/b/x.txt");
    ASSERT_EQ(m_folder.Rename("a", "~KP.tmp"), 0);
    fs::create_directory_symlink(m_scratch / "outside", m_scratch / "target/a");
    fs::create_directory(m_scratch / "outside/b");
    EXPECT_NE(CreateFile(m_folder, "a/b/new.txt"), 0);
    EXPECT_NE(m_folder.Rename("~KP.tmp/b/x.txt", "a/b/x.txt"), 0);
    EXPECT_TRUE(fs::is_empty(m_scratch / "outside/b"));
}

// Reaching the target folder of a move closes the open folders of the
// source's path; the move still takes the right entry.
TEST_F(OpenFolderTest, RenameBetweenFoldersOnSeparatePaths) {
    const platform::OsError moved = m_folder.Rename("a/b/x.txt", "c/d/x.txt");
    ASSERT_EQ(moved, 0) << platform::DescribeError(moved);
    EXPECT_EQ(ReadFile(m_scratch / "target/c/d/x.txt"), "x");
    EXPECT_FALSE(fs::exists(m_scratch / "target/a/b/x.txt"));
    // And back, with the target's path open this time.
    ASSERT_EQ(m_folder.Rename("c/d/x.txt", "a/b/x.txt"), 0);
    EXPECT_EQ(ReadFile(m_scratch / "target/a/b/x.txt"), "x");
}

} // namespace
