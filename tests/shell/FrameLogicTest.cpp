#include "shell/DisplayChoice.h"
#include "shell/FileFilter.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

TEST(FileFilterTest, PairsNamesWithPatterns) {
    const auto filters = ParseFilterList("All Files\n*.*\nZorvel Files\n*.zv\n");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].name, "All Files");
    EXPECT_EQ(filters[0].pattern, "*.*");
    EXPECT_EQ(filters[1].name, "Zorvel Files");
    EXPECT_EQ(filters[1].pattern, "*.zv");
    // A list cut short keeps its whole pairs only.
    EXPECT_EQ(ParseFilterList("Images\n*.png;*.jpg\nDangling").size(), 1u);
    EXPECT_TRUE(ParseFilterList("").empty());
}

struct ModeCase {
    const char* name;
    const char* display;
    const char* wayland;
    std::vector<std::string> argv;
    bool dialog;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class ModeChoiceTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeChoiceTest, ChoosesTheDialogOnlyWithADisplayAndWithoutConsole) {
    const ModeCase& c = GetParam();
    EXPECT_EQ(WantsDialog(c.display, c.wayland, HasConsoleSwitch(c.argv)), c.dialog);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, ModeChoiceTest,
    ::testing::Values(ModeCase{"X11", ":0", nullptr, {"ZorvelW"}, true},
                      ModeCase{"Wayland", nullptr, "wayland-0", {"ZorvelW"}, true},
                      ModeCase{"NoDisplay", nullptr, nullptr, {"ZorvelW"}, false},
                      ModeCase{"EmptyVariables", "", "", {"ZorvelW"}, false},
                      ModeCase{
                          "ConsoleSwitch", ":0", nullptr, {"ZorvelW", "-a", "--console"}, false},
                      // The program's own name is no switch.
                      ModeCase{"ProgramNamedLikeTheSwitch", ":0", nullptr, {"--console"}, true}));

TEST(HelpFoldersTest, LooksBesideTheProgramThenInTheSharedDataFolder) {
    EXPECT_EQ(HelpFolders("/usr/local/bin/ZorvelW"),
              (std::vector<std::string>{"/usr/local/bin/help", "/usr/local/share/zorvel/help"}));
    EXPECT_EQ(HelpFolders("/ZorvelW"), (std::vector<std::string>{"/help", "/share/zorvel/help"}));
}

} // namespace
