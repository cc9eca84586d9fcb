/*
 * Checks the checker's command line parser, its path resolution and its console run without
 * starting a process. Parser cases compare the text of the exception, or its absence, with the
 * expected one. The console tests build a Check folder inside a temporary folder, hand that folder
 * to RunTovinConsole as the current one, and give it string streams for output, errors and input.
 * They then compare the returned status, the streams and default.crc on disk. The locale is set to
 * C before a message is compared, because the expected texts are English.
 */
#include "tovinw/TovinConsole.h"

#include "TovinTestSupport.h"
#include "platform/Console.h"
#include "shell/ConsoleFrontEnd.h"
#include "tovinw/ConsoleSink.h"
#include "tovinw/TovinCommandLine.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tovintest::CLocale;
using tovintest::ReadFile;
using tovintest::TempFolder;
using tovintest::WriteFile;
using Args = std::vector<std::string>;

struct ParseCase {
    Args args;         // after the program name
    std::string error; // empty: accepted
};

TEST(TovinCommandLine, RefusesWhatItCannotTake) {
    CLocale english("C");
    // Short and long spellings count as one switch, so -i a --image b is a duplicate. A value
    // switch at the end has too few arguments, while an empty value is invalid. Help lifts the
    // need for -c or -v.
    const ParseCase cases[] = {
        {{"-c", "-v"}, "Command line switch incompatible with one of previous ones: -v"},
        {{"--verify", "--create"},
         "Command line switch incompatible with one of previous ones: --create"},
        {{"-c", "--create"}, "Duplicate command line switch: --create"},
        {{"-v", "-i", "a", "--image", "b"}, "Duplicate command line switch: --image"},
        {{"-v", "-y", "--yes"}, "Duplicate command line switch: --yes"},
        {{"-c", "-f"}, "Too few arguments for command line switch: -f"},
        {{"-c", "--folder", ""}, "Invalid argument for command line switch: --folder"},
        {{"-c", "-x"}, "Unknown command line switch: -x"},
        {{"--cr"}, "Unknown command line switch: --cr"},
        {{"-C"}, "Unknown command line switch: -C"},
        {{"-c", "folder"}, "Unknown command line switch: folder"},
        {{}, "One of the switches -c and -v is needed."},
        {{"-f", "x", "-y"}, "One of the switches -c and -v is needed."},
        {{"-h"}, ""},
        {{"--help", "--create"}, ""},
    };
    for (const ParseCase& c : cases) {
        // The parser skips the first element, so the empty case becomes a list of one name and
        // ends in the missing-mode message.
        Args argv{"TovinW"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(argv));
        CTovinCommandLine commandLine;
        try {
            commandLine.Parse(argv);
            // Reached when Parse returns, so a row with a message fails here; a throw for an
            // accepted row fails in the handler, where its text is compared with an empty one.
            EXPECT_EQ(c.error, "");
        } catch (const CTovinCommandLine::CException& error) {
            EXPECT_EQ(error.Message(), c.error);
        }
    }
}

TEST(TovinCommandLine, FillsTheRecord) {
    CTovinCommandLine commandLine;
    commandLine.Parse(
        Args{"TovinW", "--verify", "--folder", "dir", "-i", "img", "-y", "--console"});
    EXPECT_TRUE(commandLine.m_bVerify);
    EXPECT_FALSE(commandLine.m_bCreate);
    EXPECT_EQ(commandLine.m_strFolder, "dir");
    EXPECT_EQ(commandLine.m_strImageFile, "img");
    EXPECT_TRUE(commandLine.m_bYes);
    EXPECT_TRUE(commandLine.m_bConsole);
    EXPECT_FALSE(commandLine.m_bHelp);
}

TEST(ConsolePaths, MadeAbsoluteWithoutTrailingSeparators) {
    struct Case {
        const char* path;
        const char* current;
        const char* expected;
    };
    // The joining works on text alone: ../x keeps its dots, and none of these folders has to
    // exist. The root keeps its separator although trailing ones go, and an empty path stays empty
    // instead of becoming the current folder.
    const Case cases[] = {
        {"Check", "/home/u", "/home/u/Check"},
        {"Check/", "/home/u", "/home/u/Check"},
        {"a/b//", "/", "/a/b"},
        {"/abs/dir///", "/home/u", "/abs/dir"},
        {"/", "/home/u", "/"},
        {"../x", "/home/u", "/home/u/../x"},
        {"", "/home/u", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MakeAbsolutePath(c.path, c.current), c.expected) << c.path;
}

// The console run with string streams in place of the standard ones.
class TovinConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        WriteFile(m_temp.Path() / "Check/sub/f.txt", "data");
        WriteFile(m_temp.Path() / "Check/g.txt", "more");
    }

    int Run(Args args, bool inputIsTerminal = false, bool errorIsTerminal = false) {
        args.insert(args.begin(), "TovinW");
        // Emptied before the run, so a test that runs twice sees the second run's output alone.
        // The input is left as it is, so a test sets m_in before calling.
        m_out = {};
        m_err = {};
        const ConsoleIo io{m_out, m_err, m_in, inputIsTerminal, errorIsTerminal};
        return RunTovinConsole(args, m_temp.Path().string(), io);
    }

    CLocale m_locale{"C"};
    TempFolder m_temp;
    CStringConsoleOut m_out;
    CStringConsoleOut m_err;
    CStringConsoleIn m_in;
};

