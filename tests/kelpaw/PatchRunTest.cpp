/*
 * Applies diffs to a small temporary folder and checks the reports, the completion code and the
 * resulting tree. Run writes the diff to disk, points a PatchRun at it and at the target, and
 * calls PatchThreadProc directly on the test's own thread, so the recording is complete when it
 * returns. Tests then compare the recorded events with an exact list or just its last entry, and
 * often compare snapshots of the target taken before and after. A parameterized suite derived from
 * the same fixture feeds in damaged files, each with the code it must end with.
 */
#include "kelpaw/PatchRun.h"

#include "patch/MkPatch.h"
#include "tests/kelpaw/DiffBuilder.h"
#include "tests/support/TreeSnapshot.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

namespace {

using namespace kelpawtest;
using testfiles::ReadWholeFile;
using testfiles::TempFolder;
using testfiles::WriteWholeFile;
using testsupport::SnapshotOf;
namespace fs = std::filesystem;

// Every report of a run as one line, in order.
class RecordingObserver : public IPatchRunObserver {
public:
    void OnRunDone(int code, const std::string& path) override {
        // The path may be empty, and the space before it stays: a success is recorded as "done 0 "
        // with a trailing blank, which the expected strings repeat.
        events.push_back("done " + std::to_string(code) + " " + path);
    }
    void OnRunStatus(const char* path) override { events.push_back(std::string("file ") + path); }
    void OnChecking() override { events.push_back("checking"); }
    void OnWarning(const PatchNotify& notify) override {
        events.push_back("warning " + std::to_string(notify.nCode) + " " + notify.pszName);
    }
    void OnCommitting() override { events.push_back("commit"); }
    void OnRollingBack() override { events.push_back("rollback"); }
    // Kept apart from the events, so that the exact event lists do not depend on how many
    // positions an expansion happens to report.
    void OnUnpackProgress(int position) override { progress.push_back(position); }

    std::vector<std::string> events;
    std::vector<int> progress;
};

class PatchRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(target);
        WriteWholeFile(target / "keep.txt", ToBytes("old keep"));
        WriteWholeFile(target / "gone.txt", ToBytes("to delete"));
    }

    // Writes the file, runs the patch on it and returns the recorded reports.
    RecordingObserver Run(const Bytes& diffFile, uint64_t sfxOffset = 0,
                          std::function<void(PatchRun&)> prepare = {}) {
        // The order matters: the diff must be on disk before the run starts, and prepare comes
        // after Set and before the run, so a test can alter the run that is about to start, for
        // instance by setting bCancel.
        WriteWholeFile(diff, diffFile);
        RecordingObserver observer;
        PatchRun run;
        run.Set(&observer, target.string(), diff.string(), 500, sfxOffset);
        if (prepare)
            prepare(run);
        // Zero is expected from failed and cancelled runs as well. The outcome arrives through
        // OnRunDone, so a test has to look at the "done" event and not at this return value.
        EXPECT_EQ(PatchThreadProc(&run), 0);
        return observer;
    }

    // A diff that touches every kind of file the fixture has.
    static std::string TypicalBody() {
        // The folder comes before the file inside it. Paths in the diff use backslashes, while the
        // snapshot of the target shows the same file as "sub/new.txt".
        return DiffBody()
            .DeletedFile("gone.txt", "to delete")
            .AddedFolder("sub")
            .AddedFile("sub\\new.txt", "brand new")
            .ChangedFile("keep.txt", "old keep", "new keep content")
            .End()
            .Bytes();
    }

    TempFolder temp;
    // Built from temp, so temp must stay declared above both paths: members are initialized in the
    // order of their declaration.
    fs::path target = temp.Path() / "target";
    fs::path diff = temp.Path() / "update.zv";
};

TEST_F(PatchRunTest, AppliesAPlainDiffAndReportsInOrder) {
    const RecordingObserver observer = Run(MakeDiff(TypicalBody()));
    const std::string gone = (target / "gone.txt").string();
    // Of the four entries in the body, the deleted file is the one expected to give a "file" line;
    // the added folder, the added file and the changed file give none.
    EXPECT_EQ(observer.events,
              (std::vector<std::string>{"checking", "file " + gone, "commit", "done 0 "}));
    const std::map<std::string, std::string> expected = {
        {"keep.txt", "new keep content"}, {"sub", "<dir>"}, {"sub/new.txt", "brand new"}};
    EXPECT_EQ(SnapshotOf(target), expected);
}

