// The quiet switch and the JSON output of the built ZorvelW and TovinW, run
// as a script runs them: what each stream gets and the exit status.

#include "tests/support/DiffBody.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testsupport::BuiltProgram;
using testsupport::ProgramRun;
using testsupport::RunOutcome;
using testsupport::RunProgram;
using testsupport::TempFolder;

// Builds two small folder trees in a temporary folder, runs the built programs on them and
// compares exit status, output and error text. The fixture writes the trees before each test, and
// MakeDiff and the tests start programs through Run. Tests that verify first record the new tree
// in new.crc and only then edit it, because the differences they expect are those made after the
// image. JSON is compared as exact text, except where a value varies from run to run.
void Write(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the content is on disk before a
    // program starts. Existing files are truncated: "edited" leaves 6 bytes of the former 16.
    std::ofstream(path, std::ios::binary) << content;
}

class QuietAndJsonTest : public ::testing::Test {
protected:
    void SetUp() override {
        Write(old / "keep.txt", "old keep");
        Write(old / "gone.txt", "to delete");
        Write(next / "keep.txt", "new keep content");
        Write(next / "sub" / "new.txt", "brand new");
    }

    // Programs start in the temporary folder, so relative names such as "new.crc", "new" and
    // "missing" are looked up there.
    RunOutcome Run(const std::string& program, std::vector<std::string> arguments) {
        return RunProgram({BuiltProgram(program), std::move(arguments), temp.Path(), {}, {}, {}});
    }

    // The further switches go after the fixed ones. The diff is named "update" without an
    // extension, while the tests expect it as update.zv.
    RunOutcome MakeDiff(std::vector<std::string> more) {
        std::vector<std::string> arguments = {"-o", old.string(), "-n",      next.string(),
                                              "-d", "update",     "--plain", "-y"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return Run("ZorvelW", arguments);
    }

    // Declared first because the initializers of the paths below call temp.Path().
    TempFolder temp;
    fs::path old = temp.Path() / "old";
    fs::path next = temp.Path() / "new";
    fs::path diff = temp.Path() / "update.zv";
};

TEST_F(QuietAndJsonTest, QuietProgramsPrintNothingButTheirFailures) {
    const RunOutcome made = MakeDiff({"-q"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out + made.err, "");
    ASSERT_TRUE(fs::exists(diff));

    // The image lies beside the checked folder, not in it, so it cannot show up as an added file
    // itself.
    EXPECT_EQ(Run("TovinW", {"-c", "-q", "-f", next.string(), "-i", "new.crc"}).out, "");
    Write(next / "keep.txt", "edited");
    const RunOutcome verified = Run("TovinW", {"-v", "-q", "-f", next.string(), "-i", "new.crc"});
    EXPECT_EQ(verified.status, 1) << "the status tells that something changed";
    EXPECT_EQ(verified.out + verified.err, "");

    const RunOutcome failed = Run(
        "ZorvelW", {"-q", "-o", "missing", "-n", next.string(), "-d", "other", "--plain", "-y"});
    EXPECT_NE(failed.status, 0);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err, "") << "a failure is shown also when quiet";
}

TEST_F(QuietAndJsonTest, TheDiffStatisticsAsJson) {
    const RunOutcome made = MakeDiff({"--json"});
    ASSERT_EQ(made.status, 0) << made.err;
    // The head stops before the milliseconds, which differ between runs. The only additions are
    // the folder sub and sub/new.txt, so a count of 2 includes the folder; keep.txt is the change
    // and gone.txt the deletion.
    const std::string head =
        "{\"format\":\"zorvel-diff-statistics\",\"version\":1,\"file\":\"" + diff.string() +
        "\",\"kind\":\"plain\",\"size\":" + std::to_string(fs::file_size(diff)) +
        ",\"added\":2,\"changed\":1,\"deleted\":1,\"milliseconds\":";
    EXPECT_TRUE(made.out.starts_with(head)) << made.out;
    EXPECT_NE(made.out.find("{\"path\":\"" + (next / "keep.txt").string() + "\",\"size\":16,"),
              std::string::npos)
        << made.out;
    EXPECT_TRUE(made.out.ends_with("]}\n")) << made.out;
    // The first line break must also be the last character.
    EXPECT_EQ(made.out.find('\n'), made.out.size() - 1) << "one object on one line";
    EXPECT_EQ(made.err.find("{"), std::string::npos) << "messages stay on the error stream";
}

TEST_F(QuietAndJsonTest, TheVerifyReportAsJsonWithANameThatIsNotUtf8) {
    ASSERT_EQ(Run("TovinW", {"-c", "-f", next.string(), "-i", "new.crc"}).status, 0);
    Write(next / "keep.txt", "edited");
    // The byte 0xFF cannot occur in UTF-8, so the report is expected to hold U+FFFD, the bytes EF
    // BF BD, in its place.
    Write(next / "bad\xff.txt", "x");
    const RunOutcome verified =
        Run("TovinW", {"-v", "--json", "-f", next.string(), "-i", "new.crc"});
    EXPECT_EQ(verified.status, 1);
    // The image was given as a relative name but is reported with its full path. The unchanged
    // sub/new.txt is not listed, which leaves 2 changes.
    EXPECT_EQ(verified.out,
              "{\"format\":\"zorvel-verify\",\"version\":1,\"folder\":\"" + next.string() +
                  "\",\"image\":\"" + (temp.Path() / "new.crc").string() +
                  "\",\"changes\":2,\"differences\":["
                  "{\"change\":\"added\",\"kind\":\"file\",\"path\":\"bad\xEF\xBF\xBD.txt\"},"
                  "{\"change\":\"changed\",\"kind\":\"file\",\"path\":\"keep.txt\",\"oldSize\":16,"
                  "\"newSize\":6,\"oldCrc\":" +
                  std::to_string(testsupport::CrcOf("new keep content")) +
                  ",\"newCrc\":" + std::to_string(testsupport::CrcOf("edited")) + "}]}\n")
        << verified.err;
}

TEST_F(QuietAndJsonTest, AFailedRunPrintsNoJson) {
    // SetUp has made "new", so each command fails over the one input that is absent: the old
    // folder or the image.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"ZorvelW", {"--json", "-o", "missing", "-n", "new", "-d", "x", "--plain", "-y"}},
        {"TovinW", {"-v", "--json", "-f", "new", "-i", "missing.crc"}},
    };
    for (const auto& [program, arguments] : cases) {
        const RunOutcome outcome = Run(program, arguments);
        EXPECT_NE(outcome.status, 0) << program;
        EXPECT_EQ(outcome.out, "") << program;
        EXPECT_NE(outcome.err, "") << program;
    }
}

} // namespace