TEST_F(TovinConsoleTest, DefaultsAreInTheCurrentFolder) {
    EXPECT_EQ(Run({"-c"}), 0);
    EXPECT_EQ(m_out.str(), "Creating an image of the specified folder...\n"
                           "Storing the image...\n"
                           "All right.\n");
    EXPECT_EQ(m_err.str(), "");
    EXPECT_TRUE(fs::is_regular_file(m_temp.Path() / "default.crc"));

    WriteFile(m_temp.Path() / "Check/sub/new.txt", "");
    EXPECT_EQ(Run({"-v"}), 1);
    EXPECT_EQ(m_out.str(), "Comparing folder with image...\n"
                           "Added file: sub/new.txt\n"
                           "1 change(s) found.\n");
}

TEST_F(TovinConsoleTest, HelpAndBadCommandLines) {
    EXPECT_EQ(Run({"-h"}), 0);
    EXPECT_TRUE(m_out.str().starts_with("Usage: TovinW (-c | -v)"));
    EXPECT_NE(m_out.str().find("Exit status:"), std::string::npos);
    EXPECT_EQ(m_err.str(), "");
    const std::string usage = m_out.str();

    EXPECT_EQ(Run({"-c", "-v"}), kExitBadCommandLine);
    EXPECT_EQ(m_out.str(), "");
    EXPECT_EQ(m_err.str(),
              "Command line switch incompatible with one of previous ones: -v\n\n" + usage);
    // The -c came first and was valid by itself, yet nothing is stored once the line is rejected.
    EXPECT_FALSE(fs::exists(m_temp.Path() / "default.crc"));
}

TEST_F(TovinConsoleTest, OverwriteQuestion) {
    struct Case {
        Args args;
        bool bTerminal;
        std::string input;
        std::string err;
        bool bOverwritten;
    };
    // Without a terminal the waiting y is not taken and the answer is no. On a terminal, end of
    // input also counts as no, and the whole word yes is accepted. With -y the question is not
    // printed.
    const Case cases[] = {
        {{"-c"},
         false,
         "y\n",
         "File already exist. Overwrite ti? [y/n] n (no terminal to answer; -y answers yes)\n",
         false},
        {{"-c"}, true, "n\n", "File already exist. Overwrite ti? [y/n] ", false},
        {{"-c"}, true, "", "File already exist. Overwrite ti? [y/n] ", false},
        {{"-c"}, true, "yes\n", "File already exist. Overwrite ti? [y/n] ", true},
        {{"-c", "-y"}, false, "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args) + " " + c.input);
        // Put back for each row, since a row that overwrites would leave a real image for the
        // next.
        WriteFile(m_temp.Path() / "default.crc", "old");
        m_in = CStringConsoleIn(c.input);
        EXPECT_EQ(Run(c.args, c.bTerminal), c.bOverwritten ? 0 : 2);
        EXPECT_EQ(m_err.str(), c.err);
        EXPECT_EQ(ReadFile(m_temp.Path() / "default.crc") != "old", c.bOverwritten);
    }
}

TEST_F(TovinConsoleTest, ScanPathsShownOnlyOnATerminal) {
    EXPECT_EQ(Run({"-c", "-y"}, false, false), 0);
    EXPECT_EQ(m_err.str(), "");

    EXPECT_EQ(Run({"-c", "-y"}, false, true), 0);
    const std::string err = m_err.str();
    // Paths come faster than a line is redrawn: the first one is shown.
    const std::string folder = (m_temp.Path() / "Check").string();
    // The folder goes through ShortenMiddle here too, because the temporary folder's path may be
    // longer than the line allows.
    EXPECT_NE(err.find("\r\x1b[K" + ShortenMiddle(folder, 79)), std::string::npos) << err;
    // The status line is erased before output and at the end.
    EXPECT_TRUE(err.ends_with("\r\x1b[K")) << err;
    EXPECT_EQ(m_out.str(), "Creating an image of the specified folder...\n"
                           "Storing the image...\n"
                           "All right.\n");
}

} // namespace
