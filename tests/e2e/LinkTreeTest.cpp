// A folder tree full of symbolic links, as application folders on POSIX are,
// taken through both programs as a user would: the diff maker records every
// link as a link, names those that point out of the version folder, and the
// patcher rebuilds the new version exactly, never following a link of the
// target anywhere.

#include "tests/support/ProgramRun.h"
#include "tests/zorvelw/DiffTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace difftest;
using testsupport::BuiltProgram;
using testsupport::ProgramRun;
using testsupport::RunOutcome;

void Link(const fs::path& at, const std::string& text) {
    fs::create_directories(at.parent_path());
    fs::create_symlink(text, at);
}

// Contents, kinds and links of a folder: the patcher's own tests check
// times and attributes of files.
Folder ContentsAndLinks(const fs::path& root) {
    Folder folder = TakeSnapshot(root);
    for (auto& [path, entry] : folder) {
        entry.attributes &= kLinkAttributes & ~1;
        if (entry.attributes == 0)
            entry.time = 0;
    }
    return folder;
}

class LinkTreeTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"ZorvelW", "KelpaW"})
            if (!fs::exists(BuiltProgram(program)))
                GTEST_SKIP() << program << " is not built";
        const fs::path oldDir = Old(), newDir = New();
        WriteBytes(Outside() / "secret.txt", "outside the version folders");

        WriteBytes(oldDir / "lib/libz.so.1.2.13", "old library code, long enough to copy from");
        Link(oldDir / "lib/libz.so.1", "libz.so.1.2.13");
        Link(oldDir / "lib/libz.so", "libz.so.1");
        Link(oldDir / "current", "lib");
        Link(oldDir / "dangling", "no/such/file");
        Link(oldDir / "becomes-file", "lib/libz.so");
        Link(oldDir / "becomes-folder", "lib");
        WriteBytes(oldDir / "file-becomes-link", "a plain file");
        WriteBytes(oldDir / "folder-becomes-link/inside.txt", "a folder");
        Link(oldDir / "escape", "../outside"); // the diff retargets it
        Link(oldDir / "gone", "../outside/secret.txt");

        WriteBytes(newDir / "lib/libz.so.1.3", "new library code, long enough to copy from");
        Link(newDir / "lib/libz.so.1", "libz.so.1.3");
        Link(newDir / "lib/libz.so", "libz.so.1");
        Link(newDir / "current", "lib");
        Link(newDir / "dangling", "no/such/file");
        WriteBytes(newDir / "becomes-file", "now a file");
        WriteBytes(newDir / "becomes-folder/inside.txt", "now a folder");
        Link(newDir / "file-becomes-link", "lib/libz.so.1.3");
        Link(newDir / "folder-becomes-link", "current");
        Link(newDir / "escape", "../outside/");
        Link(newDir / "bin/env", "/usr/bin/env");
        Link(newDir / "bin/up", "../../outside/secret.txt");
        Link(newDir / "bin/inside", "../lib/../lib/libz.so");
    }

    fs::path Old() const { return m_tmp.Path() / "old"; }
    fs::path New() const { return m_tmp.Path() / "new"; }
    fs::path Outside() const { return m_tmp.Path() / "outside"; }

    RunOutcome Run(const std::string& program, std::vector<std::string> arguments) {
        ProgramRun run;
        run.program = BuiltProgram(program);
        run.arguments = std::move(arguments);
        run.folder = m_tmp.Path();
        return testsupport::RunProgram(run);
    }

    TempFolder m_tmp;
};

TEST_F(LinkTreeTest, RoundTripKeepsEveryLinkAndFollowsNone) {
    const RunOutcome made =
        Run("ZorvelW", {"--plain", "-o", "old", "-n", "new", "-d", "update.zv", "-x", "-y"});
    ASSERT_EQ(made.status, 0) << made.err;
    // Each link that points out of the new version is named once, no other.
    for (const std::string leaving : {"new/escape -> ../outside/", "new/bin/env -> /usr/bin/env",
                                      "new/bin/up -> ../../outside/secret.txt"})
        EXPECT_NE(made.err.find(leaving + "\n"), std::string::npos) << made.err;
    EXPECT_EQ(made.err.find("bin/inside"), std::string::npos) << made.err;
    EXPECT_EQ(made.err.find("libz.so"), std::string::npos) << made.err;

    // The test reader of the format sees links as small files of their text.
    const DecodedDiff diff = DecodeDiff(ReadAll(m_tmp.Path() / "update.zv"));
    EXPECT_EQ(FolderDifference(ApplyDiff(TakeSnapshot(Old()), diff), TakeSnapshot(New())), "");

    const fs::path target = m_tmp.Path() / "target";
    fs::copy(Old(), target, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const Folder outsideBefore = TakeSnapshot(Outside());
    const RunOutcome applied = Run("KelpaW", {"-d", "update.zv", "-t", target.string()});
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(FolderDifference(ContentsAndLinks(target), ContentsAndLinks(New())), "");
    EXPECT_EQ(FolderDifference(TakeSnapshot(Outside()), outsideBefore), "");
}

TEST_F(LinkTreeTest, PatcherNeverWritesThroughALinkOfTheTarget) {
    ASSERT_EQ(
        Run("ZorvelW", {"--plain", "-o", "old", "-n", "new", "-d", "update.zv", "-x", "-y"}).status,
        0);
    // In this target the library the diff changes is a link to a file
    // outside: the patcher refuses it as missing and changes nothing.
    const fs::path target = m_tmp.Path() / "target";
    fs::copy(Old(), target, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    WriteBytes(Outside() / "libz.so.1.2.13", "old library code, long enough to copy from");
    fs::remove(target / "lib/libz.so.1.2.13");
    Link(target / "lib/libz.so.1.2.13", (Outside() / "libz.so.1.2.13").string());
    const Folder targetBefore = TakeSnapshot(target);
    const Folder outsideBefore = TakeSnapshot(Outside());
    const RunOutcome applied = Run("KelpaW", {"-d", "update.zv", "-t", target.string()});
    EXPECT_NE(applied.status, 0) << applied.err;
    EXPECT_EQ(FolderDifference(TakeSnapshot(Outside()), outsideBefore), "");
    EXPECT_EQ(FolderDifference(TakeSnapshot(target), targetBefore), "");
}

} // namespace
