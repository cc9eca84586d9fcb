// The built KelpaW asked only to look: the list of a diff and the check of a
// target, as text in both languages and as JSON.

#include "tests/kelpaw/DiffBuilder.h"
#include "tests/patch/TestFolder.h"
#include "tests/support/ProgramRun.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace kelpawtest;
using patchtest::PictureOf;
using testfiles::ReadWholeFile;
using testfiles::WriteWholeFile;
using testsupport::BuiltProgram;
using testsupport::ProgramRun;
using testsupport::RunOutcome;
using testsupport::RunProgram;
using testsupport::TempFolder;
namespace fs = std::filesystem;

// Holds a target folder and a plain diff that fits it. Tests that need a mismatch edit the target
// or the diff themselves, and most compare pictures of the target from before and after to show
// that looking leaves no trace.
class KelpaWLookTest : public ::testing::Test {
protected:
    // The two files hold exactly the old contents that `Body` names. Change one without the other
    // and the checks of the target report a different CRC32.
    void SetUp() override {
        fs::create_directory(target);
        WriteWholeFile(target / "keep.txt", ToBytes("old keep"));
        WriteWholeFile(target / "gone.txt", ToBytes("to delete"));
        WriteWholeFile(temp.Path() / "u.zv", MakeDiff(Body()));
    }

    // One item of each sort: a deletion, an addition, a change and a folder's attributes. The list
    // and the check report items in this order, so moving one here changes the expected texts
    // below. The path is given with a backslash and expected back as `sub/new.txt`.
    static std::string Body() {
        return DiffBody()
            .DeletedFile("gone.txt", "to delete")
            .AddedFile("sub\\new.txt", "brand new")
            .ChangedFile("keep.txt", "old keep", "new keep content")
            .FolderInfo("sub", 0)
            .End()
            .Bytes();
    }

    // LC_ALL takes precedence over the other locale variables, so the language of the output does
    // not depend on the machine that runs the tests.
    RunOutcome Run(std::vector<std::string> arguments, const std::string& locale = "C") {
        ProgramRun run{BuiltProgram("KelpaW"), std::move(arguments), temp.Path(), {}, {}, {}};
        run.environment["LC_ALL"] = locale;
        return RunProgram(run);
    }

    // Declared before `target` and `diff`, whose initialisers call `temp.Path()`.
    TempFolder temp;
    fs::path target = temp.Path() / "target";
    std::string diff = (temp.Path() / "u.zv").string();
};

TEST_F(KelpaWLookTest, TheListShowsEveryItemWithItsSizesInBothLanguages) {
    const auto before = PictureOf(target);
    const RunOutcome english = Run({"-l", diff});
    EXPECT_EQ(english.status, 0) << english.err;
    // The sizes are the lengths of the contents: "brand new" has 9 bytes, "old keep" 8 and "new
    // keep content" 16. The deleted file shows no size. The folder's attributes count as a change,
    // which gives 2 changed and 1 + 2 + 1 = 4 items.
    EXPECT_EQ(english.out, "Item                 Old size    New size  Path\n"
                           "deleted file                -           -  gone.txt\n"
                           "added file                  -           9  sub/new.txt\n"
                           "changed file                8          16  keep.txt\n"
                           "folder attributes           -           -  sub\n"
                           "4 item(s): 1 added, 2 changed, 1 deleted\n");
    EXPECT_EQ(english.err, "");
    const RunOutcome russian = Run({"--list", diff}, "ru_RU.UTF-8");
    EXPECT_EQ(russian.status, 0) << russian.err;
    EXPECT_EQ(russian.out, "Элемент          Старый размер  Новый размер  Путь\n"
                           "удален файл                  -             -  gone.txt\n"
                           "добавлен файл                -             9  sub/new.txt\n"
                           "изменен файл                 8            16  keep.txt\n"
                           "атрибуты папки               -             -  sub\n"
                           "Элементов: 4; добавлено: 1, изменено: 2, удалено: 1\n");
    EXPECT_EQ(PictureOf(target), before);
}

