// The built KelpaW on a desktop hands over to the window program beside it,
// and only to that one; everything else stays in the terminal.

#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using testsupport::BuiltProgram;
using testsupport::ProgramRun;
using testsupport::RunProgram;
using testsupport::TempFolder;

// A copy of the built KelpaW in a folder of its own, started as from a
// desktop's terminal. A stand-in window program records how it was called.
class KelpaWHandOverTest : public ::testing::Test {
protected:
    // The program is copied so that each test alone decides what lies beside it in `bin`.
    // `elsewhere` is a separate folder that a run can find only through PATH.
    void SetUp() override {
        fs::create_directories(bin);
        fs::create_directories(elsewhere);
        fs::copy_file(BuiltProgram("KelpaW"), bin / "KelpaW");
    }

    // Writes a shell script that puts its own path and each argument, every one followed by `|`,
    // into `record` and exits with 7. Called with `-t x` it records `<path>|-t|x|`. The
    // permissions are set last, since a file made read-only first could not be opened for writing.
    void PutWindowProgram(const fs::path& folder, fs::perms permissions) const {
        const fs::path program = folder / "KelpaWDialog";
        std::ofstream(program) << "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > \"" << record.string()
                               << "\"\nexit 7\n";
        fs::permissions(program, permissions);
    }

    testsupport::RunOutcome Run(const std::vector<std::string>& arguments) const {
        ProgramRun run{bin / "KelpaW", arguments, temp.Path(), {}, {}, {}};
        // DISPLAY makes the run look like one from a desktop. `elsewhere` leads PATH, so a search
        // by name would meet a script put there before the system folders.
        run.environment = {{"DISPLAY", ":97"},
                           {"WAYLAND_DISPLAY", ""},
                           {"PATH", elsewhere.string() + ":/usr/bin:/bin"}};
        return RunProgram(run);
    }

    std::string Record() const {
        std::ostringstream text;
        text << std::ifstream(record).rdbuf();
        return text.str();
    }

    // Must stay the first member: the paths below are built from it, and members are initialised
    // in the order of their declaration.
    TempFolder temp;
    fs::path bin = temp.Path() / "bin";
    fs::path elsewhere = temp.Path() / "elsewhere";
    fs::path record = temp.Path() / "record";
};

TEST_F(KelpaWHandOverTest, TheWindowProgramGetsTheSameCommandLine) {
    PutWindowProgram(bin, fs::perms::owner_all);
    const auto outcome = Run({"-d", "my update.zv", "-t", "target"});
    // 7 is the exit code of the script, so the caller sees the result of the window program.
    EXPECT_EQ(outcome.status, 7);
    EXPECT_EQ(Record(), (bin / "KelpaWDialog").string() + "|-d|my update.zv|-t|target|");
}

TEST_F(KelpaWHandOverTest, WithoutAWindowProgramTheTerminalSaysSoAndWorks) {
    struct Setting {
        const char* name;
        std::function<void()> arrange;
    };
    const Setting settings[] = {
        {"missing", [] {}},
        {"not executable", [this] { PutWindowProgram(bin, fs::perms::owner_read); }},
        {"only on PATH", [this] { PutWindowProgram(elsewhere, fs::perms::owner_all); }},
    };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        setting.arrange();
        const auto outcome = Run({"-d", "absent.zv", "-t", "target"});
        // The message names the place in `bin` in all three settings, even when an executable
        // script lies on PATH.
        EXPECT_NE(outcome.err.find("KelpaW: the window program " + (bin / "KelpaWDialog").string() +
                                   " cannot be started ("),
                  std::string::npos)
            << outcome.err;
        EXPECT_NE(outcome.err.find("working in the terminal."), std::string::npos);
        // The terminal patcher then did the work: the diff file is missing.
        EXPECT_EQ(outcome.status, 1) << outcome.err;
        EXPECT_FALSE(fs::exists(record));
        // Removing a file that does not exist is no error, so both removals suit each setting. A
        // leftover script would carry over into the next one.
        fs::remove(bin / "KelpaWDialog");
        fs::remove(elsewhere / "KelpaWDialog");
    }
}

TEST_F(KelpaWHandOverTest, TerminalRequestsNeverReachTheWindowProgram) {
    PutWindowProgram(bin, fs::perms::owner_all);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--console", "-d", "absent.zv"},
          std::vector<std::string>{"--help"}}) {
        SCOPED_TRACE(arguments.front());
        const auto outcome = Run(arguments);
        // A hand-over would show twice: in the script's exit code 7 and in the record it leaves.
        EXPECT_NE(outcome.status, 7);
        EXPECT_FALSE(fs::exists(record));
        EXPECT_EQ(outcome.err.find("window program"), std::string::npos);
    }
}

} // namespace
