// The diff maker's console with string streams in place of the standard
// ones: what only a terminal shows (the question, the bars) and the exit
// statuses of its own conditions.

#include "zorvelw/ZorvelConsole.h"

#include "shell/ConsoleFrontEnd.h"
#include "tests/shell/LocaleGuard.h"
#include "tests/zorvelw/DiffTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace difftest;
using Args = std::vector<std::string>;

// The run as the program starts it, without a patcher to put in front.
int RunWithoutSfxModule(DiffRun* run) {
    // An empty module is enough, because the command lines here either ask for a plain diff or are
    // refused before a run.
    RunDiff(*run, SfxModule{});
    return 0;
}

// Runs the console on a fresh pair of version folders. A test sets m_in first when an answer
// matters, calls Run, then looks at the status, the two captured streams and the diff file.
class ZorvelConsoleTest : public testing::Test {
protected:
    // Both files differ between the versions, so a run has two changed files to report: a.txt
    // keeps its length, b.txt grows from 900 to 990 bytes.
    void SetUp() override {
        MakeTree(m_tmp.Path() / "old",
                 {{{"a.txt", "old text"}, {"b.txt", std::string(900, 'b')}}, {}});
        MakeTree(m_tmp.Path() / "new",
                 {{{"a.txt", "new text"}, {"b.txt", std::string(990, 'b')}}, {}});
    }

    int Run(Args args, bool inputIsTerminal = false, bool errorIsTerminal = false) {
        args.insert(args.begin(), "ZorvelW");
        // Both outputs start empty on every call, so one test can run several times. m_in is left
        // alone, since it holds the answer the caller prepared.
        m_out = {};
        m_err = {};
        const ConsoleIo io{m_out, m_err, m_in, inputIsTerminal, errorIsTerminal};
        // The temporary folder is passed as the current folder, which lets the tests use relative
        // names such as old and d.zv.
        return RunZorvelConsole(args, m_tmp.Path().string(), RunWithoutSfxModule, io);
    }

    std::string DiffText() const {
        const Bytes bytes = ReadAll(m_tmp.Path() / "d.zv");
        return std::string(bytes.begin(), bytes.end());
    }

    LocaleGuard m_locale{"C"};
    TempFolder m_tmp;
    CStringConsoleOut m_out;
    CStringConsoleOut m_err;
    CStringConsoleIn m_in;
    // -x has to stay last, because the statistics test removes it with pop_back. -c 1 leads to the
    // line about 1MB.
    const Args m_plain = {"--plain", "-o", "old", "-n", "new", "-d", "d.zv", "-c", "1", "-x"};
};

TEST_F(ZorvelConsoleTest, RefusalsEndWithTheirOwnStatus) {
    fs::create_directory(m_tmp.Path() / "folder.zv");
    struct Case {
        Args args;
        int status;
        std::string errStart;
    };
    // The first two fail on the command line itself. The third is well formed, but -y cannot make
    // a folder replaceable, so the status is the run's own code.
    const Case cases[] = {
        {{"-o", "old", "--bogus"},
         kExitBadCommandLine,
         "Unknown command line switch: --bogus\n\nCommand line switches:"},
        {{"--plain", "-o", "old", "-n", "new", "-c", "1025"},
         kExitBadCommandLine,
         "Please enter an integer between 0 and 1024.\n"},
        {{"--plain", "-o", "old", "-n", "new", "-d", "folder.zv", "-y"},
         diffCannotCreate,
         "Can't create Diff file.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errStart);
        EXPECT_EQ(Run(c.args), c.status);
        EXPECT_TRUE(m_err.str().starts_with(c.errStart)) << m_err.str();
        EXPECT_EQ(m_out.str(), "");
    }
    // The second case names no diff file, so a run started by mistake would have left the default
    // one here.
    EXPECT_FALSE(fs::exists(m_tmp.Path() / "default.zv"));
}

TEST_F(ZorvelConsoleTest, ExistingDiffIsReplacedOnlyWhenTheAnswerIsYes) {
    const std::string question = "File already exist. overwrite it?";
    struct Case {
        bool terminal;
        const char* input;
        bool yesSwitch;
        std::string err;
        bool replaced;
    };
    // Without a terminal the waiting y is not taken and the answer is no; end of input on a
    // terminal counts as no too. With -y the question is not even printed.
    const Case cases[] = {
        {false, "y\n", false, question + " [y/n] n (no terminal to answer; -y answers yes)\n",
         false},
        {true, "n\n", false, question + " [y/n] ", false},
        {true, "", false, question + " [y/n] ", false},
        {true, "yes\n", false, question + " [y/n] Critical size set to 1MB\n", true},
        {true, "\xD0\xB4\xD0\xB0\n", false, question + " [y/n] Critical size set to 1MB\n", true},
        {false, "", true, "Critical size set to 1MB\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + (c.terminal ? " on a terminal" : ""));
        // Known content before each case lets the last check tell an untouched file from a
        // replaced one without knowing the diff's bytes.
        WriteBytes(m_tmp.Path() / "d.zv", "keep me");
        m_in = CStringConsoleIn(c.input);
        Args args = m_plain;
        if (c.yesSwitch)
            args.push_back("-y");
        EXPECT_EQ(Run(args, c.terminal), c.replaced ? 0 : kExitNotOverwritten);
        EXPECT_EQ(m_err.str(), c.err);
        EXPECT_EQ(DiffText() != "keep me", c.replaced);
    }
}

TEST_F(ZorvelConsoleTest, BarsAreDrawnAndErasedOnlyOnATerminal) {
    Args args = m_plain;
    // The second run finds the d.zv that the first one wrote, and no answer is waiting in m_in.
    args.push_back("-y");
    ASSERT_EQ(Run(args, false, false), 0);
    EXPECT_EQ(m_err.str(), "Critical size set to 1MB\n");

    ASSERT_EQ(Run(args, false, true), 0);
    const std::string err = m_err.str();
    // A carriage return and the erase sequence clear the line before it is drawn, so one bar takes
    // the place of another.
    EXPECT_NE(err.find("\r\x1b[KScanning: "), std::string::npos) << err;
    // The last line drawn is erased.
    EXPECT_TRUE(err.ends_with("\r\x1b[K")) << err;
    EXPECT_EQ(m_out.str().find('\x1b'), std::string::npos);
}

TEST_F(ZorvelConsoleTest, StatisticsGoToTheOutputWithoutTheExitSwitch) {
    Args args = m_plain;
    // Drops -x, which would suppress the statistics. No diff exists yet, so no question comes up.
    args.pop_back();
    ASSERT_EQ(Run(args), 0);
    const std::string newFolder = (m_tmp.Path() / "new").string();
    EXPECT_TRUE(m_out.str().starts_with(newFolder + "/b.txt:\n    File:")) << m_out.str();
    EXPECT_NE(m_out.str().find(newFolder + "/a.txt:\n    File:"), std::string::npos);
    // Entries are formatted with CR LF, so the carriage returns have to be removed on the way to
    // the console.
    EXPECT_EQ(m_out.str().find('\r'), std::string::npos);
}

} // namespace
