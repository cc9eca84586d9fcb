/*
 * Checks three pieces of shell logic: splitting a filter list into names and patterns, telling
 * from two environment values whether a display is named, and listing the help folders for a
 * program path. The display cases form a parameterized suite, so a failure points at one row by
 * itself.
 */
#include "shell/DisplayChoice.h"
#include "shell/FileFilter.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

TEST(FileFilterTest, PairsNamesWithPatterns) {
    const auto filters = ParseFilterList("All Files\n*.*\nZorvel Files\n*.zv\n");
    // The size is asserted, not just expected, so that the test stops here: indexing past a
    // shorter list would be undefined.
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
    bool named;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ModeCase. A failure then shows the row's name and not its raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class ModeChoiceTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeChoiceTest, ADisplayIsNamedByANonEmptyVariable) {
    const ModeCase& c = GetParam();
    EXPECT_EQ(DisplayNamed(c.display, c.wayland), c.named);
}

INSTANTIATE_TEST_SUITE_P(Environments, ModeChoiceTest,
                         ::testing::Values(ModeCase{"X11", ":0", nullptr, true},
                                           ModeCase{"Wayland", nullptr, "wayland-0", true},
                                           ModeCase{"NoDisplay", nullptr, nullptr, false},
                                           ModeCase{"EmptyVariables", "", "", false},
                                           ModeCase{"EmptyX11NamedWayland", "", "wayland-0",
                                                    true}));

TEST(HelpFoldersTest, LooksBesideTheProgramThenInTheSharedDataFolder) {
    EXPECT_EQ(HelpFolders("/usr/local/bin/ZorvelW"),
              (std::vector<std::string>{"/usr/local/bin/help", "/usr/local/share/zorvel/help"}));
    // A program directly in the root has no folder above it, so both results start at the root and
    // must not begin with a double slash.
    EXPECT_EQ(HelpFolders("/ZorvelW"), (std::vector<std::string>{"/help", "/share/zorvel/help"}));
}

} // namespace
