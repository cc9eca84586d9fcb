// The built KelpaW program run on folders in the temporary directory.

#include "tests/kelpaw/DiffBuilder.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TreeSnapshot.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace kelpawtest;
using testfiles::ReadWholeFile;
using testfiles::TempFolder;
using testfiles::WriteWholeFile;
using testsupport::SnapshotOf;
namespace fs = std::filesystem;

using testsupport::BuiltProgram;
using testsupport::ProgramRun;
using testsupport::RunOutcome;
using testsupport::RunProgram;

fs::path Program() {
    return BuiltProgram("KelpaW");
}

// Turns the bytes of a file into a string, so that a failed comparison prints readable text.
std::string Text(const fs::path& path) {
    const Bytes bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs the program from `work`, which lies beside `target`. The tests can therefore name the
// target as `../target` and also see how relative paths are resolved and printed.
class KelpaWProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(work);
        fs::create_directory(target);
        WriteWholeFile(target / "keep.txt", ToBytes("old keep"));
        WriteWholeFile(target / "gone.txt", ToBytes("to delete"));
        // A registry without entries, which `Run` hands to the program so that no test depends on
        // a registry store of the user who runs it.
        WriteWholeFile(temp.Path() / "empty.reg", {});
    }

    // Runs `program` with `arguments` in the work folder, in English, with
    // `environment` added and an empty registry unless it names another.
    RunOutcome Run(const fs::path& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment = {}) {
        ProgramRun run{program, arguments, work, environment, {}, {}};
        // `try_emplace` leaves an entry that is already there, so a store named by the test wins.
        // A test that sets only ZORVEL_REGISTRY_HKCU still gets the empty file for
        // ZORVEL_REGISTRY_HKLM.
        for (const char* hive : {"ZORVEL_REGISTRY_HKCU", "ZORVEL_REGISTRY_HKLM"})
            run.environment.try_emplace(hive, temp / "empty.reg");
        return RunProgram(run);
    }

    // One deletion, one addition in a new folder and one change. The old contents match what
    // `SetUp` writes, and `ExpectPatched` holds the result, so the three must be changed together.
    static std::string TypicalBody() {
        return DiffBody()
            .DeletedFile("gone.txt", "to delete")
            .AddedFile("sub\\new.txt", "brand new")
            .ChangedFile("keep.txt", "old keep", "new keep content")
            .End()
            .Bytes();
    }

    // Compares the whole tree, not just the files of the diff: a `gone.txt` that survived or a
    // working file left behind by the run fails the test too.
    void ExpectPatched() const {
        const std::map<std::string, std::string> expected = {
            {"keep.txt", "new keep content"}, {"sub", "<dir>"}, {"sub/new.txt", "brand new"}};
        EXPECT_EQ(SnapshotOf(target), expected);
    }

    // A self-extracting diff: the built program with the diff data behind it.
    fs::path MakeSelfExtracting(const DiffOptions& options,
                                const std::function<void(Bytes&)>& damage = {}) {
        // `damage` gets the finished bytes of program and data together, so offsets counted from
        // the end reach the data. The path is the same at each call, and a later call in one test
        // replaces the earlier file.
        const Bytes program = ReadWholeFile(Program());
        Bytes file = MakeDiff(TypicalBody(), options, program);
        // The default is an empty function, and calling one throws `std::bad_function_call`.
        if (damage)
            damage(file);
        const fs::path path = temp.Path() / "update";
        WriteWholeFile(path, file);
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    // Comes first because `work` and `target` are built from it during initialisation.
    TempFolder temp;
    fs::path work = temp.Path() / "work";
    fs::path target = temp.Path() / "target";
};

TEST_F(KelpaWProgramTest, AppliesAPlainDiff) {
    WriteWholeFile(temp.Path() / "u.zv", MakeDiff(TypicalBody()));
    // Both paths are relative to `work`. The target is given with a slash at its end, which the
    // printed path no longer has.
    const RunOutcome outcome = Run(Program(), {"-d", "../u.zv", "--target", "../target/"});
    EXPECT_EQ(outcome.status, 0);
    // The whole output is compared, so it also fixes that `gone.txt` is the one item of the three
    // that gets a "Current:" line.
    EXPECT_EQ(outcome.out,
              "Target folder: " + (work / "../target").string() +
                  "\nChecking Diff File...\nCurrent: " + (work / "../target/gone.txt").string() +
                  "\nFine patch, fix changes...\nPatched successfully\n");
    EXPECT_EQ(outcome.err, "");
    ExpectPatched();
}

