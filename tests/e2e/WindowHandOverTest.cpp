// When the programs started on a desktop hand over to their window programs,
// and that the built programs hand over to the one beside them and only to
// that one; everything else stays in the terminal.

#include "kelpaw/KelpaWHandOver.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tovinw/TovinHandOver.h"
#include "zorvelw/ZorvelHandOver.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::BuiltProgram;
using testsupport::ProgramRun;
using testsupport::RunOutcome;
using testsupport::TempFolder;

// Checks the choice between window and terminal at two levels. A table of command lines, displays
// and output states goes straight to OpensWindow, with no program started. Under
// ZV_HAND_OVER_BUILT, copies of the built programs then run beside a shell script that stands for
// the window program and writes its arguments to a record file. That file and the exit status tell
// which side did the work: a record means that the script ran, its absence that the terminal kept
// the command. The last test repeats this for --help, with and without a reader for the output.
struct ChoiceCase {
    const char* name;
    // A function rather than an object, so the table holds only a pointer and the description is
    // fetched when the test runs.
    const WindowHandOver& (*program)();
    // Null stands for a variable that is not set, which the table keeps apart from one set to an
    // empty string.
    const char* display;
    const char* waylandDisplay;
    std::vector<std::string> arguments; // after the program name
    bool outputRead;                    // a terminal or a script reads the output
    bool opensWindow;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChoiceCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(WindowChoiceTest, OpensTheWindowOnlyWhereItCanAnswer) {
    const ChoiceCase& c = GetParam();
    std::vector<std::string> argv = c.arguments;
    const WindowHandOver& handOver = c.program();
    // OpensWindow gets a whole argv, so the program name goes in front of the arguments that the
    // table lists without it.
    argv.insert(argv.begin(), std::string(handOver.program));
    EXPECT_EQ(OpensWindow(argv, c.display, c.waylandDisplay, c.outputRead, handOver),
              c.opensWindow);
}

// These are pointers to the functions, not their results; the short names keep the table rows
// readable.
constexpr auto kelpaw = KelpaWWindowHandOver;
constexpr auto zorvel = ZorvelWindowHandOver;
constexpr auto tovin = TovinWindowHandOver;

// Neighbouring rows often differ in one condition, which shows the rule. For ZorvelW, --help opens
// the window only when the output is not read. The order of switches counts too: --json before the
// refused --bogus keeps the terminal, but after it the window opens. Behind -t, --json does not
// act as the switch it is when alone. KelpaW, unlike ZorvelW, keeps a command line it cannot read
// in the terminal.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowChoiceTest,
    ::testing::Values(
        ChoiceCase{"KelpaWX11", kelpaw, ":0", nullptr, {"-d", "a.zv"}, true, true},
        ChoiceCase{"KelpaWWayland", kelpaw, nullptr, "wayland-0", {"-t", "dir"}, true, true},
        ChoiceCase{"KelpaWNoDisplay", kelpaw, nullptr, nullptr, {"-d", "a.zv"}, true, false},
        ChoiceCase{"KelpaWEmptyDisplays", kelpaw, "", "", {}, false, false},
        ChoiceCase{
            "KelpaWConsole", kelpaw, ":0", nullptr, {"-d", "a.zv", "--console"}, true, false},
        ChoiceCase{"KelpaWHelp", kelpaw, ":0", nullptr, {"--help"}, false, false},
        ChoiceCase{"KelpaWVersion", kelpaw, ":0", nullptr, {"--version"}, false, false},
        ChoiceCase{"KelpaWQuiet", kelpaw, ":0", nullptr, {"-q", "-d", "a.zv"}, false, false},
        ChoiceCase{"KelpaWList", kelpaw, ":0", nullptr, {"--list", "a.zv"}, false, false},
        ChoiceCase{"KelpaWDryRun", kelpaw, ":0", nullptr, {"-n", "a.zv", "dir"}, false, false},
        ChoiceCase{"KelpaWJson", kelpaw, ":0", nullptr, {"-l", "a.zv", "--json"}, false, false},
        ChoiceCase{"KelpaWOperands", kelpaw, ":0", nullptr, {"a.zv", "dir"}, true, true},
        ChoiceCase{"KelpaWUnreadableCommandLine", kelpaw, ":0", nullptr, {"-d"}, false, false},
        // The diff maker's dialog takes every switch of its table, and shows
        // a refused command line in its own box.
        ChoiceCase{"ZorvelWDialogSwitches",
                   zorvel,
                   ":0",
                   nullptr,
                   {"-o", "a", "-n", "b", "-d", "c", "--plain", "-a", "-x"},
                   true,
                   true},
        ChoiceCase{"ZorvelWWayland", zorvel, nullptr, "wayland-0", {}, false, true},
        ChoiceCase{"ZorvelWNoDisplay", zorvel, nullptr, nullptr, {"-o", "a"}, false, false},
        ChoiceCase{"ZorvelWRefusedSwitch", zorvel, ":0", nullptr, {"--bogus"}, true, true},
        ChoiceCase{"ZorvelWHelpRead", zorvel, ":0", nullptr, {"-h"}, true, false},
        ChoiceCase{"ZorvelWHelpUnread", zorvel, ":0", nullptr, {"--help"}, false, true},
        ChoiceCase{"ZorvelWConsole", zorvel, ":0", nullptr, {"-o", "a", "--console"}, false, false},
        ChoiceCase{"ZorvelWYes", zorvel, ":0", nullptr, {"-y"}, false, false},
        ChoiceCase{"ZorvelWQuiet", zorvel, ":0", nullptr, {"--quiet"}, false, false},
        ChoiceCase{"ZorvelWJson", zorvel, ":0", nullptr, {"--json"}, false, false},
        ChoiceCase{"ZorvelWVersion", zorvel, ":0", nullptr, {"--version"}, false, false},
        ChoiceCase{
            "ZorvelWJsonBeforeRefused", zorvel, ":0", nullptr, {"--json", "--bogus"}, false, false},
        ChoiceCase{
            "ZorvelWRefusedBeforeJson", zorvel, ":0", nullptr, {"--bogus", "--json"}, false, true},
        ChoiceCase{"ZorvelWSwitchAsValue", zorvel, ":0", nullptr, {"-t", "--json"}, false, true},
        // The checker's window has no command line.
        ChoiceCase{"TovinWBare", tovin, ":0", nullptr, {}, true, true},
        ChoiceCase{"TovinWNoDisplay", tovin, nullptr, nullptr, {}, true, false},
        ChoiceCase{"TovinWVerify", tovin, ":0", nullptr, {"-v", "-f", "dir"}, false, false},
        ChoiceCase{"TovinWConsole", tovin, ":0", nullptr, {"--console"}, false, false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& choice) {
        // GoogleTest accepts only letters, digits and underscores here and needs each name to be
        // unique within the suite, so new rows must keep to that.
        return std::string(choice.param.name);
    });

#ifdef ZV_HAND_OVER_BUILT
// A copy of a built program in a folder of its own, started as from a
// desktop's terminal. A stand-in window program records how it was called.
struct BuiltCase {
    // Serves as the file name of the built program and its copy, as the stem of the window
    // program's name and as the test's name, so it must be valid for all of them.
    const char* program;
    std::vector<std::string> handedOver; // arguments that open the window
    std::vector<std::string> working;    // arguments the terminal then works on
    int workingStatus;                   // how the terminal ends that work
    // Each inner list needs at least one argument, because the test labels its trace with front().
    std::vector<std::vector<std::string>> terminalOnly;
};

void PrintTo(const BuiltCase& c, std::ostream* out) {
    *out << c.program;
}

class BuiltHandOverTest : public ::testing::TestWithParam<BuiltCase> {
protected:
    // The program is copied into an otherwise empty folder, so the tests alone decide whether a
    // window program lies beside it.
    void SetUp() override {
        fs::create_directories(bin);
        fs::create_directories(elsewhere);
        fs::copy_file(BuiltProgram(GetParam().program), bin / GetParam().program);
    }

