// Runs the built TovinW on folders made in a temporary folder.

#include "TovinTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;
using tovintest::ReadFile;
using tovintest::TempFolder;
using tovintest::WriteFile;

struct RunResult {
    // -1 when the command could not be run or did not exit normally.
    int status;
    std::string out;
    std::string err;
};

// Wraps the text for the shell. A single quote cannot be escaped inside single quotes, so it
// closes them, adds an escaped quote and opens them again: a'b becomes 'a'\''b'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class TovinEndToEndTest : public testing::Test {
protected:
    void SetUp() override {
        // The fatal assertions here stop the test body from running, so no test goes on with a
        // missing program.
        const char* bin = std::getenv("ZV_BIN_DIR");
        ASSERT_NE(bin, nullptr) << "ZV_BIN_DIR names the folder of the built programs";
        m_program = (fs::path(bin) / "TovinW").string();
        ASSERT_TRUE(fs::exists(m_program)) << m_program;
        WriteFile(m_temp.Path() / "Check/A/x", "1");
        // Left empty, so that the image also records a folder without files.
        fs::create_directories(m_temp.Path() / "Check/B");
        WriteFile(m_temp.Path() / "Check/m.txt", "hello");
    }

    // Runs in the temporary folder, with standard input not a terminal,
    // after the shell commands in `setup`.
    RunResult Run(const std::string& arguments, const std::string& setup = "") {
        // The setup text is pasted in front of the program's own command, so it has to end with a
        // separator, such as the semicolon after ulimit -f 1. LC_ALL applies to the program alone.
        // The two output files lie beside Check, not in it, so they do not show up as changes.
        const std::string command = "cd " + Quote(m_temp.Path().string()) + " && " + setup +
                                    "LC_ALL=C " + Quote(m_program) + " " + arguments +
                                    " </dev/null >" + Quote(m_temp / "stdout") + " 2>" +
                                    Quote(m_temp / "stderr");
        const int status = std::system(command.c_str());
        // An exit with 2 gives a wait status of 0x0200: the low seven bits are 0, and shifting by
        // eight leaves 2. If a signal ended the shell, those bits are not 0 and -1 stays.
        RunResult result{-1, ReadFile(m_temp.Path() / "stdout"),
                         ReadFile(m_temp.Path() / "stderr")};
        // A normal exit puts its status in the second byte of the wait status.
        if (status != -1 && (status & 0x7F) == 0)
            result.status = (status >> 8) & 0xFF;
        return result;
    }

    TempFolder m_temp;
    std::string m_program;
};

TEST_F(TovinEndToEndTest, CreateChangeAndVerify) {
    RunResult created = Run("-c");
    EXPECT_EQ(created.status, 0);
    EXPECT_EQ(created.out, "Creating an image of the specified folder...\n"
                           "Storing the image...\n"
                           "All right.\n");
    EXPECT_EQ(created.err, "");
    EXPECT_TRUE(fs::is_regular_file(m_temp.Path() / "default.crc"));

    RunResult unchanged = Run("--verify");
    EXPECT_EQ(unchanged.status, 0);
    EXPECT_EQ(unchanged.out, "Comparing folder with image...\nNo changes found.\n");
    EXPECT_EQ(unchanged.err, "");

    WriteFile(m_temp.Path() / "Check/A/x", "22");
    // The empty folder has to go before a file can take its name. The report counts this as two
    // changes, a deleted folder and an added file, which with A/x makes three; the size line is
    // not counted.
    fs::remove(m_temp.Path() / "Check/B");
    WriteFile(m_temp.Path() / "Check/B", "now a file");
    RunResult changed = Run("-v");
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(changed.out, "Comparing folder with image...\n"
                           "File changed: A/x\n"
                           "\tSize: Old = 1, New = 2\n"
                           "Deleted folder: B\n"
                           "Added file: B\n"
                           "3 change(s) found.\n");
    EXPECT_EQ(changed.err, "");
}

TEST_F(TovinEndToEndTest, PathsAreTakenRelativeToTheCurrentFolder) {
    EXPECT_EQ(Run("-c -f Check/ -i other.crc").status, 0);
    const std::string image = ReadFile(m_temp.Path() / "other.crc");
    // The root record holds the full path, in the image's separators.
    std::string root = (m_temp.Path() / "Check").string();
    std::replace(root.begin(), root.end(), '/', '\\');
    // The literal is split because \x takes as many hexadecimal digits as follow: written
    // together, \x01A would be the single character 0x1A.
    EXPECT_NE(image.find(root + "\x40\x01" + "A"), std::string::npos);
    // The absolute path must match what Check/ was stored as, so neither the trailing separator
    // nor the relative form may reach the image.
    EXPECT_EQ(Run("-v --folder " + Quote(m_temp / "Check") + " --image other.crc").status, 0);
}

