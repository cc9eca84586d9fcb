/*
 * Checks how command lines are turned into a diff file, a target folder and switches, and which
 * ones are refused with which message. Most tests go through Parse; the self-extracting case adds
 * TakeOperandAsTarget, which has to follow it because it reinterprets the operands already
 * collected.
 */
#include "kelpaw/KelpaWCommandLine.h"

#include "tests/kelpaw/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

CKelpaWCommandLine Parse(std::vector<std::string> arguments) {
    // The parser expects the program name as the first argument, so the tests can list just the
    // real ones.
    arguments.insert(arguments.begin(), "KelpaW");
    CKelpaWCommandLine commandLine;
    commandLine.Parse(arguments);
    return commandLine;
}

TEST(KelpaWCommandLineTest, TakesEverySpelling) {
    const CKelpaWCommandLine shortForms = Parse({"-d", "a.zv", "-t", "dir", "-h", "--console"});
    EXPECT_EQ(shortForms.m_strDiffFile, "a.zv");
    EXPECT_EQ(shortForms.m_strTargetFolder, "dir");
    EXPECT_TRUE(shortForms.m_bHelp);
    EXPECT_TRUE(shortForms.m_bConsole);

    // "--targ" fills the same field as -t, yet a short form is not always taken: "--d" is refused
    // further down.
    const CKelpaWCommandLine longForms = Parse({"--diff", "b.zv", "--targ", "-x", "--help"});
    EXPECT_EQ(longForms.m_strDiffFile, "b.zv");
    EXPECT_EQ(longForms.m_strTargetFolder, "-x"); // a value may look like a switch
    EXPECT_TRUE(longForms.m_bHelp);
    EXPECT_FALSE(longForms.m_bConsole);

    const CKelpaWCommandLine none = Parse({});
    EXPECT_TRUE(none.m_strDiffFile.empty());
    EXPECT_TRUE(none.m_strTargetFolder.empty());
}

TEST(KelpaWCommandLineTest, OperandsNameTheDiffAndTheTarget) {
    struct Case {
        std::vector<std::string> arguments;
        std::string diff, target;
    };
    // Operands fill the diff first and then the target, wherever switches stand between them. With
    // -t given, the single operand is the diff. After "--" even "-t" is an operand.
    const Case cases[] = {
        {{"a.zv"}, "a.zv", ""},
        {{"a.zv", "dir"}, "a.zv", "dir"},
        {{"-q", "a.zv", "-n", "dir"}, "a.zv", "dir"},
        {{"-t", "dir", "a.zv"}, "a.zv", "dir"},
        {{"--", "-odd.zv", "-t"}, "-odd.zv", "-t"},
    };
    for (const Case& c : cases) {
        const CKelpaWCommandLine commandLine = Parse(c.arguments);
        EXPECT_EQ(commandLine.m_strDiffFile, c.diff) << c.arguments.front();
        EXPECT_EQ(commandLine.m_strTargetFolder, c.target) << c.arguments.front();
    }
}

// A self-extracting diff needs no diff operand: its one operand is the target.
TEST(KelpaWCommandLineTest, ASelfExtractingDiffTakesItsOperandAsTheTarget) {
    const kelpawtest::ScopedEnvironment all("LC_ALL", "C");
    CKelpaWCommandLine alone = Parse({"/opt/app"});
    // Parse alone would leave "/opt/app" as the diff; this call moves it to the target and empties
    // the diff field.
    alone.TakeOperandAsTarget();
    EXPECT_EQ(alone.m_strTargetFolder, "/opt/app");
    EXPECT_EQ(alone.m_strDiffFile, "");

    // Parse accepts this line as a target and a diff. The clash only arises when the operand is to
    // become the target as well.
    CKelpaWCommandLine twice = Parse({"-t", "/a", "/b"});
    try {
        twice.TakeOperandAsTarget();
        ADD_FAILURE() << "two targets accepted";
    } catch (const CKelpaWCommandLine::CException& error) {
        EXPECT_EQ(error.Message(), "Given both by a switch and as an argument: /b");
    }
    CKelpaWCommandLine two = Parse({"a", "b"});
    EXPECT_THROW(two.TakeOperandAsTarget(), CKelpaWCommandLine::CException);
}

TEST(KelpaWCommandLineTest, RefusesWhatItCannotTake) {
    // The expected messages are the English ones, so the locale is fixed for the whole test.
    const kelpawtest::ScopedEnvironment all("LC_ALL", "C");
    // Both spellings of a switch count as one, and the message quotes the later spelling. A clash
    // between switch and operand names the operand, even where the switch came second, as with
    // "dir" and "-t other". Two modes that exclude each other name the later one.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"-x"}, "Unknown command line switch: -x"},
        {{"--d"}, "Unknown command line switch: --d"},
        {{"-d"}, "Too few arguments for the switch -d"},
        {{"-t", "a", "--target", "b"}, "Duplicate command line switch: --target"},
        {{"-h", "-h"}, "Duplicate command line switch: -h"},
        {{"-d", ""}, "Invalid argument for the switch -d"},
        {{"a.zv", "dir", "more"}, "Too many arguments: more"},
        {{"-d", "a.zv", "b.zv"}, "Given both by a switch and as an argument: b.zv"},
        {{"a.zv", "dir", "-t", "other"}, "Given both by a switch and as an argument: dir"},
        {{"a.zv", ""}, "An empty argument names no file or folder"},
        {{"-l", "-n"}, "Command line switch incompatible with one of previous ones: -n"},
        {{"--dry-run", "--list"},
         "Command line switch incompatible with one of previous ones: --list"},
        {{"--json", "a.zv"}, "The switch --json needs -l or -n"},
    };
    for (const auto& [arguments, message] : cases) {
        try {
            // Parse has to throw here; if it returns, the next line records the failure and the
            // loop goes on with the other cases.
            Parse(arguments);
            ADD_FAILURE() << "accepted " << arguments.front();
        } catch (const CKelpaWCommandLine::CException& error) {
            EXPECT_EQ(error.Message(), message);
        }
    }
}

} // namespace
