// The patcher killed outright (SIGKILL) at named points of a real apply and
// at random instants; the next run on the target must find the old or the
// new version, entry for entry, with nothing of the dead run left.

#include "platform/FileIo.h"
#include "platform/SafeFolder.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TreeSnapshot.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::BuiltProgram;
using testsupport::ProgramRun;
using testsupport::RunOutcome;
using testsupport::RunProgram;
using testsupport::SnapshotOf;
using testsupport::StartedProgram;
using testsupport::TempFolder;
using testsupport::TreeSnapshot;

constexpr const char* kJournal = "~KPjournal";

// A fixed time per entry, so that two builds of a version are equal.
fs::file_time_type TimeOf(int n) {
    return fs::file_time_type(std::chrono::seconds(1'600'000'000 + n * 3600));
}

void WriteFile(const fs::path& path, const std::string& content, int time,
               fs::perms perms = fs::perms(0644)) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    fs::permissions(path, perms);
    fs::last_write_time(path, TimeOf(time));
}

std::string Pseudorandom(size_t size, uint32_t seed) {
    std::mt19937 generator(seed);
    std::string text(size, '\0');
    for (char& c : text)
        c = static_cast<char>(generator() & 0xFF);
    return text;
}

// Both versions, so that every kind of item is in the diff: changed, added,
// deleted files and folders, a read-only and an executable file, a file that
// becomes a folder, a file whose time alone changes, and one large file that
// takes a while to rebuild.
void MakeVersion(const fs::path& root, bool bNew) {
    fs::create_directories(root);
    const std::string big = Pseudorandom(2 << 20, 7);
    WriteFile(root / "big.bin", bNew ? "head" + big.substr(1000) + "tail" : big, 1);
    for (int i = 0; i < 24; ++i) {
        const std::string name = "lib/part" + std::to_string(i) + ".txt";
        WriteFile(root / name, "part " + std::to_string(i) + (bNew ? " version two" : ""), 2 + i);
    }
    WriteFile(root / "keep.txt", "unchanged", 30);
    WriteFile(root / "ro.txt", bNew ? "read only, new" : "read only", 31, fs::perms(0444));
    WriteFile(root / "tool", "#!/bin/sh\n", 32, fs::perms(bNew ? 0755 : 0644));
    WriteFile(root / "touched.txt", "same content", bNew ? 34 : 33);
    if (bNew) {
        WriteFile(root / "swap/inside.txt", "was a file", 35);
        for (int i = 0; i < 12; ++i)
            WriteFile(root / ("added/deep/new" + std::to_string(i)), "new " + std::to_string(i),
                      36);
    } else {
        WriteFile(root / "swap", "a file", 35);
        WriteFile(root / "old/gone1.txt", "gone", 37);
        WriteFile(root / "old/sub/gone2.txt", "gone too", 38);
        WriteFile(root / "lonely.txt", "deleted", 39);
    }
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_directory())
            fs::last_write_time(entry.path(), TimeOf(40));
    fs::last_write_time(root, TimeOf(40));
}

// Every entry: kind, permission bits, time to the nanosecond and content.
// Folder times are left out when asked: a commit leaves them as it goes.
TreeSnapshot Snapshot(const fs::path& root, bool folderTimes) {
    return SnapshotOf(root, {.modes = true, .fileTimes = true, .folderTimes = folderTimes});
}

std::vector<std::string> LeftOvers(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().filename().string().starts_with("~KP"))
            names.push_back(fs::relative(entry.path(), root).string());
    return names;
}

// The two versions and their diffs, made once for all the tests.
struct Versions {
    Versions() {
        MakeVersion(scratch / "old", false);
        MakeVersion(scratch / "new", true);
        fs::create_directories(scratch / "empty");
        MakeDiff("old", "new", "update.zv");
        MakeDiff("empty", "empty", "nothing.zv");
        oldSnapshot = Snapshot(scratch / "old", true);
        newSnapshot = Snapshot(scratch / "new", false);
    }

    void MakeDiff(const std::string& from, const std::string& to, const std::string& name) const {
        ProgramRun run;
        run.program = BuiltProgram("ZorvelW");
        run.arguments = {"--console",    "-o",      scratch / from, "-n", scratch / to, "-d",
                         scratch / name, "--plain", "-a",           "-x", "-y"};
        const RunOutcome made = RunProgram(run);
        if (made.status != 0)
            throw std::runtime_error("cannot make " + name + ": " + made.err);
    }

    TempFolder scratch;
    std::map<std::string, std::string> oldSnapshot, newSnapshot;
};

class PatchCrashTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_versions = new Versions(); }
    static void TearDownTestSuite() {
        delete s_versions;
        s_versions = nullptr;
    }
    void SetUp() override {
        m_oldSnapshot = s_versions->oldSnapshot;
        m_newSnapshot = s_versions->newSnapshot;
    }

    std::string Target() const { return m_target; }

    void FreshTarget() {
        fs::remove_all(Target());
        MakeVersion(Target(), false);
    }

    ProgramRun PatchRun(const std::string& diff,
                        std::map<std::string, std::string> environment = {}) const {
        ProgramRun run;
        run.program = BuiltProgram("KelpaW");
        run.arguments = {"--console", "-d", s_versions->scratch / diff, "-t", Target()};
        run.environment = std::move(environment);
        return run;
    }

    RunOutcome Patch(const std::string& diff, std::map<std::string, std::string> environment = {}) {
        return RunProgram(PatchRun(diff, std::move(environment)));
    }

    // Runs the patcher again with a diff that changes nothing, so that all
    // it does is finish the run that died; tells which version is there.
    std::string RecoverAndName() {
        const RunOutcome again = Patch("nothing.zv");
        EXPECT_EQ(again.status, 0) << again.out << again.err;
        EXPECT_EQ(LeftOvers(Target()), std::vector<std::string>());
        if (Snapshot(Target(), true) == m_oldSnapshot)
            return "old";
        if (Snapshot(Target(), false) == m_newSnapshot)
            return "new";
        return "neither";
    }

    static Versions* s_versions;
    TempFolder m_scratch;
    std::string m_target = m_scratch / "target";
    std::map<std::string, std::string> m_oldSnapshot, m_newSnapshot;
};

Versions* PatchCrashTest::s_versions = nullptr;

TEST_F(PatchCrashTest, AKillAtEachPhaseLeavesTheVersionOfThatPhase) {
    struct Case {
        const char* stopAt;
        const char* version;
    };
    const Case cases[] = {
        {"item:1", "old"},        {"item:3", "old"},        {"item:20", "old"},
        {"item:40", "old"},       {"placed:1", "old"},      {"placed:20", "old"},
        {"applied", "old"},       {"commit-marked", "new"}, {"commit-step:1", "new"},
        {"commit-step:4", "new"}, {"committed", "new"},
    };
    for (const Case& c : cases) {
        FreshTarget();
        const RunOutcome killed = Patch("update.zv", {{"ZV_STOP_AT", c.stopAt}});
        ASSERT_EQ(killed.status, -1) << c.stopAt << " was never reached: " << killed.err;
        EXPECT_TRUE(fs::exists(fs::path(Target()) / kJournal)) << c.stopAt;
        EXPECT_EQ(RecoverAndName(), c.version) << c.stopAt;
    }
}

// A run that fails late rolls back; killed while it does so, the next run
// finishes the rollback without undoing anything twice.
TEST_F(PatchCrashTest, AKillDuringARollbackEndsInTheOldVersion) {
    for (const char* stopAt : {"rollback-step:1", "rollback-step:5", "rollback-step:30"}) {
        FreshTarget();
        // The last changed file differs from the one the diff was made from.
        WriteFile(fs::path(Target()) / "tool", "#!/bin/sh\nlocal\n", 32);
        m_oldSnapshot = Snapshot(Target(), true);
        const RunOutcome killed = Patch("update.zv", {{"ZV_STOP_AT", stopAt}});
        ASSERT_EQ(killed.status, -1) << stopAt << ": " << killed.out << killed.err;
        EXPECT_EQ(RecoverAndName(), "old") << stopAt;
    }
}

TEST_F(PatchCrashTest, AKillAtARandomInstantLeavesOneVersion) {
    FreshTarget();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Patch("update.zv").status, 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    const unsigned seed = std::random_device()();
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int64_t> instant(0, whole.count());
    for (int round = 0; round < 10; ++round) {
        FreshTarget();
        const std::chrono::microseconds after(instant(generator));
        StartedProgram started(PatchRun("update.zv"));
        std::this_thread::sleep_for(after);
        started.Signal(SIGKILL);
        started.Wait();
        const std::string version = RecoverAndName();
        EXPECT_NE(version, "neither")
            << "killed after " << after.count() << " us (seed " << seed << ")";
    }
}

// A journal that does not read back is refused and nothing changes; one
// that only lost its last, unfinished batch is used without it.
TEST_F(PatchCrashTest, ADamagedJournalChangesNothingAndATornOneIsUsed) {
    struct Case {
        const char* damage;
        int status;
    };
    const Case cases[] = {{"flip a byte in the first batch", 19},
                          {"a batch cut short at the end", 0},
                          {"foreign magic", 19}};
    for (const Case& c : cases) {
        FreshTarget();
        ASSERT_EQ(Patch("update.zv", {{"ZV_STOP_AT", "item:30"}}).status, -1);
        const fs::path journal = fs::path(Target()) / kJournal;
        std::fstream file(journal, std::ios::in | std::ios::out | std::ios::binary);
        const std::string damage = c.damage;
        if (damage.starts_with("flip")) {
            file.seekg(20);
            const char byte = static_cast<char>(file.get() ^ 0x5A);
            file.seekp(20);
            file.put(byte);
        } else if (damage.starts_with("foreign")) {
            file.seekp(0);
            file << "NOTOURS!";
        }
        if (damage.starts_with("a batch")) {
            // A length that promises more than follows, as a killed write leaves it.
            file.seekp(0, std::ios::end);
            file.write("\0\0\0\x40partial...", 14);
        }
        file.close();
        const auto before = Snapshot(Target(), true);
        const RunOutcome outcome = Patch("nothing.zv");
        EXPECT_EQ(outcome.status, c.status) << c.damage << outcome.err;
        if (c.status != 0) {
            EXPECT_NE(outcome.err.find("interrupted update is damaged"), std::string::npos)
                << outcome.err;
            EXPECT_EQ(Snapshot(Target(), true), before) << c.damage;
        } else {
            EXPECT_EQ(Snapshot(Target(), true), m_oldSnapshot) << c.damage;
            EXPECT_NE(outcome.out.find("changes were undone"), std::string::npos) << outcome.out;
        }
    }
}

