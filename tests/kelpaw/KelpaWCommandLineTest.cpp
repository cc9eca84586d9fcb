#include "kelpaw/KelpaWCommandLine.h"

#include "tests/kelpaw/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

CKelpaWCommandLine Parse(std::vector<std::string> arguments) {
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

    const CKelpaWCommandLine longForms = Parse({"--diff", "b.zv", "--targ", "-x", "--help"});
    EXPECT_EQ(longForms.m_strDiffFile, "b.zv");
    EXPECT_EQ(longForms.m_strTargetFolder, "-x"); // a value may look like a switch
    EXPECT_TRUE(longForms.m_bHelp);
    EXPECT_FALSE(longForms.m_bConsole);

    const CKelpaWCommandLine none = Parse({});
    EXPECT_TRUE(none.m_strDiffFile.empty());
    EXPECT_TRUE(none.m_strTargetFolder.empty());
}

TEST(KelpaWCommandLineTest, RefusesWhatItCannotTake) {
    const kelpawtest::ScopedEnvironment all("LC_ALL", "C");
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"a.zv"}, "Unknown command line switch: a.zv"},
        {{"-x"}, "Unknown command line switch: -x"},
        {{"--d"}, "Unknown command line switch: --d"},
        {{"/d", "a.zv"}, "Unknown command line switch: /d"},
        {{"-d"}, "Too few arguments for the switch -d"},
        {{"-t", "a", "--target", "b"}, "Duplicate command line switch: --target"},
        {{"-h", "-h"}, "Duplicate command line switch: -h"},
        {{"-d", ""}, "Invalid argument for the switch -d"},
    };
    for (const auto& [arguments, message] : cases) {
        try {
            Parse(arguments);
            ADD_FAILURE() << "accepted " << arguments.front();
        } catch (const CKelpaWCommandLine::CException& error) {
            EXPECT_EQ(error.Message(), message);
        }
    }
}

} // namespace