TEST_F(KelpaWProgramTest, OperandsNameTheDiffAndTheTarget) {
    WriteWholeFile(temp.Path() / "u.zv", MakeDiff(TypicalBody()));
    // The first operand is the diff and the second the target. `-q` silences the standard output,
    // so the tree has to show that the work was done.
    const RunOutcome outcome = Run(Program(), {"-q", "../u.zv", "../target/"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    ExpectPatched();
}

TEST_F(KelpaWProgramTest, UsesTheDefaultsOfTheCurrentFolder) {
    // Without operands the program reads `default.zv` from the current folder and writes into
    // `Target` below it. That folder does not exist beforehand, as `work` starts out empty, so the
    // run creates it.
    WriteWholeFile(work / "default.zv", MakeDiff(DiffBody().AddedFile("a.txt", "A").End().Bytes()));
    const RunOutcome outcome = Run(Program(), {"--console"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(Text(work / "Target" / "a.txt"), "A");
}

TEST_F(KelpaWProgramTest, WarningsAreListedAndMentionedAtTheEnd) {
    // The file to delete is not in the target. That is no failure: the run warns, goes on, ends
    // with 0 and repeats at the end that there were warnings.
    WriteWholeFile(temp.Path() / "u.zv",
                   MakeDiff(DiffBody().DeletedFile("absent.txt", "x").End().Bytes()));
    const RunOutcome outcome = Run(Program(), {"-d", "../u.zv", "-t", "../target"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out,
              "Target folder: " + (work / "../target").string() +
                  "\nChecking Diff File...\nWarning: can't delete file " +
                  (work / "../target/absent.txt").string() +
                  "\n    Issue: file not exist or cannot be accessed\n"
                  "Fine patch, fix changes...\n"
                  "Patched successfully\n\nPleases, read warning messages carefully\n");
    EXPECT_EQ(outcome.err, "");
}

TEST_F(KelpaWProgramTest, AFailureRollsBackAndEndsWithItsCode) {
    const auto before = SnapshotOf(target);
    // The item that can be applied stands before the one that fails. With the order reversed there
    // would be no earlier item to undo, and the comparison at the end would say little about the
    // rollback.
    const std::string body = DiffBody()
                                 .AddedFile("sub\\new.txt", "brand new")
                                 .ChangedFile("keep.txt", "something else", "x")
                                 .End()
                                 .Bytes();
    WriteWholeFile(temp.Path() / "u.zv", MakeDiff(body));
    const RunOutcome outcome = Run(Program(), {"-d", "../u.zv", "-t", "../target"});
    EXPECT_EQ(outcome.status, 9);
    // The notice of the undoing goes to the standard output, the reason for the failure to the
    // error output.
    EXPECT_EQ(outcome.out, "Target folder: " + (work / "../target").string() +
                               "\nChecking Diff File...\nWarning: can't apply patch, undo "
                               "changes...\n");
    EXPECT_EQ(outcome.err, "Can't apply patch\nFile " + (work / "../target/keep.txt").string() +
                               ": different CRC32\n");
    EXPECT_EQ(SnapshotOf(target), before);
}

// A data block that does not rebuild the content its item announces: the
// dry run refuses the diff as damaged, as the run does after its rollback.
TEST_F(KelpaWProgramTest, ADryRunRebuildsEveryFileAsTheRunWould) {
    const auto before = SnapshotOf(target);
    // The old checksum is right, so the item passes the check of the target. The block yields "not
    // that", 8 bytes just like the announced "new keep", so the length gives nothing away and only
    // the checksum of the rebuilt content shows the fault.
    WriteWholeFile(temp.Path() / "u.zv",
                   MakeDiff(DiffBody()
                                .AddedFile("sub\\new.txt", "brand new")
                                .ChangedFile("keep.txt", testsupport::CrcOf("old keep"),
                                             testsupport::CrcOf("new keep"),
                                             testsupport::LiteralBlock("not that", 8))
                                .End()
                                .Bytes()));
    // Both modes use the same folder one after the other, which works because each must leave it
    // as it was.
    for (const char* mode : {"--dry-run", "--console"}) {
        SCOPED_TRACE(mode);
        const RunOutcome outcome = Run(Program(), {mode, "-q", "../u.zv", "../target"});
        EXPECT_EQ(outcome.status, 7);
        EXPECT_EQ(outcome.err, "Broken Diff File\n");
        EXPECT_EQ(SnapshotOf(target), before);
    }
}

TEST_F(KelpaWProgramTest, FilesThatAreNoDiffsAreRefused) {
    const auto before = SnapshotOf(target);
    WriteWholeFile(temp.Path() / "text.zv", ToBytes("just some text, not a diff file"));
    // Each case pairs the diff's name with the exit status and the exact error text. A file that
    // cannot be opened and a file that is no diff have different codes, 1 and 5.
    const std::pair<const char*, std::pair<int, std::string>> cases[] = {
        {"../missing.zv",
         {1, "Can't open Diff file\n" + (work / "../missing.zv").string() +
                 ": No such file or directory\n"}},
        {"../text.zv", {5, "Unknown Diff File format\n"}},
    };
    for (const auto& [diff, expected] : cases) {
        const RunOutcome outcome = Run(Program(), {"-d", diff, "-t", "../target"});
        EXPECT_EQ(outcome.status, expected.first) << diff;
        EXPECT_EQ(outcome.err, expected.second) << diff;
        // The target is announced before the diff is opened, so this line appears even when the
        // diff is refused.
        EXPECT_EQ(outcome.out, "Target folder: " + (work / "../target").string() + "\n") << diff;
    }
    EXPECT_EQ(SnapshotOf(target), before);
}

// The message for a full disk stays "Unknown error"; the line after
// it says where and why, in the user's language.
TEST_F(KelpaWProgramTest, AFullDiskNamesTheFileAndTheSystemsReason) {
    const fs::path full = temp.Path() / "small";
    // Has to be a named object that lives to the end of the test: `full` is used until the last
    // comparison.
    const testsupport::SmallFileSystem small(full, 64);
    if (!small.Mounted())
        GTEST_SKIP() << "mounting a small file system needs the superuser";
    // Written after the mounting, so that the file lies in the small file system and not in the
    // folder beneath it.
    WriteWholeFile(full / "keep.txt", ToBytes("old keep"));
    const auto before = SnapshotOf(full);
    // The change of `keep.txt` comes first, so the run has something to undo when `big.bin`, with
    // 256 << 10 = 262144 bytes, no longer fits.
    WriteWholeFile(temp.Path() / "u.zv",
                   MakeDiff(DiffBody()
                                .ChangedFile("keep.txt", "old keep", "new keep")
                                .AddedFile("big.bin", std::string(256 << 10, 'x'))
                                .End()
                                .Bytes()));
    // The Russian text adds the system's own wording in brackets after the translated reason.
    const struct {
        const char* locale;
        std::string expected;
    } cases[] = {
        {"C", "Unknown error\n" + (full / "big.bin").string() + ": No space left on device\n"},
        {"ru_RU.UTF-8", "Неизвестная ошибка\n" + (full / "big.bin").string() +
                            ": Нет места для записи (No space left on device)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const RunOutcome outcome =
            Run(Program(), {"-d", "../u.zv", "-t", full.string(), "-q"}, {{"LC_ALL", c.locale}});
        EXPECT_EQ(outcome.status, 4);
        EXPECT_EQ(outcome.err, c.expected);
        // Also prepares the next round: the second language can meet the same failure only if the
        // first run gave back the space and the old content.
        EXPECT_EQ(SnapshotOf(full), before);
    }
}

TEST_F(KelpaWProgramTest, CommandLineProblemsShowTheUsage) {
    const RunOutcome bad = Run(Program(), {"--bogus"});
    // A wrong switch ends with 64 and shows the usage on the error output. Usage that was asked
    // for ends with 0 and goes to the standard output.
    EXPECT_EQ(bad.status, 64);
    EXPECT_TRUE(bad.err.starts_with("Unknown command line switch: --bogus\n\nUsage: KelpaW"))
        << bad.err;
    const RunOutcome help = Run(Program(), {"-h"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: KelpaW")) << help.out;
    // The help has to mention the exit code that a wrong command line gives.
    EXPECT_NE(help.out.find("64"), std::string::npos);
}

TEST_F(KelpaWProgramTest, TheProgramDoesNotHoldTheDataPattern) {
    const Bytes program = ReadWholeFile(Program());
    // An empty or cut-off read would make the search below succeed without having looked at the
    // program.
    ASSERT_GT(program.size(), 1000u);
    // A self-extracting diff is this program with data behind it. A copy of the pattern inside the
    // program would stand before the data, where a search from the start of the file would meet it
    // first.
    const std::string pattern = "ACP:DIFF\x04\x02";
    EXPECT_EQ(std::search(program.begin(), program.end(), pattern.begin(), pattern.end()),
              program.end());
}

TEST_F(KelpaWProgramTest, ASelfExtractingDiffAppliesItself) {
    const fs::path update = MakeSelfExtracting(DiffOptions().Title("Update to 2.0"));
    // There is no `ignored.zv` in `work`, so the run can succeed only if a self-extracting diff
    // pays no attention to `-d`.
    const RunOutcome outcome = Run(update, {"-t", "../target", "-d", "ignored.zv"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(
        outcome.out.starts_with("Update to 2.0\nTarget folder: " + (work / "../target").string() +
                                "\nChecking Diff File...\n"))
        << outcome.out;
    EXPECT_TRUE(outcome.out.ends_with("\nPatched successfully\n")) << outcome.out;
    EXPECT_EQ(outcome.err, "");
    ExpectPatched();
}

TEST_F(KelpaWProgramTest, ASelfExtractingDiffTakesItsOneOperandAsTheTarget) {
    const RunOutcome outcome = Run(MakeSelfExtracting({}), {"../target"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("Target folder: " + (work / "../target").string() + "\n"),
              std::string::npos)
        << outcome.out;
    ExpectPatched();
}

TEST_F(KelpaWProgramTest, ASelfExtractingDiffTakesItsTargetFromTheRegistry) {
    const std::string store = temp / "user.reg";
    // The stored folder ends with a slash, yet the path expected below has a single one before
    // `gone.txt`.
    WriteWholeFile(store, ToBytes("Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\App]\n"
                                  "\"Dir\"=\"" +
                                  target.string() + "/\"\n"));
    const fs::path update = MakeSelfExtracting(DiffOptions().Registry("HKCU\\App\\Dir"));
    // The command line and the registry name different folders. The value from the registry wins,
    // and `elsewhere` must not even be created.
    const RunOutcome outcome =
        Run(update, {"-t", "../elsewhere"}, {{"ZORVEL_REGISTRY_HKCU", store}});
    EXPECT_EQ(outcome.status, 0);
    // This diff has no title, so the output opens with the name and version of the program
    // instead.
    EXPECT_TRUE(outcome.out.starts_with("Kelpa for Windows - Version 4.2.0\n")) << outcome.out;
    EXPECT_NE(outcome.out.find("Current: " + target.string() + "/gone.txt\n"), std::string::npos)
        << outcome.out;
    ExpectPatched();
    EXPECT_FALSE(fs::exists(temp.Path() / "elsewhere"));
}

// A cautious user looks into a self-extracting diff before running it; the
// command line, not the registry value the diff names, gives the target.
TEST_F(KelpaWProgramTest, ASelfExtractingDiffGivenAsTheDiffIsReadWithoutRunningIt) {
    const std::string store = temp / "user.reg";
    // Here the registry names the wrong folder on purpose. If the value were followed, `elsewhere`
    // would appear and `target` would stay unpatched.
    WriteWholeFile(store, ToBytes("Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\App]\n"
                                  "\"Dir\"=\"" +
                                  temp / "elsewhere" + "\"\n"));
    const fs::path update =
        MakeSelfExtracting(DiffOptions().Title("Update to 2.0").Registry("HKCU\\App\\Dir"));
    const std::map<std::string, std::string> registry = {{"ZORVEL_REGISTRY_HKCU", store}};

    // The three steps run from harmless to final: list, check, apply. The check has to come before
    // the apply, because afterwards the old contents it compares with are gone.
    const RunOutcome listed = Run(Program(), {"-l", update.string()}, registry);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("3 item(s): 1 added, 1 changed, 1 deleted"), std::string::npos)
        << listed.out;
    const RunOutcome checked = Run(Program(), {"-n", update.string(), "../target"}, registry);
    EXPECT_EQ(checked.status, 0) << checked.err;
    const RunOutcome applied = Run(Program(), {update.string(), "../target"}, registry);
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_TRUE(applied.out.starts_with(
        "Update to 2.0\nTarget folder: " + (work / "../target").string() + "\n"))
        << applied.out;
    ExpectPatched();
    EXPECT_FALSE(fs::exists(temp / "elsewhere"));
}

TEST_F(KelpaWProgramTest, DamagedSelfExtractingDataEndsWithMinusOne) {
    const auto before = SnapshotOf(target);
    // The first case drops the last byte, so the length no longer fits. The second flips one bit
    // 20 bytes before the end and keeps the length, which leads to the other message.
    const std::pair<std::function<void(Bytes&)>, const char*> cases[] = {
        {[](Bytes& file) { file.pop_back(); },
         "Broken SFX file\nThe length of file is too short.\n"},
        {[](Bytes& file) { file[file.size() - 20] ^= 0x10; }, "Broken Self Extraction File\n"},
    };
    for (const auto& [damage, message] : cases) {
        const RunOutcome outcome = Run(MakeSelfExtracting({}, damage), {"-t", "../target"});
        // The program ends with -1, of which the system keeps the low eight bits: -1 & 0xFF is
        // 255.
        EXPECT_EQ(outcome.status, 255);
        EXPECT_EQ(outcome.err, message);
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_EQ(SnapshotOf(target), before);
}

// Names come from the diff: an escape sequence in one must reach the
// terminal as text.
TEST_F(KelpaWProgramTest, NamesWithControlCharactersArePrintedEscaped) {
    // Two real terminal sequences: the first clears the screen, the second sets the window title
    // and ends with the bell character, 0x07.
    const std::string clear = "c\x1b[2J.txt", title = "t\x1b]0;owned\x07.txt";
    // Only the first of the two files exists. Its deletion prints a "Current:" line, while the
    // missing second one prints a warning, so both kinds of message are tested. The wrong checksum
    // of `keep.txt` then makes the run fail and fills the error output as well.
    WriteWholeFile(target / clear, ToBytes("x"));
    WriteWholeFile(temp.Path() / "u.zv", MakeDiff(DiffBody()
                                                      .DeletedFile(clear, "x")
                                                      .DeletedFile(title, "y")
                                                      .ChangedFile("keep.txt", "wrong", "z")
                                                      .End()
                                                      .Bytes()));
    const RunOutcome outcome = Run(Program(), {"-d", "../u.zv", "-t", "../target"});
    EXPECT_EQ(outcome.status, 9);
    // Neither stream may hold a raw escape or bell byte, wherever the name is printed.
    for (const std::string& printed : {outcome.out, outcome.err})
        EXPECT_EQ(printed.find_first_of("\x1b\x07"), std::string::npos) << printed;
    // The one byte 0x1B appears as the four characters `\x1B`; the printable rest of the name
    // stays as it is.
    EXPECT_NE(outcome.out.find("Current: " + (work / "../target/c\\x1B[2J.txt").string()),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("t\\x1B]0;owned\\x07.txt"), std::string::npos) << outcome.out;
    EXPECT_TRUE(fs::exists(target / clear)) << "the failed run is rolled back";
}

} // namespace
