// The diff maker program run as a user runs it, on folders in the temporary
// directory. ZV_BIN_DIR names the folder of the built programs.

#include "platform/Process.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/zorvelw/DiffTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace difftest;

// Without ZV_BIN_DIR the result is an empty path, so BinDir() / "ZorvelW" becomes a bare relative
// name and the check in SetUp decides whether the tests run or are skipped.
fs::path BinDir() {
    const char* dir = std::getenv("ZV_BIN_DIR");
    return dir != nullptr ? fs::path(dir) : fs::path();
}

// Puts text between single quotes, where the shell expands nothing. A single quote cannot stand
// inside them, so it closes the string, adds an escaped quote and opens a new one: it's becomes
// 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadText(const fs::path& path) {
    const Bytes bytes = ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

// The status stays -1 when the shell itself could not do its work. No test expects that value, so
// such a run fails its status check instead of passing for an exit status of the program.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `program` in `folder` with standard input from /dev/null (no
// terminal anywhere) and the locale `locale`.
Outcome RunProgram(const fs::path& program, const std::vector<std::string>& args,
                   const fs::path& folder, const fs::path& scratch, const char* locale = "C") {
    // The shell changes folder first, so the program, the capture files and the status file are
    // looked up from `folder`. `program` and `scratch` therefore have to be absolute paths. The
    // locale is put in unquoted and must be a plain word such as ru_RU.UTF-8.
    std::string command =
        "cd " + Quote(folder.string()) + " && LC_ALL=" + locale + " " + Quote(program.string());
    for (const std::string& arg : args)
        command += " " + Quote(arg);
    // The captures go to a folder beside the working one, so they do not turn up among the files
    // that the tests compare or expect to be absent.
    const fs::path out = scratch / "stdout", err = scratch / "stderr", rc = scratch / "status";
    // The echo after the semicolon runs whether or not the program succeeded and saves its exit
    // status. The command as a whole thus ends with the status of echo: a program that exits with
    // 65 leaves "65" in the file while std::system returns 0.
    command += " <" + Quote("/dev/null") + " >" + Quote(out.string()) + " 2>" +
               Quote(err.string()) + "; echo $? >" + Quote(rc.string());
    Outcome outcome;
    // Nonzero here means that the shell did not start or could not write the status file, not that
    // the program failed.
    if (std::system(command.c_str()) != 0)
        return outcome;
    outcome.status = std::stoi(ReadText(rc));
    outcome.out = ReadText(out);
    outcome.err = ReadText(err);
    return outcome;
}

// Compared as the start of the usage only, so switches further down the help can change without
// touching the tests.
const std::string kUsageStart = "Command line switches:\n -h\tthis help\n";

