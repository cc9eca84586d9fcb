// The built KelpaW program interrupted by signals while it works, as a
// closed terminal, a pipe into `head`, `kill` or Ctrl+C would do it.

#include "common/Crc32.h"
#include "format/DiffFormat.h"
#include "tests/kelpaw/DiffBuilder.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TreeSnapshot.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <unistd.h>

namespace {

using namespace kelpawtest;
using testfiles::ReadWholeFile;
using testfiles::WriteWholeFile;
using testsupport::BuiltProgram;
using testsupport::Command;
using testsupport::DataBlock;
using testsupport::ProgramRun;
using testsupport::RunOutcome;
using testsupport::SnapshotOf;
using testsupport::StartedProgram;
namespace fs = std::filesystem;

// Long enough to take a good part of a second to write.
constexpr uint64_t kLargeFileSize = 1ull << 30;
// Larger than every other file of the run: the large file is being written.
constexpr uint64_t kWritingShows = 1 << 20;

// One byte, then repeats of the byte before: a large file from a small block.
DataBlock LargeBlock(uint32_t& crc) {
    DataBlock block;
    block.flags = DiffFormat::kFlagWideOffsets | DiffFormat::kFlagWordHeaders;
    block.commands.push_back({Command::literal, 0, 0, "x"});
    const uint32_t maxRepeat = DiffFormat::kWordCommands.maxSelfCopy;
    for (uint64_t written = 1; written < kLargeFileSize;) {
        const auto count =
            static_cast<uint32_t>(std::min<uint64_t>(maxRepeat, kLargeFileSize - written));
        block.commands.push_back({Command::repeat, count, static_cast<uint32_t>(written - 1), {}});
        written += count;
    }
    const std::string piece(1 << 20, 'x');
    CCrc32 sum;
    for (uint64_t done = 0; done < kLargeFileSize; done += piece.size())
        sum.Update(piece.data(), piece.size());
    crc = sum.Result();
    return block;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class KelpaWSignalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        uint32_t crc = 0;
        const DataBlock block = LargeBlock(crc);
        s_largeDiff = new Bytes(MakeDiff(DiffBody()
                                             .ChangedFile("keep.txt", "old keep", "new keep")
                                             .AddedFile("large.bin", crc, block)
                                             .End()
                                             .Bytes()));
    }
    static void TearDownTestSuite() {
        delete s_largeDiff;
        s_largeDiff = nullptr;
    }

    void SetUp() override {
        fs::create_directory(target);
        WriteWholeFile(target / "keep.txt", ToBytes("old keep"));
        WriteWholeFile(temp.Path() / "large.zv", *s_largeDiff);
        WriteWholeFile(
            temp.Path() / "small.zv",
            MakeDiff(DiffBody().ChangedFile("keep.txt", "old keep", "new keep").End().Bytes()));
        before = SnapshotOf(target);
    }

    ProgramRun Patch(const std::string& diff) const {
        ProgramRun run;
        run.program = BuiltProgram("KelpaW");
        run.arguments = {"-d", (temp.Path() / diff).string(), "-t", target.string()};
        return run;
    }

    // The largest file the program holds open in the target: the large file
    // while it is written, whether it has its name yet or not.
    uint64_t LargestOpenOutput(const StartedProgram& program) const {
        uint64_t largest = 0;
        std::error_code error;
        const fs::path descriptors = "/proc/" + std::to_string(program.Pid()) + "/fd";
        for (const auto& entry : fs::directory_iterator(descriptors, error)) {
            const fs::path opened = fs::read_symlink(entry.path(), error);
            if (error || !opened.string().starts_with(target.string() + "/"))
                continue;
            const uint64_t size = fs::file_size(entry.path(), error);
            if (!error)
                largest = std::max(largest, size);
        }
        return largest;
    }

    // Waits until the large file is being written; false when the program
    // ended first.
    bool WaitForTheLargeRebuild(StartedProgram& program) const {
        while (!program.HasEnded()) {
            if (LargestOpenOutput(program) > kWritingShows)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    testsupport::TempFolder temp;
    fs::path target = temp.Path() / "target";
    std::map<std::string, std::string> before;
    static Bytes* s_largeDiff;
};

Bytes* KelpaWSignalTest::s_largeDiff = nullptr;

TEST_F(KelpaWSignalTest, InterruptTerminateOrHangUpDuringALargeRebuildRollsBack) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        StartedProgram program(Patch("large.zv"));
        ASSERT_TRUE(WaitForTheLargeRebuild(program)) << "signal " << signal;
        program.Signal(signal);
        const RunOutcome outcome = program.Wait();
        EXPECT_EQ(outcome.status, 3) << "signal " << signal << ": " << outcome.err;
        EXPECT_TRUE(Contains(outcome.err, "Operation canceled by user")) << outcome.err;
        EXPECT_TRUE(Contains(outcome.out, "undo changes")) << outcome.out;
        EXPECT_EQ(SnapshotOf(target), before) << "signal " << signal;
    }
}

// A second Ctrl+C while the run undoes its work is held and said so; the
// run is kept from ending by a full output pipe until the test has sent it.
TEST_F(KelpaWSignalTest, ASecondInterruptDuringTheRollbackIsHeld) {
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    ProgramRun run = Patch("large.zv");
    run.outputDescriptor = pipeEnds[1];
    StartedProgram program(run);
    close(pipeEnds[1]);
    ASSERT_TRUE(WaitForTheLargeRebuild(program));
    // A second description of the pipe that does not block, to fill it.
    const int filler = open(("/proc/self/fd/" + std::to_string(pipeEnds[0])).c_str(),
                            O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0);
    const std::string chunk(4096, '.');
    while (write(filler, chunk.data(), chunk.size()) > 0) {
    }
    close(filler);

    program.Signal(SIGINT);
    // The failed rebuild lets go of its output before the rollback starts; a
    // complete one shows that the interrupt was missed.
    for (uint64_t size = LargestOpenOutput(program);
         size > kWritingShows && size < kLargeFileSize && !program.HasEnded();
         size = LargestOpenOutput(program))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Delivered before the blocked run can go on, so draining may start now.
    program.Signal(SIGINT);
    std::string out;
    char buffer[65536];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);

    const RunOutcome outcome = program.Wait();
    EXPECT_EQ(outcome.status, 3) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, "Interrupted: the changes made so far are being undone"))
        << outcome.err;
    EXPECT_TRUE(Contains(out, "undo changes")) << out.substr(out.size() - 200);
    EXPECT_EQ(SnapshotOf(target), before);
}

// `KelpaW ... | head -1`: the reader of the output has gone.
TEST_F(KelpaWSignalTest, OutputThatNobodyReadsDoesNotStopTheRun) {
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    close(pipeEnds[0]);
    ProgramRun run = Patch("small.zv");
    run.outputDescriptor = pipeEnds[1];
    StartedProgram program(run);
    close(pipeEnds[1]);
    const RunOutcome outcome = program.Wait();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "") << "the success message went to the closed output";
    const Bytes patched = ReadWholeFile(target / "keep.txt");
    EXPECT_EQ(std::string(patched.begin(), patched.end()), "new keep");
}

} // namespace