    std::string WindowName() const { return GetParam().program + std::string("Dialog"); }

    // The shell's printf repeats its format for each argument, so "my update.zv" is recorded as
    // one field, "my update.zv|", and a split at the space would show. The script also records $0,
    // the path it was started by, and ends with 7 as its mark.
    void PutWindowProgram(const fs::path& folder, fs::perms permissions) const {
        const fs::path program = folder / WindowName();
        std::ofstream(program) << "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > \"" << record.string()
                               << "\"\nexit 7\n";
        // Permissions come after the writing, since a file with only owner_read could not be
        // opened for writing by an ordinary user.
        fs::permissions(program, permissions);
    }

    ProgramRun Run(const std::vector<std::string>& arguments) const {
        ProgramRun run{bin / GetParam().program, arguments, temp.Path(), {}, {}, {}};
        run.environment = {{"DISPLAY", ":97"},
                           {"WAYLAND_DISPLAY", ""},
                           {"PATH", elsewhere.string() + ":/usr/bin:/bin"}};
        return run;
    }

    // Returns an empty string when there is no record, so a window program that never ran shows up
    // as a mismatch in the comparison.
    std::string Record() const {
        std::ostringstream text;
        text << std::ifstream(record).rdbuf();
        return text.str();
    }

    TempFolder temp;
    fs::path bin = temp.Path() / "bin";
    fs::path elsewhere = temp.Path() / "elsewhere";
    fs::path record = temp.Path() / "record";
};

TEST_P(BuiltHandOverTest, TheWindowProgramGetsTheSameCommandLine) {
    PutWindowProgram(bin, fs::perms::owner_all);
    const RunOutcome outcome = testsupport::RunProgram(Run(GetParam().handedOver));
    // The program started must end with the window program's own status, so a calling script sees
    // 7 and not a plain success.
    EXPECT_EQ(outcome.status, 7) << outcome.err;
    // For KelpaW this becomes the path of KelpaWDialog in bin, then "|-d|my update.zv|-t|target|".
    // For TovinW, which has no arguments, only the path and one "|" remain.
    std::string expected = (bin / WindowName()).string() + "|";
    for (const std::string& argument : GetParam().handedOver)
        expected += argument + "|";
    EXPECT_EQ(Record(), expected);
}

TEST_P(BuiltHandOverTest, WithoutAWindowProgramTheTerminalSaysSoAndWorks) {
    struct Setting {
        const char* name;
        std::function<void()> arrange;
    };
    // Each setting leaves nothing startable beside the program. In the last one a working window
    // program is first on PATH and must still be ignored.
    const Setting settings[] = {
        {"missing", [] {}},
        {"not executable", [this] { PutWindowProgram(bin, fs::perms::owner_read); }},
        {"only on PATH", [this] { PutWindowProgram(elsewhere, fs::perms::owner_all); }},
    };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        setting.arrange();
        const RunOutcome outcome = testsupport::RunProgram(Run(GetParam().working));
        // The message has to name the path in bin even when a copy exists elsewhere. The reason
        // after the parenthesis is left open, as the settings fail in different ways.
        EXPECT_NE(outcome.err.find(GetParam().program + std::string(": the window program ") +
                                   (bin / WindowName()).string() + " cannot be started ("),
                  std::string::npos)
            << outcome.err;
        EXPECT_NE(outcome.err.find("working in the terminal."), std::string::npos);
        EXPECT_EQ(outcome.status, GetParam().workingStatus) << outcome.err;
        EXPECT_FALSE(fs::exists(record));
        // Both places are cleared for the next setting, whichever was used; fs::remove just
        // returns false for a file that is not there.
        fs::remove(bin / WindowName());
        fs::remove(elsewhere / WindowName());
    }
}

