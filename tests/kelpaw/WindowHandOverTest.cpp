// When the terminal patcher hands over to its window.

#include "kelpaw/WindowHandOver.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// The displays are plain pointers so that a case can tell an unset variable, nullptr, from one set
// to an empty string. Neither counts as a display.
struct ChoiceCase {
    const char* name;
    const char* display;
    const char* waylandDisplay;
    std::vector<std::string> arguments; // after the program name
    bool opensWindow;
};

// GoogleTest finds this by argument type and shows the case's name in a failure instead of the raw
// bytes of the struct.
void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(WindowChoiceTest, OpensTheWindowOnlyWhereItCanAnswer) {
    const ChoiceCase& c = GetParam();
    std::vector<std::string> argv = c.arguments;
    // OpensWindow takes the whole command line, so the program name must come first or the first
    // option would be taken for it.
    argv.insert(argv.begin(), "KelpaW");
    EXPECT_EQ(OpensWindow(argv, c.display, c.waylandDisplay), c.opensWindow);
}

// The cases with a display and a false result each hold one thing that keeps the run in the
// terminal, so a failure points at that option. The last one has -d without its value.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowChoiceTest,
    ::testing::Values(ChoiceCase{"X11", ":0", nullptr, {"-d", "a.zv"}, true},
                      ChoiceCase{"Wayland", nullptr, "wayland-0", {"-t", "dir"}, true},
                      ChoiceCase{"NoDisplay", nullptr, nullptr, {"-d", "a.zv"}, false},
                      ChoiceCase{"EmptyDisplays", "", "", {}, false},
                      ChoiceCase{"ConsoleAsked", ":0", nullptr, {"-d", "a.zv", "--console"}, false},
                      ChoiceCase{"Help", ":0", nullptr, {"--help"}, false},
                      ChoiceCase{"Version", ":0", nullptr, {"--version"}, false},
                      ChoiceCase{"Quiet", ":0", nullptr, {"-q", "-d", "a.zv"}, false},
                      ChoiceCase{"List", ":0", nullptr, {"--list", "a.zv"}, false},
                      ChoiceCase{"DryRun", ":0", nullptr, {"-n", "a.zv", "dir"}, false},
                      ChoiceCase{"Json", ":0", nullptr, {"-l", "a.zv", "--json"}, false},
                      ChoiceCase{"Operands", ":0", nullptr, {"a.zv", "dir"}, true},
                      ChoiceCase{"UnreadableCommandLine", ":0", nullptr, {"-d"}, false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& choice) {
        // The name becomes part of the test's name, so it must be unique in the list and hold only
        // letters, digits and underscores.
        return std::string(choice.param.name);
    });

} // namespace