TEST_F(KelpaWLookTest, TheListAsJsonNamesItsShape) {
    const RunOutcome outcome = Run({"-l", "--json", diff});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // A value that an item lacks is left out, not written as null: the deleted file has only
    // `oldCrc`, the added one only the new values. The checksums are computed from the contents,
    // so a new text in `Body` needs new sizes here but no new checksums. The diff's path is pasted
    // in as it is, which works while it holds nothing that JSON escapes.
    EXPECT_EQ(outcome.out,
              "{\"format\":\"zorvel-diff-list\",\"version\":1,\"diff\":\"" + diff +
                  "\",\"kind\":\"plain\",\"added\":1,\"changed\":2,\"deleted\":1,\"items\":["
                  "{\"change\":\"deleted\",\"kind\":\"file\",\"path\":\"gone.txt\",\"oldCrc\":" +
                  std::to_string(testsupport::CrcOf("to delete")) +
                  "},{\"change\":\"added\",\"kind\":\"file\",\"path\":\"sub/new.txt\","
                  "\"newSize\":9,\"newCrc\":" +
                  std::to_string(testsupport::CrcOf("brand new")) +
                  ",\"attributes\":1},{\"change\":\"changed\",\"kind\":\"file\",\"path\":"
                  "\"keep.txt\",\"oldSize\":8,\"newSize\":16,\"oldCrc\":" +
                  std::to_string(testsupport::CrcOf("old keep")) +
                  ",\"newCrc\":" + std::to_string(testsupport::CrcOf("new keep content")) +
                  ",\"attributes\":1},{\"change\":\"attributes\",\"kind\":\"folder\",\"path\":"
                  "\"sub\",\"attributes\":0}]}\n");
}