TEST_F(TovinEndToEndTest, FailuresGoToStandardErrorWithStatusTwo) {
    fs::create_directory(m_temp.Path() / "folder.crc");
    struct Case {
        std::string arguments;
        std::string out;
        std::string err;
    };
    // The expected output shows how far the run got: a bad image path stops it before the first
    // message, a missing folder after it.
    const Case cases[] = {
        {"-c -i folder.crc", "", "Can't create CRC file.\n"},
        {"-v -i missing.crc", "",
         "Can't open CRC file.\n" + (m_temp / "missing.crc") + ": No such file or directory\n"},
        {"-c -f missing", "Creating an image of the specified folder...\n",
         "Specified folder does not exist or cannot be accessed.\n" + (m_temp / "missing") +
             ": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const RunResult result = Run(c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

TEST_F(TovinEndToEndTest, WriteFailureIsReported) {
    // An image of several KiB, written under a file size limit of one block
    // (with the signal for exceeding it ignored, a write fails instead).
    for (int n = 0; n < 100; ++n)
        WriteFile(m_temp.Path() / "Check" / ("file-with-a-long-name-" + std::to_string(n)), "");
    // Both the ignored signal and the limit are inherited by the program, which is started from
    // the same shell.
    const RunResult result = Run("-c", "trap '' XFSZ; ulimit -f 1; ");
    EXPECT_EQ(result.status, 2);
    // The storing message without the closing "All right." places the failure in the writing,
    // after the scan.
    EXPECT_EQ(result.out, "Creating an image of the specified folder...\n"
                          "Storing the image...\n");
    // The image is written under a temporary name; the message names the image.
    EXPECT_EQ(result.err,
              "Error writing to CRC file.\n" + (m_temp / "default.crc") + ": File too large\n");
}

TEST_F(TovinEndToEndTest, ExistingImageIsKeptWithoutATerminalUnlessYes) {
    WriteFile(m_temp.Path() / "default.crc", "old");
    const RunResult kept = Run("-c");
    EXPECT_EQ(kept.status, 2);
    // Empty because the question is settled before the scan starts.
    EXPECT_EQ(kept.out, "");
    EXPECT_EQ(
        kept.err,
        "File already exist. Overwrite ti? [y/n] n (no terminal to answer; -y answers yes)\n");
    EXPECT_EQ(ReadFile(m_temp.Path() / "default.crc"), "old");

    const RunResult replaced = Run("-c -y");
    EXPECT_EQ(replaced.status, 0);
    EXPECT_EQ(replaced.err, "");
    EXPECT_TRUE(ReadFile(m_temp.Path() / "default.crc").starts_with("ACP:CRC"));
}

TEST_F(TovinEndToEndTest, BadCommandLineShowsMessageAndUsage) {
    const RunResult result = Run("-c --bogus");
    EXPECT_EQ(result.status, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("Unknown command line switch: --bogus\n\nUsage: TovinW"))
        << result.err;
    EXPECT_FALSE(fs::exists(m_temp.Path() / "default.crc"));
}

// Names come from the folder and the image: an escape sequence in one must
// reach the terminal as text.
TEST_F(TovinEndToEndTest, NamesWithControlCharactersArePrintedEscaped) {
    ASSERT_EQ(Run("-c").status, 0);
    // Here ESC [2J would clear a terminal and, below, ESC ]0; up to BEL would set its title. Each
    // control byte must come out as \x and two hexadecimal digits, 0x1B as \x1B, with the rest of
    // the name unchanged.
    WriteFile(m_temp.Path() / "Check/a\x1b[2J", "new");
    WriteFile(m_temp.Path() / "Check/m.txt", "changed");
    fs::rename(m_temp.Path() / "Check/A", m_temp.Path() / "Check/\x1b]0;owned\x07");
    const RunResult verified = Run("-v");
    EXPECT_EQ(verified.status, 1);
    EXPECT_EQ(verified.out.find_first_of("\x1b\x07"), std::string::npos) << verified.out;
    EXPECT_NE(verified.out.find("a\\x1B[2J"), std::string::npos) << verified.out;
    EXPECT_NE(verified.out.find("\\x1B]0;owned\\x07"), std::string::npos) << verified.out;
}

} // namespace
