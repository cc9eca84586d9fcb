// The diff maker's and the checker's output files are all or nothing: a run
// that fails or is stopped leaves no output and an older file as it was.

#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::BuiltProgram;
using testsupport::ProgramRun;
using testsupport::RunOutcome;
using testsupport::StartedProgram;

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Entries(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        names.push_back(fs::relative(entry.path(), root).string());
    std::ranges::sort(names);
    return names;
}

// True once the program holds `file` open; false when it ended first.
bool WaitUntilReading(StartedProgram& program, const fs::path& file) {
    const fs::path descriptors = "/proc/" + std::to_string(program.Pid()) + "/fd";
    while (!program.HasEnded()) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(descriptors, error))
            if (fs::read_symlink(entry.path(), error) == file)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

struct OutputCase {
    const char* program;
    std::vector<std::string> arguments; // run in the work folder
    const char* output;                 // relative to the work folder
    int stoppedStatus;
};

const OutputCase kCases[] = {
    {"ZorvelW", {"--plain", "-y", "-o", "old", "-n", "new", "-d", "out.zv"}, "out.zv", 5},
    {"TovinW", {"-c", "-y", "-f", "new", "-i", "out.crc"}, "out.crc", 3},
};

class OutputReplacementTest : public testing::Test {
protected:
    void SetUp() override {
        Write(work / "old/a.txt", "old a");
        Write(work / "new/a.txt", "new a, somewhat longer");
        Write(work / "new/b.txt", "b");
    }

    ProgramRun Run(const OutputCase& c) const {
        ProgramRun run;
        run.program = BuiltProgram(c.program);
        run.arguments = c.arguments;
        run.folder = work;
        return run;
    }

    // Starts the program over an older output, sends `signals` while it
    // reads a large file of the new version, and checks that the older
    // output and the rest of the folder are as they were.
    RunOutcome StopWhileReading(const OutputCase& c, const std::vector<int>& signals) const {
        const fs::path large = work / "new/large.bin";
        std::ofstream(large).close();
        fs::resize_file(large, 1ull << 30); // sparse: long to read, nothing on disk
        Write(work / c.output, "older output");
        const std::vector<std::string> before = Entries(work);
        StartedProgram program(Run(c));
        EXPECT_TRUE(WaitUntilReading(program, large)) << c.program;
        for (const int each : signals) {
            program.Signal(each);
            // Apart, as they come: two pending ones would merge into one.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const RunOutcome outcome = program.Wait();
        EXPECT_EQ(Read(work / c.output), "older output") << c.program;
        EXPECT_EQ(Entries(work), before) << c.program << " signal " << signals.front();
        return outcome;
    }

    testsupport::TempFolder temp;
    fs::path work = temp.Path() / "work";
};

TEST_F(OutputReplacementTest, AFailedWriteLeavesTheOlderFileAsItWas) {
    for (const OutputCase& c : kCases) {
        Write(work / c.output, "older output");
        const std::vector<std::string> before = Entries(work);
        ProgramRun run = Run(c);
        run.fileSizeLimit = 16;
        const RunOutcome outcome = RunProgram(run);
        EXPECT_NE(outcome.status, 0) << c.program;
        EXPECT_EQ(Read(work / c.output), "older output") << c.program;
        EXPECT_EQ(Entries(work), before) << c.program;

        ASSERT_EQ(RunProgram(Run(c)).status, 0) << c.program;
        EXPECT_NE(Read(work / c.output), "older output") << c.program;
    }
}

// Ctrl+C, a closed terminal or `kill` while the folders are read. A closed
// terminal hangs up twice: once from the kernel, once from its shell.
TEST_F(OutputReplacementTest, AStoppedRunLeavesTheOlderFileAsItWas) {
    const std::vector<int> kStops[] = {{SIGINT}, {SIGHUP}, {SIGTERM}, {SIGHUP, SIGHUP}};
    for (const OutputCase& c : kCases) {
        for (const std::vector<int>& signals : kStops) {
            const RunOutcome outcome = StopWhileReading(c, signals);
            EXPECT_EQ(outcome.status, c.stoppedStatus) << c.program << " signal " << signals[0];
            EXPECT_NE(outcome.err.find("canceled by user"), std::string::npos) << outcome.err;
        }
    }
}

// A killed program cleans nothing up: the output it was writing must not
// have had a name yet.
TEST_F(OutputReplacementTest, AKilledRunLeavesNothingBehind) {
    for (const OutputCase& c : kCases)
        StopWhileReading(c, {SIGKILL});
}

} // namespace