TEST_F(KelpaWLookTest, ADryRunOnTheRightTargetChangesNothing) {
    const auto before = PictureOf(target);
    const RunOutcome outcome = Run({"-n", diff, target.string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "Target folder: " + target.string() +
                               "\nChecking Diff File...\nThe diff would apply to " +
                               target.string() + "\n");
    EXPECT_EQ(PictureOf(target), before) << "byte and time identical, nothing added";
    // With `-q` the exit status alone carries the answer.
    const RunOutcome quiet = Run({"-q", "--dry-run", diff, target.string()});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(PictureOf(target), before);
}

TEST_F(KelpaWLookTest, ADryRunListsEveryItemThatWouldFailInBothLanguages) {
    // Each of the three edits blocks one item: two files no longer match their old checksum, and a
    // plain file named `sub` stands where the folder for `new.txt` is needed.
    WriteWholeFile(target / "keep.txt", ToBytes("edited by hand"));
    WriteWholeFile(target / "gone.txt", ToBytes("edited too"));
    WriteWholeFile(target / "sub", ToBytes("a file where a folder goes"));
    const auto before = PictureOf(target);
    const std::string t = target.string();
    const RunOutcome english = Run({"-n", diff, t});
    // Item order decides: the first failure is the deletion of `gone.txt`, whose content differs,
    // and that gives 9.
    EXPECT_EQ(english.status, 9) << "the code of the first failure";
    // The check goes on after a failure and lists all three in the order of the diff. They are the
    // result that was asked for, so they go to the standard output and the error output stays
    // empty. The attributes of `sub` add no fourth failure.
    EXPECT_EQ(english.out, "Target folder: " + t + "\nChecking Diff File...\n" +
                               "Can't apply patch\nFile " + t + "/gone.txt: different CRC32\n" +
                               "Can't create file " + t + "/sub/new.txt\n" +
                               "Can't apply patch\nFile " + t + "/keep.txt: different CRC32\n" +
                               "The diff would not apply to " + t + ": 3 item(s) would fail\n");
    EXPECT_EQ(english.err, "");
    const RunOutcome russian = Run({"-n", diff, t}, "ru_RU.UTF-8");
    EXPECT_EQ(russian.status, 9);
    EXPECT_NE(russian.out.find("Не удается создать файл " + t + "/sub/new.txt\n"),
              std::string::npos)
        << russian.out;
    EXPECT_TRUE(russian.out.ends_with("Обновление неприменимо к папке " + t + ": ошибок: 3\n"))
        << russian.out;
    EXPECT_EQ(PictureOf(target), before);
}

TEST_F(KelpaWLookTest, ADryRunAsJsonGivesFailuresAndWarnings) {
    // Both files are missing, but with different weight: a file to delete that is already gone is
    // a warning, a file to change that is gone is a failure.
    fs::remove(target / "gone.txt");
    fs::remove(target / "keep.txt");
    const RunOutcome outcome = Run({"-n", "--json", diff, target.string()});
    // The status comes from the failure, code 11, although the warning, code 3, belongs to an
    // earlier item of the diff.
    EXPECT_EQ(outcome.status, 11);
    EXPECT_EQ(outcome.out,
              "{\"format\":\"zorvel-dry-run\",\"version\":1,\"diff\":\"" + diff +
                  "\",\"kind\":\"plain\",\"target\":\"" + target.string() +
                  "\",\"applies\":false,\"status\":11,\"interruptedRun\":false,\"failures\":["
                  "{\"code\":11,\"reason\":\"file-missing\",\"path\":\"keep.txt\"}],"
                  "\"warnings\":[{\"code\":3,\"reason\":\"file-to-delete-missing\",\"path\":"
                  "\"gone.txt\"}]}\n");
}

TEST_F(KelpaWLookTest, ADamagedDiffIsRefusedAsARunWouldRefuseIt) {
    Bytes damaged = MakeDiff(Body());
    // Flips a single bit in the middle and keeps the length, so the damage has to be noticed from
    // the content.
    damaged[damaged.size() / 2] ^= 0x40;
    WriteWholeFile(temp.Path() / "bad.zv", damaged);
    const std::string bad = (temp.Path() / "bad.zv").string();
    for (const char* look : {"-l", "-n"}) {
        const RunOutcome outcome = Run({look, "--json", bad, target.string()});
        EXPECT_EQ(outcome.status, 7) << look;
        // Nothing may be printed before the diff is found to be whole; a reader of the JSON would
        // otherwise get the beginning of a document that never ends.
        EXPECT_EQ(outcome.out, "") << look;
        EXPECT_EQ(outcome.err, "Broken Diff File\n") << look;
    }
}

TEST_F(KelpaWLookTest, ASelfExtractingDiffListsAndChecksItself) {
    const fs::path update = temp.Path() / "update";
    // The program's own bytes are passed as the third argument, which makes the result a program
    // that carries its diff.
    WriteWholeFile(update, MakeDiff(Body(), DiffOptions().Title("To 2.0"),
                                    ReadWholeFile(BuiltProgram("KelpaW"))));
    // The file was written as plain data and needs the right to execute before it can be started.
    fs::permissions(update, fs::perms::owner_all);
    // No diff is named: the program finds the one it carries, and reports its own path as `diff`.
    ProgramRun list{update, {"-l", "--json"}, temp.Path(), {{"LC_ALL", "C"}}, {}, {}};
    const RunOutcome listed = RunProgram(list);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_TRUE(listed.out.starts_with(
        "{\"format\":\"zorvel-diff-list\",\"version\":1,\"diff\":\"" + update.string() +
        "\",\"kind\":\"self-extracting\",\"title\":\"To 2.0\","))
        << listed.out;
    const auto before = PictureOf(target);
    // The only operand is the target here, while the plain program in the tests above takes the
    // diff first.
    ProgramRun check{update, {"-n", target.string()}, temp.Path(), {{"LC_ALL", "C"}}, {}, {}};
    const RunOutcome checked = RunProgram(check);
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_TRUE(checked.out.starts_with("To 2.0\nTarget folder: " + target.string() + "\n"))
        << checked.out;
    EXPECT_EQ(PictureOf(target), before);
}

} // namespace