TEST_F(PatchRunTest, AppliesTheDataBehindAnExecutable) {
    // The zero byte is appended separately because a plain string literal converted to std::string
    // would end at it. The prefix is 300 + 8 + 1 = 309 bytes long, and CompressedLengthPos works
    // out from the file and that length where the run has to begin reading.
    const Bytes prefix = ToBytes(std::string(300, 'x') + "ACP:DIFF" + std::string(1, '\0'));
    const Bytes file =
        MakeDiff(TypicalBody(), DiffOptions().Title("T").Registry("HKCU\\a\\b"), prefix);
    const RecordingObserver observer = Run(file, CompressedLengthPos(file, prefix.size()));
    EXPECT_EQ(observer.events.back(), "done 0 ");
    EXPECT_EQ(SnapshotOf(target).at("keep.txt"), "new keep content");
}

TEST_F(PatchRunTest, AnEmptyBodySucceedsWithoutChanges) {
    const auto before = SnapshotOf(target);
    const RecordingObserver observer = Run(MakeDiff(DiffBody().End().Bytes()));
    // A diff with no entries still passes through the checks and the commit; it is not cut short
    // as a special case.
    EXPECT_EQ(observer.events, (std::vector<std::string>{"checking", "commit", "done 0 "}));
    EXPECT_EQ(SnapshotOf(target), before);
}

TEST_F(PatchRunTest, AMissingDiffFileGivesCodeOneAlone) {
    // Run is not used here because it would write the diff file. The single expected event also
    // shows that "checking" is not reported when the file cannot be opened.
    RecordingObserver observer;
    PatchRun run;
    run.Set(&observer, target.string(), (temp.Path() / "missing.zv").string(), 500, 0);
    PatchThreadProc(&run);
    EXPECT_EQ(observer.events, std::vector<std::string>{"done 1 "});
}

// Damaged files: each is refused with its code before the target is touched.
struct DamageCase {
    const char* name;
    // Receives an intact diff by value and returns the file to test. Cases that need a different
    // body or different options ignore the argument and build their own file.
    std::function<Bytes(Bytes)> damage;
    int code;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name where it
// would otherwise dump the bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture already brings in ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second copy of that base.
class DamagedDiffTest : public PatchRunTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedDiffTest, IsRefusedAndLeavesTheTargetAlone) {
    const auto before = SnapshotOf(target);
    const Bytes file = GetParam().damage(MakeDiff(TypicalBody()));
    const RecordingObserver observer = Run(file);
    // Just the final code and the absence of a commit are fixed for all cases. Whether "checking"
    // or other events came earlier is left open, as the cases fail at different stages.
    EXPECT_EQ(observer.events.back(), "done " + std::to_string(GetParam().code) + " ");
    EXPECT_EQ(std::count(observer.events.begin(), observer.events.end(), "commit"), 0);
    EXPECT_EQ(SnapshotOf(target), before);
}

// With fixChecksum the checksum matches the altered bytes again, so the refusal must come from the
// changed field itself. Without it, the mismatch is what the case tests.
Bytes Set(Bytes file, size_t pos, uint8_t value, bool fixChecksum) {
    file[pos] = value;
    if (fixChecksum)
        FixChecksum(file);
    return file;
}