TEST_F(PatchCrashTest, AJournalHeldByALiveRunIsLeftAlone) {
    FreshTarget();
    const platform::SafeFolder folder(Target());
    platform::NativeFile held;
    ASSERT_EQ(folder.OpenFile(kJournal, platform::OpenMode::createNewReadWrite, held), 0);
    ASSERT_EQ(held.Write("ZVJOURNL\0\1\0\0", 12), 0);
    ASSERT_EQ(held.TryLockExclusive(), 0);
    const auto before = Snapshot(Target(), true);
    const RunOutcome outcome = Patch("update.zv");
    EXPECT_EQ(outcome.status, 20) << outcome.err;
    EXPECT_NE(outcome.err.find("Another update is running"), std::string::npos) << outcome.err;
    EXPECT_EQ(Snapshot(Target(), true), before);
}

// A power cut, as the file system's shutdown without flushing its log
// simulates it on a loop-mounted ext4: whatever the run had not put on disk
// is lost. After a success, or once past the commit point, the new version
// must survive the cut.
class PatchPowerCutTest : public PatchCrashTest {
protected:
    void SetUp() override {
        PatchCrashTest::SetUp();
        if (geteuid() != 0)
            GTEST_SKIP() << "mounting a loop file system needs root";
        const std::string image = m_scratch / "fs.img";
        m_mount = m_scratch / "mnt";
        fs::create_directories(m_mount);
        m_image = image;
        if (Shell("truncate -s 64M '" + image + "' && mkfs.ext4 -q -F '" + image + "'") != 0 ||
            !Mount())
            GTEST_SKIP() << "no loop-mounted ext4 here";
        m_target = m_mount + "/target";
    }
    void TearDown() override {
        if (m_mounted)
            Shell("umount '" + m_mount + "'");
    }

    static int Shell(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str());
    }
    bool Mount() {
        m_mounted = Shell("mount -o loop '" + m_image + "' '" + m_mount + "'") == 0;
        return m_mounted;
    }
    // The cut: the file system stops at once, its log not written out.
    void CutPower() {
        const int folder = open(m_mount.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(folder, 0);
        uint32_t flags = 2;                                      // EXT4_GOING_FLAGS_NOLOGFLUSH
        const unsigned long shutdown = _IOR('X', 125, uint32_t); // EXT4_IOC_SHUTDOWN
        ASSERT_EQ(ioctl(folder, shutdown, &flags), 0);
        close(folder);
        ASSERT_EQ(Shell("umount '" + m_mount + "'"), 0);
        m_mounted = false;
        ASSERT_TRUE(Mount());
    }

    std::string m_image, m_mount;
    bool m_mounted = false;
};

// Before the commit point, whatever the cut keeps of the run's changes, the
// journal that undoes them was on disk first: new files written ahead of
// their names, half of them named, all of them named.
TEST_F(PatchPowerCutTest, TheOldVersionSurvivesACutBeforeTheCommitPoint) {
    for (const char* stopAt : {"item:8", "placed:1", "placed:20", "applied"}) {
        FreshTarget();
        Shell("sync");
        const RunOutcome run = Patch("update.zv", {{"ZV_STOP_AT", stopAt}});
        EXPECT_EQ(run.status, -1) << stopAt << " was never reached: " << run.err;
        CutPower();
        EXPECT_EQ(RecoverAndName(), "old") << "cut at " << stopAt;
    }
}

TEST_F(PatchPowerCutTest, TheNewVersionSurvivesACutAfterTheCommitPoint) {
    struct Case {
        const char* stopAt; // none: the run ends with success
        const char* version;
    };
    const Case cases[] = {{"", "new"}, {"commit-marked", "new"}, {"commit-step:2", "new"}};
    for (const Case& c : cases) {
        FreshTarget();
        Shell("sync");
        std::map<std::string, std::string> environment;
        if (*c.stopAt != '\0')
            environment["ZV_STOP_AT"] = c.stopAt;
        const RunOutcome run = Patch("update.zv", environment);
        EXPECT_EQ(run.status, *c.stopAt != '\0' ? -1 : 0) << c.stopAt << run.err;
        CutPower();
        EXPECT_EQ(RecoverAndName(), c.version) << "cut after " << c.stopAt;
    }
}

} // namespace