// Gives every test its own old and new version folders and runs the built program with Work() as
// the current folder, which is why the tests can pass relative names such as "old" and expect
// default.zv there.
class ZorvelWTest : public testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so a build without the program
    // reports skipped tests, not failures.
    void SetUp() override {
        if (!fs::exists(BinDir() / "ZorvelW"))
            GTEST_SKIP() << "ZorvelW is not built (ZV_BIN_DIR=" << BinDir() << ")";
        fs::create_directories(Work());
        fs::create_directories(Scratch());
        // The two trees cover the cases a diff has to tell apart: same.txt is equal in both,
        // text.txt differs throughout, gone.txt exists only in the old version and added.txt only
        // in the new one. sub/deep.bin keeps its 5000 bytes and gains four at the end, and
        // sub/empty is a folder without files.
        MakeTree(Work() / "old", {{{"same.txt", "kept as it is"},
                                   {"text.txt", Lines(400, "old")},
                                   {"gone.txt", "deleted"},
                                   {"sub/deep.bin", std::string(5000, '\7')}},
                                  {}});
        MakeTree(Work() / "new", {{{"same.txt", "kept as it is"},
                                   {"text.txt", Lines(400, "new")},
                                   {"added.txt", Lines(50, "fresh")},
                                   {"sub/deep.bin", std::string(5000, '\7') + "tail"}},
                                  {"sub/empty"}});
    }

    // The line numbers repeat after ten lines, so the text compresses well: Lines(400, "old") is
    // 400 lines of 11 bytes, 4400 bytes in all.
    static std::string Lines(int count, const std::string& word) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += word + " line " + std::to_string(i % 10) + "\n";
        return text;
    }

    fs::path Work() const { return m_tmp.Path() / "work"; }
    fs::path Scratch() const { return m_tmp.Path() / "scratch"; }

    Outcome Run(const std::vector<std::string>& args, const char* locale = "C") {
        return RunProgram(BinDir() / "ZorvelW", args, Work(), Scratch(), locale);
    }

    // The diff rebuilds the new version from the old one.
    void ExpectValidDiff(const fs::path& diffFile, size_t prefix = 0) {
        // `prefix` is the number of bytes in front of the diff data: 0 for a plain diff, the size
        // of the patcher for a self-extracting one. A failed ASSERT leaves only this helper, and
        // the calling test goes on.
        DecodedDiff diff;
        ASSERT_NO_THROW(diff = DecodeDiff(ReadAll(diffFile), prefix));
        Folder rebuilt;
        ASSERT_NO_THROW(rebuilt = ApplyDiff(TakeSnapshot(Work() / "old"), diff));
        // FolderDifference describes what differs as text, so an empty string means equal folders
        // and a failure prints the description.
        EXPECT_EQ(FolderDifference(rebuilt, TakeSnapshot(Work() / "new")), "");
    }

    // The line that ends a run: the file, its kind and size, the numbers of
    // items the diff holds, the time taken.
    void ExpectSummary(const std::string& line, const fs::path& diffFile, const std::string& kind,
                       size_t prefix = 0) {
        // regex_match has to cover the whole string, final line break included, and a dot does not
        // match a line break. Output with a second line therefore fails. A matching line is
        // "/w/d.zv written (plain, 900 B): 1 added, 2 changed, 1 deleted in 0.1 s".
        static const std::regex summary(
            R"((.*) written \((.*), (.*)\): (\d+) added, (\d+) changed, (\d+) deleted in )"
            R"(\d+\.\d s\n)");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, summary)) << line;
        EXPECT_EQ(m[1], diffFile.string());
        EXPECT_EQ(m[2], kind);
        const uintmax_t size = fs::file_size(diffFile);
        // Below 1024 bytes the size must be exact, so 900 bytes read "900 B". From 1024 on only
        // the unit is checked, which leaves the rounding open.
        EXPECT_TRUE(size < 1024 ? m[3] == std::to_string(size) + " B" : m[3].str().ends_with("KiB"))
            << m[3];
        int counts[3] = {};
        // Kinds up to 2 count as deleted, 3 and 4 as added, higher ones as changed. The indexes
        // follow the order in the summary line, not the order of the kinds. Looping over the
        // member `items` keeps the whole temporary diff alive until the loop ends.
        for (const BodyItem& item : DecodeDiff(ReadAll(diffFile), prefix).items)
            ++counts[item.kind <= 2 ? 2 : item.kind <= 4 ? 0 : 1];
        EXPECT_EQ(std::stoi(m[4]), counts[0]) << "added";
        EXPECT_EQ(std::stoi(m[5]), counts[1]) << "changed";
        EXPECT_EQ(std::stoi(m[6]), counts[2]) << "deleted";
    }

    TempFolder m_tmp;
};