// The cases rely on fixed header positions: byte 3 lies in the magic, 8 and 9 hold the major and
// minor version, 11 to 14 the trailer position with its highest byte first, and 15 the first
// option. A change to the header layout means changing these numbers too.
INSTANTIATE_TEST_SUITE_P(
    PatchRun, DamagedDiffTest,
    ::testing::Values(
        DamageCase{"Magic", [](Bytes f) { return Set(f, 3, '-', true); }, runNotDiffFile},
        DamageCase{"Major", [](Bytes f) { return Set(f, 8, 5, true); }, runBadVersion},
        DamageCase{"Minor", [](Bytes f) { return Set(f, 9, 1, true); }, runBadVersion},
        DamageCase{"ChecksumOfBody", [](Bytes f) { return Set(f, f.size() - 6, 0x55, false); },
                   runDamaged},
        DamageCase{"TrailerBeyondEnd", [](Bytes f) { return Bytes(f.begin(), f.end() - 1); },
                   runDamaged},
        DamageCase{"TrailerInsideHeader",
                   [](Bytes f) {
                       // Position 14 is the last byte of the trailer position's own field, which
                       // fills bytes 11 to 14, so a trailer there would overlap the header.
                       const uint8_t offset14[] = {0, 0, 0, 14};
                       std::copy(std::begin(offset14), std::end(offset14), f.begin() + 11);
                       return f;
                   },
                   runDamaged},
        // The options' end byte must come first; a checksum right behind the
        // trailer position's field is not a trailer.
        DamageCase{"TrailerRightBehindItsField",
                   [](Bytes f) {
                       // The field says 15 and the file is cut to 19 bytes, which leaves exactly
                       // 15 to 18 for a checksum. FixChecksum then makes it correct, so nothing
                       // but the position can cause the refusal.
                       const uint8_t offset15[] = {0, 0, 0, 15};
                       std::copy(std::begin(offset15), std::end(offset15), f.begin() + 11);
                       f.resize(19);
                       FixChecksum(f);
                       return f;
                   },
                   runDamaged},
        DamageCase{"EndsInsideHeader", [](Bytes f) { return Bytes(f.begin(), f.begin() + 12); },
                   runUnexpectedEnd},
        DamageCase{"UnknownOption", [](Bytes f) { return Set(f, 15, 3, true); }, runDamaged},
        DamageCase{"RegistryBeforeTitle",
                   [](Bytes) {
                       // Both options are set because their order can only be wrong when both are
                       // present; the flag then has them written the wrong way round.
                       DiffOptions options = DiffOptions().Title("t").Registry("HKCU\\k\\v");
                       options.registryBeforeTitle = true;
                       return MakeDiff(DiffBody().End().Bytes(), options);
                   },
                   runDamaged},
        DamageCase{"CompressedBodyCut", [](Bytes f) { return CutCompressedBody(f, 10); },
                   runUnknownError},
        DamageCase{"BodyWithoutEndMark",
                   [](Bytes) {
                       // The body is shortened before MakeDiff wraps it, so the outer file is
                       // built around the short body. That separates this case from
                       // CompressedBodyCut, which cuts the finished file.
                       std::string body = DiffBody().AddedFolder("x").End().Bytes();
                       body.resize(body.size() - 5);
                       return MakeDiff(body);
                   },
                   runUnexpectedEnd},
        DamageCase{"WrongEndMark",
                   [](Bytes) {
                       std::string body = DiffBody().AddedFolder("x").End().Bytes();
                       // Flipping one bit keeps the body's length, so the end mark can be read but
                       // is wrong. Hence the code for damage and not the one for an early end.
                       body.back() ^= 1;
                       return MakeDiff(body);
                   },
                   runDamaged}));

TEST_F(PatchRunTest, EngineFailuresCarryTheirPathAndRollBack) {
    const auto before = SnapshotOf(target);
    // The valid added file comes first so that there is a change to undo when the second entry
    // fails because its old content differs from the file on disk. The equal snapshots then prove
    // that added.txt was removed again.
    const std::string body = DiffBody()
                                 .AddedFile("added.txt", "added")
                                 .ChangedFile("keep.txt", "not the content on disk", "x")
                                 .End()
                                 .Bytes();
    const RecordingObserver observer = Run(MakeDiff(body));
    EXPECT_EQ(observer.events,
              (std::vector<std::string>{"checking", "rollback",
                                        "done 9 " + (target / "keep.txt").string()}));
    EXPECT_EQ(SnapshotOf(target), before);
}