TEST_P(BuiltHandOverTest, TerminalRequestsNeverReachTheWindowProgram) {
    PutWindowProgram(bin, fs::perms::owner_all);
    for (const std::vector<std::string>& arguments : GetParam().terminalOnly) {
        SCOPED_TRACE(arguments.front());
        const RunOutcome outcome = testsupport::RunProgram(Run(arguments));
        EXPECT_NE(outcome.status, 7);
        EXPECT_FALSE(fs::exists(record));
        // The message about a window program that cannot be started must be absent as well: for
        // these requests none is even tried.
        EXPECT_EQ(outcome.err.find("window program"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, BuiltHandOverTest,
    ::testing::Values(
        BuiltCase{"KelpaW",
                  {"-d", "my update.zv", "-t", "target"},
                  {"-d", "absent.zv", "-t", "target"},
                  1,
                  {{"--console", "-d", "absent.zv"}, {"--help"}, {"--list", "absent.zv"}}},
        BuiltCase{"ZorvelW",
                  {"-o", "old version", "-n", "new", "-d", "update", "--plain", "-a"},
                  {"-o", "absent", "-n", "absent", "-d", "update", "--plain"},
                  4, // no old version folder
                  {{"--console", "-o", "absent"}, {"--json"}, {"-q"}, {"-y"}, {"--version"}}},
        BuiltCase{"TovinW",
                  {},
                  {},
                  64,
                  {{"-v", "-f", "absent", "-i", "absent.crc"}, {"--help"}, {"--console"}}}),
    [](const ::testing::TestParamInfo<BuiltCase>& c) { return std::string(c.param.program); });

// Reads until end of file, which a pipe reports only once every write end is closed, or until an
// error.
std::string ReadAll(int descriptor) {
    std::string text;
    char piece[4096];
    for (ssize_t got; (got = read(descriptor, piece, sizeof piece)) > 0;)
        text.append(piece, static_cast<size_t>(got));
    return text;
}

// The usage box stays for a diff maker started from a desktop, whose output
// nobody reads; a terminal or a script gets the text itself.
TEST(ZorvelWHelpOnADesktop, PrintedWhereTheOutputIsReadElseShownByTheWindow) {
    TempFolder temp;
    const fs::path bin = temp.Path() / "bin";
    const fs::path record = temp.Path() / "record";
    fs::create_directories(bin);
    fs::copy_file(BuiltProgram("ZorvelW"), bin / "ZorvelW");
    std::ofstream(bin / "ZorvelWDialog")
        << "#!/bin/sh\nprintf '%s|' \"$@\" > \"" << record.string() << "\"\n";
    fs::permissions(bin / "ZorvelWDialog", fs::perms::owner_all);
    // No output descriptor is set at first, and the program then counts its output as unread.
    ProgramRun run{bin / "ZorvelW", {"--help"}, temp.Path(), {{"DISPLAY", ":97"}}, {}, {}};

    const RunOutcome unread = testsupport::RunProgram(run);
    EXPECT_EQ(unread.out, "");
    std::ostringstream handedOver;
    handedOver << std::ifstream(record).rdbuf();
    EXPECT_EQ(handedOver.str(), "--help|");

    // Removed so that a record found after the second run could only come from that run.
    fs::remove(record);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // A pipe counts as output that is read. It is emptied only after the run has ended, so the
    // help text must fit into the pipe's buffer.
    run.outputDescriptor = pipeEnds[1];
    const RunOutcome read = testsupport::RunProgram(run);
    // Closed before reading, because ReadAll would otherwise wait forever for an end of file that
    // this process itself holds back.
    close(pipeEnds[1]);
    const std::string printed = ReadAll(pipeEnds[0]);
    close(pipeEnds[0]);
    EXPECT_EQ(read.status, 0);
    EXPECT_FALSE(fs::exists(record));
    // With a start position of 0, rfind can match only at the very beginning, so nothing may be
    // printed before this heading.
    EXPECT_EQ(printed.rfind("Command line switches:", 0), 0u) << printed;
}
#endif

} // namespace