// The help switch wins over a command line that names both versions: the usage goes to standard
// output, the status is 0 and no diff is written.
TEST_F(ZorvelWTest, HelpPrintsTheUsageAndStartsNothing) {
    const Outcome outcome = Run({"-a", "-h", "--plain", "-o", "old", "-n", "new"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.out.starts_with(kUsageStart)) << outcome.out;
    EXPECT_NE(outcome.out.find("64"), std::string::npos) << "the usage names the exit status";
    EXPECT_FALSE(fs::exists(Work() / "default.zv"));
}

// Errors in the switches end with 64 and write to standard error alone, so a script that reads
// standard output gets nothing.
TEST_F(ZorvelWTest, BadCommandLineShowsItsMessageBlankLineAndUsage) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The cases are an unknown switch behind a known one, a switch whose value is absent, two
    // switches that exclude each other, where the later one is named, and a value that is refused.
    const std::vector<Case> cases = {
        {{"-a", "--bogus"}, "Unknown command line switch: --bogus"},
        {{"-o"}, "Too few arguments for command line switch: -o"},
        {{"--plain", "--sfx"}, "Command line switch incompatible with one of previous ones: --sfx"},
        {{"-c", "0"}, "Invalid argument for command line switch: -c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.status, 64);
        EXPECT_TRUE(outcome.err.starts_with(c.message + "\n\n" + kUsageStart)) << outcome.err;
        EXPECT_TRUE(outcome.out.empty());
    }
}

// Unlike the errors above, this one prints its message without the usage. The comparison is exact,
// so any further line on standard error fails the test.
TEST_F(ZorvelWTest, CriticalSizeOutsideTheFieldsRangeIsRefused) {
    for (const char* size : {"1025", "-3"}) {
        const Outcome outcome = Run({"--plain", "-o", "old", "-n", "new", "-c", size});
        EXPECT_EQ(outcome.status, 64) << size;
        EXPECT_EQ(outcome.err, "Please enter an integer between 0 and 1024.\n");
        EXPECT_FALSE(fs::exists(Work() / "default.zv"));
    }
}

// Each entry of the statistics: path, sizes, difference and share.
struct StatLine {
    std::string path;
    long fileSize, diffSize, difference, percent;
};

// Turns the statistics into records and fails the test if anything stands between, before or after
// the entries. An entry with "File: 100, Diff: 40 (-60byte(s), 40%)" gives 100, 40, -60 and 40; a
// plus sign before the difference is dropped.
std::vector<StatLine> ParseStatistics(const std::string& out) {
    static const std::regex entry(
        R"(([^\n]*):\n    File: *(-?\d+), Diff: *(-?\d+) \(\+?(-?\d+)byte\(s\), (-?\d+)%\)\n)");
    std::vector<StatLine> lines;
    size_t consumed = 0;
    // The iterator searches and would silently step over text that does not match. Comparing each
    // match's position with the end of the previous one finds such gaps.
    for (std::sregex_iterator it(out.begin(), out.end(), entry), end; it != end; ++it) {
        const std::smatch& m = *it;
        EXPECT_EQ(static_cast<size_t>(m.position()), consumed) << "stray output";
        consumed = static_cast<size_t>(m.position() + m.length());
        lines.push_back({m[1], std::stol(m[2]), std::stol(m[3]), std::stol(m[4]), std::stol(m[5])});
    }
    // Catches text behind the last entry, which the loop cannot see. Empty output passes and gives
    // an empty list, so callers have to check which entries they got.
    EXPECT_EQ(consumed, out.size()) << "stray output";
    return lines;
}

TEST_F(ZorvelWTest, PlainDiffWithStatisticsSortedByEliminatedSize) {
    // Expected to fail, as "out" is not there yet. The message also shows that a plain diff gets
    // the ending .zv in place of the .exe asked for, and that the path is printed in full.
    const Outcome outcome =
        Run({"--plain", "-o", "old/", "-n", "new//", "-d", "out/patch.exe", "-c", "1"});
    // Made only after the first run has ended, so the same command can succeed the second time.
    fs::create_directories(Work() / "out");
    ASSERT_EQ(outcome.status, 1) << "the folder of the diff file does not exist yet";
    EXPECT_EQ(outcome.err, "Critical size set to 1MB\nCan't create Diff file.\n" +
                               (Work() / "out/patch.zv").string() +
                               ": No such file or directory\n");

    const Outcome second =
        Run({"--plain", "-o", "old/", "-n", "new//", "-d", "out/patch.exe", "-c", "1"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err, "Critical size set to 1MB\n");
    const fs::path diffFile = Work() / "out" / "patch.zv";
    ExpectValidDiff(diffFile);

    // The output ends with a line break, so the search starts one character before it and finds
    // the break that ends the line above. In "a\nbc\n" it starts at 3, finds 1 and the last line
    // begins at 2. If there is no earlier break, npos + 1 wraps to 0 and the whole output is the
    // summary.
    const size_t summaryStart = second.out.rfind('\n', second.out.size() - 2) + 1;
    ExpectSummary(second.out.substr(summaryStart), diffFile, "plain");
    const std::vector<StatLine> stats = ParseStatistics(second.out.substr(0, summaryStart));
    std::vector<std::string> paths;
    // One slash, although the command line says "new//": the program must tidy the folder name
    // before it prints paths.
    const std::string newRoot = (Work() / "new").string() + "/";
    for (const StatLine& line : stats) {
        paths.push_back(line.path);
        EXPECT_EQ(line.fileSize, static_cast<long>(fs::file_size(line.path))) << line.path;
        EXPECT_EQ(line.difference, line.diffSize - line.fileSize) << line.path;
    }
    // same.txt is unchanged and gone.txt is deleted, so neither has an entry. This list is in
    // alphabetical order, which the program's output need not be, hence the sorted copy for the
    // comparison.
    std::vector<std::string> expected = {newRoot + "added.txt", newRoot + "sub/deep.bin",
                                         newRoot + "text.txt"};
    std::vector<std::string> sortedPaths = paths;
    std::ranges::sort(sortedPaths);
    EXPECT_EQ(sortedPaths, expected);
    // The bytes saved, file size less diff size, must not grow from one entry to the next: an
    // entry that saves 3000 comes before one that saves 40. Equal savings may stand in either
    // order.
    for (size_t i = 1; i < stats.size(); ++i)
        EXPECT_GE(stats[i - 1].fileSize - stats[i - 1].diffSize,
                  stats[i].fileSize - stats[i].diffSize);
}

TEST_F(ZorvelWTest, DefaultsAreTheCurrentFolderAndExitSwitchSkipsTheStatistics) {
    // Without -o and -n the program takes "Old" and "New" from the current folder. File names are
    // case-sensitive here, so the trees need those exact names for the run.
    fs::rename(Work() / "old", Work() / "Old");
    fs::rename(Work() / "new", Work() / "New");
    // "--pl" is accepted as a short form of --plain, which the kind in the summary confirms.
    const Outcome outcome = Run({"--pl", "-a", "-x"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // ExpectValidDiff reads the lower-case folders, so they get their names back before it is
    // called.
    fs::rename(Work() / "Old", Work() / "old");
    fs::rename(Work() / "New", Work() / "new");
    ExpectValidDiff(Work() / "default.zv");
    // The whole standard output is passed, not its last line, so any statistics printed in spite
    // of -x would break the match.
    ExpectSummary(outcome.out, Work() / "default.zv", "plain");
}

TEST_F(ZorvelWTest, ExistingDiffIsOverwrittenOnlyWithYes) {
    const fs::path diffFile = Work() / "d.zv";
    WriteBytes(diffFile, "keep me");
    const std::vector<std::string> args = {"--plain", "-o", "old", "-n", "new", "-d", "d.zv"};
    // Standard input is /dev/null, so nobody can answer the question. The run then has to count as
    // refused, with status 65 and the file's old contents kept.
    const Outcome refused = Run(args);
    EXPECT_EQ(refused.status, 65);
    EXPECT_NE(refused.err.find("File already exist. overwrite it?"), std::string::npos);
    EXPECT_EQ(ReadText(diffFile), "keep me");

    std::vector<std::string> withYes = args;
    withYes.push_back("--yes");
    EXPECT_EQ(Run(withYes).status, 0);
    ExpectValidDiff(diffFile);
}

// The switch -y allows a file to be overwritten but does not help against a folder. The message
// comes without a reason line, and nothing is written into the folder.
TEST_F(ZorvelWTest, DiffPathThatIsAFolderIsRefused) {
    fs::create_directories(Work() / "folder.zv");
    const Outcome outcome = Run({"--plain", "-o", "old", "-n", "new", "-d", "folder.zv", "-y"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "Can't create Diff file.\n");
    EXPECT_TRUE(fs::is_empty(Work() / "folder.zv"));
}

TEST_F(ZorvelWTest, FailuresPrintTheirMessageAndExitWithTheirCode) {
    // A backslash is an ordinary character in a Linux file name, but the diff maker refuses it.
    // This file makes the last case fail with 2; the other three fail earlier, on a folder that
    // does not exist.
    WriteBytes(Work() / "new" / "name\\with backslash", "x");
    struct Case {
        std::vector<std::string> args;
        const char* locale;
        int status;
        std::string message;
        std::string reason; // the line after the message, if any
    };
    // The reason line starts with the full path although the command line gives a relative one.
    const std::string missing = (Work() / "missing").string() + ": ";
    const std::vector<Case> cases = {
        {{"-o", "missing", "-n", "new"},
         "C",
         4,
         "Folder with old version files does not exist or cannot be accessed.",
         missing + "No such file or directory\n"},
        {{"-o", "old", "-n", "missing"},
         "C",
         3,
         "Folder with new version files does not exist or cannot be accessed.",
         missing + "No such file or directory\n"},
        {{"-o", "missing", "-n", "new"},
         "ru_RU.UTF-8",
         4,
         "Папка с файлами старой версии не существует или недоступна",
         missing + "Нет такого файла или папки (No such file or directory)\n"},
        {{"-o", "old", "-n", "new"}, "C", 2, "Error writing Diff file.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--plain", "-d", "f.zv", "-y"});
        const Outcome outcome = Run(args, c.locale);
        EXPECT_EQ(outcome.status, c.status);
        // The leading line break requires the message to start a line of its own, behind at least
        // one earlier line. With an empty reason the text after the message is not checked.
        EXPECT_NE(outcome.err.find("\n" + c.message + "\n" + c.reason), std::string::npos)
            << outcome.err;
        EXPECT_TRUE(outcome.out.empty());
        // After a failure, nothing that could be taken for a complete diff may be found under the
        // requested name.
        EXPECT_THROW(DecodeDiff(ReadAll(Work() / "f.zv")), std::runtime_error);
    }
    const Outcome outcome = Run({"-o", "old", "-n", "new", "--plain", "-d", "f.zv", "-y"});
    EXPECT_NE(outcome.err.find("name\\with backslash"), std::string::npos)
        << "the failure names the path: " << outcome.err;
}

// A version that cannot be read completely stops the run with the entry's
// path and the system's reason: a diff made from what could be read would
// delete the rest on every target. The superuser reads everything, so then
// the program runs as "nobody", who cannot read what is shut to others.
TEST_F(ZorvelWTest, UnreadableEntriesStopTheRunWithTheirReason) {
    // Stays empty when the program can run directly. Otherwise it holds the setpriv options
    // followed by the path of the program, and the program's own arguments are appended behind it.
    std::vector<std::string> prefix;
    if (platform::CanChangeOwners()) {
        if (!fs::exists("/usr/bin/setpriv"))
            GTEST_SKIP() << "as the superuser, this needs setpriv to run as another user";
        prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", (BinDir() / "ZorvelW")};
    }
    // The other user must be able to pass through the temporary folder and create the diff in the
    // working one, or the run would fail for a reason the test does not mean. The capture files
    // need no such rights, because the shell opens them before setpriv changes the user.
    fs::permissions(m_tmp.Path(), fs::perms(0755));
    fs::permissions(Work(), fs::perms(0777));
    const struct {
        const char* name;
        const char* locked;
        int status;
        const char* message;
        const char* locale;
        const char* reason;
    } cases[] = {
        {"Subfolder", "new/sub", 2, "Error writing Diff file.", "C", "Permission denied"},
        {"File", "old/text.txt", 2, "Error writing Diff file.", "C", "Permission denied"},
        {"NewVersion", "new", 3,
         "Folder with new version files does not exist or cannot be accessed.", "C",
         "Permission denied"},
        {"OldVersionInRussian", "old", 4,
         "Папка с файлами старой версии не существует или недоступна", "ru_RU.UTF-8",
         "Доступ запрещён (Permission denied)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path locked = Work() / c.locked;
        const fs::perms perms = fs::status(locked).permissions();
        fs::permissions(locked, fs::perms::none);
        std::vector<std::string> args = prefix;
        args.insert(args.end(), {"-o", "old", "-n", "new", "--plain", "-d", "f.zv", "-y"});
        const Outcome outcome =
            prefix.empty() ? Run(args, c.locale)
                           : RunProgram("/usr/bin/setpriv", args, Work(), Scratch(), c.locale);
        // Restored before the checks, so that the next case starts from readable trees whatever
        // the outcome of this one.
        fs::permissions(locked, perms);
        EXPECT_EQ(outcome.status, c.status);
        // The path must follow the message directly and be that of the locked entry itself, which
        // for the subfolder case is new/sub and not the version folder above it.
        const std::string expected =
            std::string(c.message) + "\n" + locked.string() + ": " + c.reason + "\n";
        EXPECT_NE(outcome.err.find(expected), std::string::npos) << outcome.err;
        EXPECT_FALSE(fs::exists(Work() / "f.zv"));
    }
}

// Names that begin with a full stop never go into a diff; those of the new
// version, which therefore do not ship, are named (folders once, not what
// they hold), those of the old one are not.
TEST_F(ZorvelWTest, EntriesLeftOutForTheirNamesAreNamed) {
    WriteBytes(Work() / "new" / ".env", "secret");
    WriteBytes(Work() / "new" / "sub" / ".svn" / "entries", "x");
    WriteBytes(Work() / "old" / ".cache", "old");
    const Outcome outcome = Run({"-o", "old", "-n", "new", "--plain", "-d", "f.zv", "-y", "-q"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::string notice = "Left out, its name begins with a full stop: ";
    std::vector<std::string> named;
    // Only lines with the notice are collected, so other messages on standard error do not matter,
    // but a notice for .cache or for the file inside .svn would make the list too long.
    std::istringstream lines(outcome.err);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(notice))
            named.push_back(line.substr(notice.size()));
    std::ranges::sort(named);
    EXPECT_EQ(named, (std::vector<std::string>{(Work() / "new" / ".env").string(),
                                               (Work() / "new" / "sub" / ".svn").string()}));
}

// A diff that does not fit names the diff file (not the temporary it is
// written under) and the system's reason, and leaves nothing behind.
TEST_F(ZorvelWTest, AFullDiskNamesTheDiffFileAndTheSystemsReason) {
    const fs::path full = Work() / "small";
    // Stays in scope to the end of the test, so the last check still looks at the small file
    // system, and it is destroyed before the fixture's temporary folder.
    const testsupport::SmallFileSystem small(full, 16);
    if (!small.Mounted())
        GTEST_SKIP() << "mounting a small file system needs the superuser";
    // Random bytes do not compress, so 64 << 10, or 65536, of them keep the diff large. The fixed
    // seed gives the same bytes in each run.
    std::mt19937 random(7);
    const Bytes noise = RandomBytes(random, 64 << 10);
    WriteBytes(Work() / "new" / "noise.bin", std::string(noise.begin(), noise.end()));
    const Outcome outcome = Run({"-o", "old", "-n", "new", "--plain", "-d", "small/f.zv", "-y"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("Error writing Diff file.\n" + (full / "f.zv").string() +
                               ": No space left on device\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_TRUE(fs::is_empty(full));
}

// A copy of the program in a folder of its own, with or without the
// self-extracting module (KelpaW.sfx, the static patcher) beside it.
class ZorvelWSfxTest : public ZorvelWTest {
protected:
    fs::path Copy() const { return m_tmp.Path() / "bin"; }

    Outcome RunCopy(const std::vector<std::string>& args) {
        fs::create_directories(Copy());
        // Tests call this more than once, and without overwrite_existing the second copy would
        // throw. The patcher beside the program is left alone, so a test can put one there between
        // two runs.
        fs::copy_file(BinDir() / "ZorvelW", Copy() / "ZorvelW",
                      fs::copy_options::overwrite_existing);
        return RunProgram(Copy() / "ZorvelW", args, Work(), Scratch());
    }
};

TEST_F(ZorvelWSfxTest, MissingOrForeignPatcherLeavesTheDiffFileUnchanged) {
    WriteBytes(Work() / "update.exe", "previous update");
    // Neither --plain nor --sfx is given: the self-extracting kind is the default, and "update"
    // becomes update.exe.
    const std::vector<std::string> args = {"-o", "old", "-n", "new", "-d", "update", "-y"};

    Outcome outcome = RunCopy(args);
    EXPECT_EQ(outcome.status, 6);
    EXPECT_NE(outcome.err.find("Can't open the file KelpaW.exe to create SFX module.\n"
                               "File must be located in the programs folder.\n"),
              std::string::npos)
        << outcome.err;
    // Even with -y the earlier file survives, so the patcher has to be found and checked before
    // the target is replaced. The second run below asks the same of a patcher that is there but
    // does not fit.
    EXPECT_EQ(ReadText(Work() / "update.exe"), "previous update");

    WriteBytes(Copy() / "KelpaW.sfx", "a patcher from another build");
    outcome = RunCopy(args);
    EXPECT_EQ(outcome.status, 7);
    EXPECT_NE(outcome.err.find("Invalid SFX module file KelpaW.exe\n"), std::string::npos)
        << outcome.err;
    EXPECT_EQ(ReadText(Work() / "update.exe"), "previous update");
}

TEST_F(ZorvelWSfxTest, SelfExtractingDiffStartsWithTheShippedPatcher) {
    const fs::path patcher = BinDir() / "KelpaW.sfx";
    if (!fs::exists(patcher))
        GTEST_SKIP() << "this build has no patcher";
    fs::create_directories(Copy());
    fs::copy_file(patcher, Copy() / "KelpaW.sfx");
    const Outcome outcome =
        RunCopy({"-o", "old", "-n", "new", "-d", "update.zv", "-r",
                 "HKCU\\Software\\Product\\Folder", "-t", "Product Update", "-x"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const Bytes module = ReadAll(patcher);
    const Bytes file = ReadAll(Work() / "update.exe");
    // The comparison below reads module.size() bytes from the file, so the file has to be longer
    // first.
    ASSERT_GT(file.size(), module.size());
    EXPECT_TRUE(std::equal(module.begin(), module.end(), file.begin()));
    // The patcher finds its data at the first "ACP:DIFF", 4, 2 of the file.
    const uint8_t start[] = {'A', 'C', 'P', ':', 'D', 'I', 'F', 'F', 4, 2};
    // The first match must lie right behind the module. If the patcher contained these ten bytes
    // itself, the search would stop inside it and the test would fail.
    EXPECT_EQ(std::search(file.begin(), file.end(), std::begin(start), std::end(start)),
              file.begin() + static_cast<ptrdiff_t>(module.size()));
    DecodedDiff diff;
    ASSERT_NO_THROW(diff = DecodeDiff(file, module.size()));
    EXPECT_EQ(diff.title, "Product Update");
    EXPECT_EQ(diff.regPath, "HKCU\\Software\\Product\\Folder");
    EXPECT_EQ(FolderDifference(ApplyDiff(TakeSnapshot(Work() / "old"), diff),
                               TakeSnapshot(Work() / "new")),
              "");
}

// What the patcher makes of a folder: contents and kinds (its own tests check
// times and attributes).
Folder ContentsOf(const fs::path& root) {
    Folder folder = TakeSnapshot(root);
    for (auto& [path, entry] : folder)
        entry.attributes = 0, entry.time = 0;
    return folder;
}

// Takes the diff through both real programs: the diff maker writes it, the patcher applies it to a
// copy of the old version, and the result must hold what the new version holds. No decoder from
// the test support is involved.
TEST_F(ZorvelWSfxTest, PatcherAppliesWhatTheDiffMakerWrites) {
    const fs::path patcher = BinDir() / "KelpaW.sfx";
    if (!fs::exists(patcher))
        GTEST_SKIP() << "this build has no patcher";
    fs::create_directories(Copy());
    fs::copy_file(patcher, Copy() / "KelpaW.sfx");
    struct Case {
        const char* kind;
        std::string diffSwitch;
        std::string diffFile;
        bool selfExtracting;
    };
    const Case cases[] = {
        {"plain", "--plain", "update.zv", false},
        {"self-extracting", "--sfx", "update.exe", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_EQ(RunCopy({c.diffSwitch, "-o", "old", "-n", "new", "-d", c.diffFile, "-x"}).status,
                  0);
        const fs::path target = Work() / (std::string("target-") + c.kind);
        fs::copy(Work() / "old", target, fs::copy_options::recursive);
        // A plain diff needs the separate patcher, while a self-extracting one is its own program.
        // Both get the same switches, so the self-extracting file is also named as its own diff
        // file.
        const fs::path program = c.selfExtracting ? Work() / c.diffFile : Copy() / "KelpaW.sfx";
        // A self-extracting diff is started as it was written.
        const fs::perms mode = fs::status(program).permissions();
        // The file must be executable by its owner without a chmod, and must not be writable by
        // other users.
        EXPECT_NE(mode & fs::perms::owner_exec, fs::perms::none);
        EXPECT_EQ(mode & fs::perms::others_write, fs::perms::none);
        const Outcome applied =
            RunProgram(program, {"-d", c.diffFile, "-t", target.string()}, Work(), Scratch());
        EXPECT_EQ(applied.status, 0) << applied.err;
        EXPECT_EQ(FolderDifference(ContentsOf(target), ContentsOf(Work() / "new")), "");
    }
}

// Names come from the version folders: an escape sequence in one must reach
// the terminal as text.
TEST_F(ZorvelWTest, NamesWithControlCharactersArePrintedEscaped) {
    // Adds a file to the existing new version. Its name holds the escape character followed by
    // [2J, which would clear a terminal. The run has no -x, so the statistics print the name.
    MakeTree(Work() / "new", {{{"e\x1b[2J.txt", Lines(50, "hostile")}}, {}});
    const Outcome outcome = Run({"--plain", "-o", "old", "-n", "new", "-d", "d.zv"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out.find('\x1b'), std::string::npos) << outcome.out;
    // The escape character has to appear as the four characters \x1B, with the rest of the name
    // unchanged.
    EXPECT_NE(outcome.out.find("e\\x1B[2J.txt"), std::string::npos) << outcome.out;
}

} // namespace