TEST_F(PatchRunTest, MissingFileToChangeGivesCodeEleven) {
    const std::string body = DiffBody().ChangedFile("absent.txt", "a", "b").End().Bytes();
    const RecordingObserver observer = Run(MakeDiff(body));
    // A missing file ends the run when it was to be changed; when it was to be deleted, as in the
    // next test, it costs only a warning.
    EXPECT_EQ(observer.events.back(), "done 11 " + (target / "absent.txt").string());
}

TEST_F(PatchRunTest, WarningsArePassedOnAndTheRunSucceeds) {
    const std::string body = DiffBody().DeletedFile("never-there.txt", "x").End().Bytes();
    const RecordingObserver observer = Run(MakeDiff(body));
    // The 3 here is a warning code from the notification. It is unrelated to "done 3", the
    // completion code of a cancelled run.
    EXPECT_EQ(observer.events, (std::vector<std::string>{
                                   "checking", "warning 3 " + (target / "never-there.txt").string(),
                                   "commit", "done 0 "}));
}

// A body large enough to be stored compressed, so that its expansion reports.
std::string CompressibleBody() {
    std::string content;
    // The text repeats every 97 lines, about 62 times in roughly 47 KB, which compresses well.
    for (int i = 0; i < 6000; ++i)
        content += "line " + std::to_string(i % 97) + "\n";
    return DiffBody().AddedFile("big.txt", content).End().Bytes();
}

TEST_F(PatchRunTest, ProgressRisesToTheRangeAndIsSentOnlyWhenItChanges) {
    const RecordingObserver observer = Run(MakeDiff(CompressibleBody()));
    ASSERT_EQ(observer.events.back(), "done 0 ");
    // This assertion must stop the test on failure, because front() and back() below are undefined
    // on an empty vector.
    ASSERT_GE(observer.progress.size(), 2u);
    EXPECT_EQ(observer.progress.front(), 0);
    EXPECT_EQ(observer.progress.back(), 500);
    // Sorted order alone would accept equal neighbours. Together with the adjacent_find check it
    // means that the positions strictly rise from 0 to 500, the range that Run passes to Set.
    EXPECT_TRUE(std::is_sorted(observer.progress.begin(), observer.progress.end()));
    EXPECT_EQ(std::adjacent_find(observer.progress.begin(), observer.progress.end()),
              observer.progress.end());
}

TEST(PatchRunProgress, AStreamWithNothingToExpandShowsAFullBarOnce) {
    RecordingObserver observer;
    PatchRun run;
    run.Set(&observer, "/t", "/d.zv", 500, 0);
    // ProgressObserver is called directly, so neither path is opened. The first call goes straight
    // to the full range of 500, and the second yields the same position and therefore no report.
    const uint32_t empty[] = {0, 0};
    EXPECT_EQ(ProgressObserver(empty, &run), 1);
    EXPECT_EQ(ProgressObserver(empty, &run), 1);
    EXPECT_EQ(observer.progress, std::vector<int>{500});
}

TEST_F(PatchRunTest, CancellingDuringExpansionEndsWithCodeThreeAndNoChange) {
    const auto before = SnapshotOf(target);
    const RecordingObserver observer =
        Run(MakeDiff(CompressibleBody()), 0, [](PatchRun& run) { run.bCancel = true; });
    // The flag is set before the run starts, and the expansion of the compressed body notices it.
    // So "checking" is absent, and with nothing applied there is no "rollback" either.
    EXPECT_EQ(observer.events, std::vector<std::string>{"done 3 "});
    EXPECT_EQ(SnapshotOf(target), before);
}

TEST_F(PatchRunTest, CancellingBeforeTheChecksStopsThere) {
    // Random content is stored uncompressed, and a stored body reports no
    // progress: the engine's first question cancels.
    const Bytes noise = testfiles::RandomBytes(4000, 7);
    const std::string body =
        DiffBody().AddedFile("noise.bin", std::string(noise.begin(), noise.end())).End().Bytes();
    const RecordingObserver observer =
        Run(MakeDiff(body), 0, [](PatchRun& run) { run.bCancel = true; });
    // Unlike the compressed body above, this run gets as far as "checking" before the cancellation
    // takes effect.
    EXPECT_EQ(observer.events, (std::vector<std::string>{"checking", "done 3 "}));
}

} // namespace
