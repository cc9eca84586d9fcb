/*
 * Runs whole diffs against a small old version in a temporary target and checks the outcome, the
 * notes sent during the run and the tree left on disk. A test builds a body, often the full diff
 * with a tail of its own, and Apply turns the result or exception into an Outcome. Failures come
 * from the diff itself, from faults injected into the folder, or from a callback that answers a
 * note with false. Pictures of the tree must be taken after the old version is made and before the
 * run, since rollback is judged by comparing them. The end mark goes last in a body, so anything
 * added must come before it.
 */
#include "patch/MkPatch.h"

#include "common/File.h"
#include "tests/patch/PatchFixture.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

using namespace patchtest;
namespace fs = std::filesystem;

namespace {

using Faults = std::function<void(FaultyFolder&)>;
using Answer = std::function<bool(const Note&)>;

// True lets the run continue; an answer of false is how a test plays the user who cancels.
bool AlwaysGoOn(const Note&) {
    return true;
}

class MkPatchTest : public PatchFixture {};

// New files are written without a name first where the file system can make
// such files; elsewhere each one under its name. The result is the same.
class PatchEveryKind : public MkPatchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PatchEveryKind, AppliesEveryKindOfItem) {
    MakeOldVersion();
    auto folder = Faulty();
    // The star stands for every path, so no file can be made without a name and the run has to
    // take the other way throughout.
    if (!GetParam())
        folder->Fail(FaultyFolder::nameless, "*");
    // The folder is moved into the run, so its faults must be set before this line and it cannot
    // be used afterwards.
    ASSERT_EQ(Apply(FullDiff().End(), std::move(folder)), Outcome{});

    EXPECT_FALSE(fs::exists(At("docs/gone.txt")));
    EXPECT_FALSE(fs::exists(At("empty")));
    EXPECT_EQ(ReadFile(At("keep.txt")), "keep");
    EXPECT_EQ(ReadFile(At("new/sub/n.txt")), "new file");
    EXPECT_EQ(ReadFile(At("docs/b.txt")), "bee");
    EXPECT_EQ(ReadFile(At("docs/a.txt")), "alpha new");
    EXPECT_EQ(ReadFile(At("ro.txt")), "now writable");
    EXPECT_EQ(ReadFile(At("bin/run")), "#!/bin/sh\n");

    // Times to the 100 ns, folders included: the times of created and
    // re-timed folders are those of the diff although files went into them.
    EXPECT_EQ(FileTimeOf(At("new")), kTime2004);
    // Neighbouring times differ by a single unit of 100 ns, so a time rounded to microseconds, or
    // taken from the wrong item, would not match.
    EXPECT_EQ(FileTimeOf(At("new/sub")), kTime2004 + 1);
    EXPECT_EQ(FileTimeOf(At("new/sub/n.txt")), kTime2004 + 2);
    EXPECT_EQ(FileTimeOf(At("docs/b.txt")), kTime2004 + 3);
    EXPECT_EQ(FileTimeOf(At("docs/a.txt")), kTime2020);
    EXPECT_EQ(FileTimeOf(At("bin/run")), kTime2020 + 1);
    EXPECT_EQ(FileTimeOf(At("ro.txt")), kTime2020 + 2);
    EXPECT_EQ(FileTimeOf(At("docs")), kTime2020 + 3);

    EXPECT_EQ(PermsOf(At("bin/run")), fs::perms(0755)) << "execute bits where read bits are";
    EXPECT_NE(PermsOf(At("ro.txt")) & fs::perms::owner_write, fs::perms::none);
    // The old versions were set aside under temporary names during the run, and a successful
    // commit must have removed them.
    EXPECT_EQ(CountKeptCopies(Target()), 0);

    std::vector<int> phases;
    std::vector<std::string> announced;
    // Separates the announcements of items from the notes that mark a phase, so that each order
    // can be compared without fixing how the two are interleaved.
    for (const Note& note : m_notes) {
        if (note.kind == notifyApplyingItem)
            announced.push_back(std::to_string(note.code) + " " + note.name);
        else
            phases.push_back(note.kind);
    }
    // The last question whether to go on comes before the commit point.
    EXPECT_EQ(phases,
              (std::vector<int>{notifyChecking, notifyCurrentFile, notifyBusy, notifyCommitting}));
    // The number before each path is the note's code, here the kind of the item, and the order is
    // that of the records in the diff.
    const std::vector<std::string> items = {"2 " + At("docs/gone.txt"), "1 " + At("empty"),
                                            "3 " + At("new"),           "3 " + At("new/sub"),
                                            "4 " + At("new/sub/n.txt"), "4 " + At("docs/b.txt"),
                                            "5 " + At("docs/a.txt"),    "6 " + At("bin/run"),
                                            "5 " + At("ro.txt"),        "7 " + At("docs")};
    EXPECT_EQ(announced, items) << "every item, in order, before it is applied";
    // The second note already carries the path of the first item, right after the one that
    // announces the check.
    EXPECT_EQ(m_notes[1].name, At("docs/gone.txt"));
}

INSTANTIATE_TEST_SUITE_P(NamelessFiles, PatchEveryKind, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "Available" : "Unavailable";
                         });

// An item sees what the items before it made of its path, also when their
// new files were written ahead.
struct LaterItemCase {
    // The items come without an end mark. Names inside the diff use backslashes, while the path to
    // read afterwards uses the system's separator.
    const char* name;
    DiffBody items;
    const char* path;
    const char* content;
};

void PrintTo(const LaterItemCase& c, std::ostream* os) {
    *os << c.name;
}

class PatchLaterItem : public MkPatchTest, public ::testing::WithParamInterface<LaterItemCase> {};

TEST_P(PatchLaterItem, SeesTheChangesBeforeIt) {
    const LaterItemCase& c = GetParam();
    MakeOldVersion();
    // Copied because End changes the body and the parameter is constant.
    DiffBody body = c.items;
    ASSERT_EQ(Apply(body.End()), Outcome{});
    EXPECT_EQ(ReadFile(At(c.path)), c.content);
    EXPECT_EQ(CountKeptCopies(Target()), 0);
}

// In most cases the second item expects the content that the first one wrote. In ChangedTwice "v2"
// is never on disk before the run, so checking it against the starting state would end in a CRC
// mismatch.
INSTANTIATE_TEST_SUITE_P(
    Order, PatchLaterItem,
    ::testing::Values(
        LaterItemCase{
            "ChangedTwice",
            DiffBody().ChangedFile("keep.txt", "keep", "v2").ChangedFile("keep.txt", "v2", "v3"),
            "keep.txt", "v3"},
        LaterItemCase{
            "AddedThenChanged",
            DiffBody().AddedFile("docs\\n.txt", "n1").ChangedFile("docs\\n.txt", "n1", "n2"),
            "docs/n.txt", "n2"},
        LaterItemCase{
            "ChangedThenItsStateChecked",
            DiffBody().ChangedFile("keep.txt", "keep", "k2").FileInfo("keep.txt", "k2", 0),
            "keep.txt", "k2"},
        LaterItemCase{"AddedThenReplaced",
                      DiffBody().AddedFile("docs\\n.txt", "n1").AddedFile("docs\\n.txt", "n2"),
                      "docs/n.txt", "n2"},
        LaterItemCase{"ChangedThenDeletedAndAddedAgain",
                      DiffBody()
                          .ChangedFile("keep.txt", "keep", "k2")
                          .DeletedFile("keep.txt", "k2")
                          .AddedFile("docs\\k.txt", "k"),
                      "docs/k.txt", "k"}));

// ---- any failure after items were applied leaves the target as it was

struct RollbackCase {
    // The tail is a function because its items are added to a body that already holds the full
    // diff. A case without its own faults or answer gets a folder with no injected failure and a
    // user who always goes on.
    const char* name;
    std::function<void(DiffBody&)> tail; // items after the full diff
    Outcome expected;                    // names relative to the target
    Faults faults = [](FaultyFolder&) {};
    Answer answer = AlwaysGoOn;
};

void PrintTo(const RollbackCase& c, std::ostream* os) {
    *os << c.name;
}

class PatchRollback : public MkPatchTest, public ::testing::WithParamInterface<RollbackCase> {};

TEST_P(PatchRollback, LeavesTheTargetAsItWas) {
    const RollbackCase& c = GetParam();
    MakeOldVersion();
    const TreePicture before = PictureOf(Target());
    const TreePicture outside = PictureOf(Outside());

    // The full diff comes first, so by the time the tail fails there are items of every kind to
    // undo.
    DiffBody body = FullDiff();
    c.tail(body);
    auto folder = Faulty();
    c.faults(*folder);
    // Has to be in place before Apply, as the first note is sent during the check.
    m_answer = c.answer;
    Outcome expected = c.expected;
    // The cases name paths relative to the target, whose real place is known only at run time. A
    // dot stands for the target itself, and failures without a name stay without one.
    if (expected.kind == Outcome::patchFailure && !expected.name.empty())
        expected.name = expected.name == "." ? Target() : At(expected.name);

    EXPECT_EQ(Apply(body.End(), std::move(folder)), expected);
    EXPECT_EQ(PictureOf(Target()), before);
    EXPECT_EQ(PictureOf(Outside()), outside);
    // The note about the rollback must be the last, so undoing sends neither a further question
    // nor a warning.
    EXPECT_EQ(m_notes.back().kind, notifyRollingBack);
    EXPECT_TRUE(Warnings().empty());
}

// A cancelled run carries no code, name or cause, which keeps it apart from a failure.
const Outcome kCancelled{Outcome::cancelled, 0, {}, 0};

// A block is made damaged by giving a CRC one higher than that of its content: the data can be
// read in full and is refused only when the sums are compared. The faults name a single operation
// and path, so the full diff before them still succeeds.
INSTANTIATE_TEST_SUITE_P(
    Failures, PatchRollback,
    ::testing::Values(
        RollbackCase{"ChangedFileWithOtherContent",
                     [](DiffBody& b) { b.ChangedFile("keep.txt", "other", "x"); },
                     Failure(patchCrcMismatch, "keep.txt")},
        RollbackCase{"DeletedFileWithOtherContent",
                     [](DiffBody& b) { b.DeletedFile("keep.txt", "other"); },
                     Failure(patchCrcMismatch, "keep.txt")},
        RollbackCase{
            "DamagedBlockOfAFileInNewFolders",
            [](DiffBody& b) { b.AddedFile("x\\y\\z.txt", CrcOf("zz") + 1, LiteralBlock("zz")); },
            Failure(patchDamaged)},
        RollbackCase{
            "DamagedBlockOfAChangedFile",
            [](DiffBody& b) { b.ChangedFile("keep.txt", CrcOf("keep"), 0, LiteralBlock("k2", 4)); },
            Failure(patchDamaged)},
        RollbackCase{
            "AddedFileOverAFileThenAFailure",
            [](DiffBody& b) { b.AddedFile("keep.txt", "replaced").FolderInfo("nothere", 0); },
            Failure(patchFolderMissing, "nothere")},
        RollbackCase{"FileReplacedThenChanged",
                     [](DiffBody& b) {
                         // The file holds "keep", then "v1", then "v2". The rollback has to arrive
                         // at "keep" again, although the middle version was never part of the old
                         // tree.
                         b.AddedFile("keep.txt", "v1")
                             .ChangedFile("keep.txt", "v1", "v2")
                             .FolderInfo("nothere", 0);
                     },
                     Failure(patchFolderMissing, "nothere")},
        RollbackCase{"FileChangedTwice",
                     [](DiffBody& b) {
                         // Here both steps set an old version aside, first "keep" and then "v1".
                         // Undoing them in the wrong order would leave "v1" under the name.
                         b.ChangedFile("keep.txt", "keep", "v1")
                             .ChangedFile("keep.txt", "v1", "v2")
                             .FolderInfo("nothere", 0);
                     },
                     Failure(patchFolderMissing, "nothere")},
        RollbackCase{"FolderReplacedByAFileThenByAFolderAgain",
                     [](DiffBody& b) {
                         // The path is a folder, then a file, then nothing, then a new folder for
                         // z.txt, whose CRC is off by one. The new folder must be gone before the
                         // old one can take its name back.
                         b.AddedFile("bin", "v")
                             .DeletedFile("bin", "v")
                             .AddedFile("bin\\z.txt", CrcOf("z") + 1, LiteralBlock("z"));
                     },
                     Failure(patchDamaged)},
        RollbackCase{"ChangedFileMissing",
                     [](DiffBody& b) { b.ChangedFile("nothere.txt", "a", "b"); },
                     Failure(patchFileMissing, "nothere.txt")},
        RollbackCase{"FileStateOfAFolder", [](DiffBody& b) { b.FileInfo("bin", "", 0); },
                     Failure(patchFileMissing, "bin")},
        RollbackCase{"FolderStateOfAFile", [](DiffBody& b) { b.FolderInfo("keep.txt", 0); },
                     Failure(patchFolderMissing, "keep.txt")},
        RollbackCase{"FileInTheWayOfAFolder", [](DiffBody& b) { b.AddedFolder("keep.txt\\x"); },
                     Failure(patchFolderCreate, "keep.txt/x")},
        RollbackCase{"FileInTheWayOfAFilesFolder",
                     [](DiffBody& b) { b.AddedFile("keep.txt\\x", "x"); },
                     Failure(patchFileCreate, "keep.txt/x")},
        RollbackCase{"FolderCannotBeCreated", [](DiffBody& b) { b.AddedFolder("p\\q\\r"); },
                     Failure(patchFolderCreate, "p/q"),
                     [](FaultyFolder& f) { f.Fail(FaultyFolder::createFolder, "p/q"); }},
        RollbackCase{"FileCannotBeCreated", [](DiffBody& b) { b.AddedFile("docs\\c.txt", "c"); },
                     Failure(patchFileCreate, "docs/c.txt"),
                     [](FaultyFolder& f) { f.Fail(FaultyFolder::createFile, "docs/c.txt"); }},
        RollbackCase{"NoTemporaryName",
                     [](DiffBody& b) { b.ChangedFile("keep.txt", "keep", "k2"); },
                     Failure(patchNoTempFile, "."),
                     [](FaultyFolder& f) { f.Fail(FaultyFolder::tempFile, ""); }},
        RollbackCase{"FileInUse", [](DiffBody& b) { b.ChangedFile("keep.txt", "keep", "k2"); },
                     Failure(patchFileInUse, "keep.txt"),
                     [](FaultyFolder& f) { f.Fail(FaultyFolder::renameFrom, "keep.txt"); }},
        // The first failure in item order is the one reported, although the
        // later one is found first.
        RollbackCase{"FileInUseBeforeAFileWithOtherContent",
                     [](DiffBody& b) {
                         // The file bin/run does not hold "x", which reading it shows, while the
                         // fault on keep.txt appears only when that file is renamed.
                         b.ChangedFile("keep.txt", "keep", "k2").ChangedFile("bin\\run", "x", "y");
                     },
                     Failure(patchFileInUse, "keep.txt"),
                     [](FaultyFolder& f) { f.Fail(FaultyFolder::renameFrom, "keep.txt"); }},
        RollbackCase{"NewFileCannotBeNamed",
                     [](DiffBody& b) { b.ChangedFile("keep.txt", "keep", "k2"); },
                     Failure(patchFileCreate, "keep.txt"),
                     [](FaultyFolder& f) { f.Fail(FaultyFolder::createFile, "keep.txt"); }},
        RollbackCase{"CancelWhileADeletionIsChecked",
                     [](DiffBody& b) { b.DeletedFile("keep.txt", "keep"); }, kCancelled,
                     [](FaultyFolder&) {},
                     [](const Note& n) { return n.kind != notifyCurrentFile; }},
        RollbackCase{"BlockThatReadsPastTheBody",
                     [](DiffBody& b) {
                         DataBlock block;
                         // The command announces 63 literal bytes but brings none. The end mark
                         // behind it is too short to fill them, so the read meets the end of the
                         // body, and the outcome is a file error rather than a damaged patch.
                         block.commands = {{Command::literal, 63, 0, {}}};
                         b.AddedFile("t.txt", CrcOf(""), block);
                     },
                     Outcome{Outcome::fileError, 0, {}, CFileException::endOfFile}}));

TEST_F(MkPatchTest, CancellingAtAWarningRollsBack) {
    MakeOldVersion();
    const TreePicture before = PictureOf(Target());
    // Refuses at the first warning and agrees to everything else.
    m_answer = [](const Note& n) { return n.kind != notifyWarning; };
    DiffBody body;
    // The added file comes first, so there is something to undo when the missing file brings up
    // the warning.
    body.AddedFile("docs\\c.txt", "c").DeletedFile("nothere.txt", "x");
    EXPECT_EQ(Apply(body.End()), kCancelled);
    EXPECT_EQ(PictureOf(Target()), before);
}

TEST_F(MkPatchTest, CancellingTheCheckChangesNothing) {
    MakeOldVersion();
    const TreePicture before = PictureOf(Target());
    m_answer = [](const Note& n) { return n.kind != notifyChecking; };
    EXPECT_EQ(Apply(FullDiff().End()), kCancelled);
    EXPECT_EQ(PictureOf(Target()), before);
    // There is no note about a rollback, because the run stopped before it applied an item.
    EXPECT_EQ(NoteKinds(), std::vector<int>{notifyChecking});
}

// The last item gives the user no more chance to stop the run, but the run
// still waits for the disk before its commit point: a stop asked for then
// must undo it, not commit it.
TEST_F(MkPatchTest, CancellingWhileTheNewFilesAreSyncedRollsBack) {
    MakeOldVersion();
    const TreePicture before = PictureOf(Target());
    bool bCancel = false;
    // Reads the flag by reference at each note, so the answers are all true until the sync hook
    // sets it.
    m_answer = [&bCancel](const Note&) { return !bCancel; };
    auto folder = Faulty();
    // Must be set while the test still owns the folder. The hook runs inside Apply, after the last
    // item and before the commit point.
    folder->m_onSync = [&bCancel] { bCancel = true; };
    EXPECT_EQ(Apply(FullDiff().End(), std::move(folder)), kCancelled);
    EXPECT_EQ(PictureOf(Target()), before);
    EXPECT_EQ(m_notes.back().kind, notifyRollingBack);
}

TEST_F(MkPatchTest, ApplyingTheSameDiffTwiceFailsAndChangesNothing) {
    MakeOldVersion();
    ASSERT_EQ(Apply(FullDiff().End()), Outcome{});
    const TreePicture patched = PictureOf(Target());
    // On the second run the files and folders to delete are already gone, which is only a warning,
    // and adding what exists is no failure either. The first item that cannot pass is the changed
    // file, whose content is no longer the old one.
    EXPECT_EQ(Apply(FullDiff().End()), Failure(patchCrcMismatch, At("docs/a.txt")));
    EXPECT_EQ(PictureOf(Target()), patched);
    EXPECT_EQ(CountKeptCopies(Target()), 0);
}

// ---- a damaged or hostile list is refused before anything changes

struct RefusedCase {
    // The tail is raw bytes rather than a body, because several cases hold a record or end mark
    // that is cut off or wrong.
    const char* name;
    std::string tail; // bytes after the full diff
    Outcome expected;
};

std::string TailOf(const DiffBody& body) {
    return body.Bytes();
}

// Two refusals are told apart: content that breaks the rules of the format, and a body that ends
// before a record or block is complete.
const Outcome kDamaged = Failure(patchDamaged);
const Outcome kEndOfFile{Outcome::fileError, 0, {}, CFileException::endOfFile};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class PatchRefusal : public MkPatchTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(PatchRefusal, ChangesNothing) {
    const RefusedCase& c = GetParam();
    MakeOldVersion();
    const TreePicture before = PictureOf(Target());
    const TreePicture outside = PictureOf(Outside());
    DiffBody body = FullDiff();
    // Raw adds the bytes as they are and no end mark follows, so each tail has to bring its own
    // unless its absence is what the case tests.
    EXPECT_EQ(Apply(body.Raw(c.tail)), c.expected);
    EXPECT_EQ(PictureOf(Target()), before);
    EXPECT_EQ(PictureOf(Outside()), outside);
    // The check is the only phase reached. The bad tail lies behind a full valid diff, so this
    // also shows that the whole list is read before the first item is applied.
    EXPECT_EQ(NoteKinds(), std::vector<int>{notifyChecking});
}

// Wraps a path in an otherwise correct record with an end mark, so that the name alone can cause
// the refusal.
RefusedCase Hostile(const char* name, const std::string& path) {
    return {name, TailOf(DiffBody().AddedFile(path, "x").End()), kDamaged};
}

// In BlockLongerThanTheBody the record is complete, 4 + 9 + 1 = 14 bytes, but the block length of
// 1000 behind it has no data. Names are refused for their form alone, so even a path that would
// end inside the target, such as the one with a single dot, counts as damage.
INSTANTIATE_TEST_SUITE_P(
    Lists, PatchRefusal,
    ::testing::Values(
        RefusedCase{"KindZero", TailOf(DiffBody().Record(0, 1, "a").End()), kDamaged},
        RefusedCase{"KindNine", TailOf(DiffBody().Record(9, 1, "a").End()), kDamaged},
        RefusedCase{"WrongEndMark", TailOf(DiffBody().End(0xF7B8256A)), kDamaged},
        RefusedCase{"RecordOf274Bytes",
                    TailOf(DiffBody().DeletedFolder(std::string(274, 'a')).End()), kDamaged},
        RefusedCase{"RecordWithoutName", TailOf(DiffBody().Record(2, 4, Dword(0)).End()), kDamaged},
        RefusedCase{"EmptyRecord", TailOf(DiffBody().Record(1, 0, "").End()), kDamaged},
        RefusedCase{"NoEndMark", "", kEndOfFile},
        RefusedCase{"EndMarkCut", "\x80\xF7\xB8", kEndOfFile},
        RefusedCase{"BlockLongerThanTheBody",
                    TailOf(DiffBody().Record(4, 14, Dword(0) + std::string(9, '\0') + "z")) +
                        Dword(1000),
                    kEndOfFile},
        Hostile("ParentFolder", "..\\escaped.txt"), Hostile("ParentFolderAlone", ".."),
        Hostile("ParentFolderInside", "docs\\..\\..\\escaped.txt"),
        Hostile("CurrentFolder", ".\\x.txt"), Hostile("EmptyComponent", "docs\\\\x.txt"),
        Hostile("LeadingSeparator", "\\tmp\\x.txt"), Hostile("TrailingSeparator", "docs\\"),
        Hostile("Drive", "C:\\x.txt"), Hostile("DriveRelative", "c:x.txt"),
        Hostile("NativeSeparatorInAName", "docs/../../x.txt"),
        Hostile("ZeroByteInAName", std::string("x\0y", 3))));

// ---- warnings: the run goes on and succeeds

struct WarningCase {
    // The path is relative to the target and uses the system's separator, while the warning
    // carries the full path.
    const char* name;
    DiffBody body;
    int code;
    const char* path;
};

void PrintTo(const WarningCase& c, std::ostream* os) {
    *os << c.name;
}

class PatchWarning : public MkPatchTest, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(PatchWarning, IsReportedAndTheRunSucceeds) {
    const WarningCase& c = GetParam();
    MakeOldVersion();
    DiffBody body = c.body;
    EXPECT_EQ(Apply(body.End()), Outcome{});
    // Exactly one is expected, and the test stops otherwise, since the next lines read the first
    // entry.
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0].code, c.code);
    EXPECT_EQ(Warnings()[0].name, At(c.path));
    const std::vector<int> kinds = NoteKinds();
    // Success alone would not show how the run got there, so the notes must include the commit and
    // no rollback.
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), notifyCommitting), kinds.end());
    EXPECT_EQ(std::find(kinds.begin(), kinds.end(), notifyRollingBack), kinds.end());
}

// The first four are noticed when the item finds nothing, or something of the wrong type, at its
// path. The last one shows up only at commit: docs still holds files then, so it stays where it
// is.
INSTANTIATE_TEST_SUITE_P(
    Items, PatchWarning,
    ::testing::Values(WarningCase{"FolderToDeleteMissing", DiffBody().DeletedFolder("nothere"),
                                  warnFolderToDeleteMissing, "nothere"},
                      WarningCase{"FolderToDeleteIsAFile", DiffBody().DeletedFolder("keep.txt"),
                                  warnFolderToDeleteIsFile, "keep.txt"},
                      WarningCase{"FileToDeleteMissing",
                                  DiffBody().DeletedFile("docs\\nothere", "x"),
                                  warnFileToDeleteMissing, "docs/nothere"},
                      WarningCase{"FileToDeleteIsAFolder", DiffBody().DeletedFile("docs", "x"),
                                  warnFileToDeleteIsFolder, "docs"},
                      WarningCase{"FolderToDeleteIsNotEmptyAtCommit",
                                  DiffBody().DeletedFolder("docs"), warnFolderNotRemoved, "docs"}));

// The kept copy's name is made at random: this folder refuses to delete any
// kept copy that holds data (the empty file that reserves a name goes).
class KeptCopiesStay : public FaultyFolder {
public:
    using FaultyFolder::FaultyFolder;
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix ~KP. If the query fails, or the file is empty, the deletion goes to the base class as
    // usual.
    platform::OsError DeleteFile(const std::string& relative) const override {
        platform::FileInfo info;
        const bool keptCopy = fs::path(relative).filename().string().rfind("~KP", 0) == 0;
        if (keptCopy && Query(relative, info) == 0 && info.size > 0)
            return EBUSY;
        return FaultyFolder::DeleteFile(relative);
    }
};

TEST_F(MkPatchTest, KeptCopyThatCannotBeDeletedIsAWarningAtCommit) {
    MakeOldVersion();
    DiffBody body;
    body.ChangedFile("keep.txt", "keep", "k2");
    // The outcome is still a success: the new version is in place, and a leftover old copy does
    // not justify undoing the run.
    EXPECT_EQ(Apply(body.End(), std::make_unique<KeptCopiesStay>(Target())), Outcome{});
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0].code, warnFileNotDeleted);
    // The random name is known only from the warning, so the test checks that the copy lies
    // directly in the target, beside the file it came from, and then reads it there.
    EXPECT_EQ(fs::path(Warnings()[0].name).parent_path(), fs::path(Target()));
    EXPECT_EQ(ReadFile(Warnings()[0].name), "keep");
    EXPECT_EQ(ReadFile(At("keep.txt")), "k2");
}

// ---- an added folder that exists already

TEST_F(MkPatchTest, AnExistingAddedFolderKeepsItsStateAndIsNotUndone) {
    MakeOldVersion();
    const TreePicture before = PictureOf(Target());
    DiffBody body;
    // The item asks for a read-only folder with another time, and the failing item after it forces
    // a rollback. A rollback that took docs for its own creation would try to remove it.
    body.AddedFolder("docs", kReadOnly, kTime2020).FolderInfo("nothere", 0);
    EXPECT_EQ(Apply(body.End()), Failure(patchFolderMissing, At("nothere")));
    EXPECT_EQ(PictureOf(Target()), before);
    // Even when the run succeeds, the attribute and time of the item are not given to a folder
    // that was there before.
    ASSERT_EQ(Apply(DiffBody().AddedFolder("docs", kReadOnly, kTime2020).End()), Outcome{});
    EXPECT_EQ(PictureOf(Target()), before);
}

// ---- the target is the folder the run started with, whatever its path
// names later

struct SwapCase {
    // The case that swaps at the rollback needs the failing tail, because that note is sent only
    // when a run is undone.
    const char* name;
    int swapAt;       // the report at which the target's path is given to a decoy
    bool failingTail; // a last item that fails, so that the run rolls back
};

void PrintTo(const SwapCase& c, std::ostream* os) {
    *os << c.name;
}

class PatchTargetSwapped : public MkPatchTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(PatchTargetSwapped, CommitAndRollbackStayInTheOriginalFolder) {
    const SwapCase& c = GetParam();
    MakeOldVersion();
    const TreePicture before = PictureOf(Target());
    // The decoy is a full copy, so an operation that went by path would find what it expects there
    // and succeed, and the change would show in the picture.
    fs::copy(Target(), m_scratch / "decoy", fs::copy_options::recursive);
    const TreePicture decoy = PictureOf(m_scratch / "decoy");
    m_answer = [&](const Note& note) {
        if (note.kind == c.swapAt) {
            // Runs in the middle of Apply, at the chosen note. The original folder lives on under
            // another name, and the old path now leads to the decoy through a link.
            fs::rename(Target(), m_scratch / "moved");
            fs::create_directory_symlink(m_scratch / "decoy", Target());
        }
        return true;
    };
    DiffBody body = FullDiff();
    if (c.failingTail)
        body.FolderInfo("nothere", 0);
    const Outcome outcome = Apply(body.End());

    EXPECT_EQ(PictureOf(m_scratch / "decoy"), decoy);
    if (c.failingTail) {
        EXPECT_EQ(outcome.kind, Outcome::patchFailure);
        // The rollback must have restored the original folder under its new name.
        EXPECT_EQ(PictureOf(m_scratch / "moved"), before);
    } else {
        EXPECT_EQ(outcome, Outcome{});
        // A deletion of the full diff and the removal of the kept copies show that the commit
        // worked on the moved folder.
        EXPECT_FALSE(fs::exists(m_scratch / "moved/docs/gone.txt"));
        EXPECT_EQ(CountKeptCopies(m_scratch / "moved"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Swaps, PatchTargetSwapped,
                         ::testing::Values(SwapCase{"AtCommit", notifyCommitting, false},
                                           SwapCase{"AtRollback", notifyRollingBack, true}));

// ---- a missing target folder is created, and removed again by a rollback

TEST_F(MkPatchTest, AMissingTargetIsCreatedInItsParent) {
    // Removes an empty folder only, so this relies on the old version not having been made in this
    // test.
    fs::remove(Target());
    DiffBody body;
    body.AddedFile("a\\b.txt", "b");
    // The end mark goes into a copy, so that body stays open and can take the failing item for the
    // second run.
    ASSERT_EQ(Apply(DiffBody(body).End()), Outcome{});
    EXPECT_EQ(ReadFile(At("a/b.txt")), "b");

    fs::remove_all(Target());
    EXPECT_EQ(Apply(body.FolderInfo("nothere", 0).End()),
              Failure(patchFolderMissing, At("nothere")));
    // Both the folder inside and the target itself were made by the run, so the rollback has to
    // remove them all.
    EXPECT_FALSE(fs::exists(Target()));
}

// ---- attributes and times

struct PermissionCase {
    // Used by two suites: one gives the attributes to an existing file, the other to the new
    // version of a changed file.
    const char* name;
    fs::perms old;
    int attributes;
    fs::perms expected;
};

void PrintTo(const PermissionCase& c, std::ostream* os) {
    *os << c.name;
}

class PatchPermissions : public MkPatchTest,
                         public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(PatchPermissions, FollowTheAttributeByte) {
    const PermissionCase& c = GetParam();
    WriteFile(At("f"), "f");
    fs::permissions(At("f"), c.old);
    ASSERT_EQ(Apply(DiffBody().FileInfo("f", "f", c.attributes, kTime2020 + 7).End()), Outcome{});
    EXPECT_EQ(PermsOf(At("f")), c.expected);
    EXPECT_EQ(FileTimeOf(At("f")), kTime2020 + 7);
}

// Execute is set where read is set, so 0640 becomes 0750, and cleared everywhere, so 0751 becomes
// 0640. Read-only takes away all write bits, 0664 to 0444, but clearing it gives write back to the
// owner alone, 0444 to 0644.
INSTANTIATE_TEST_SUITE_P(
    Bits, PatchPermissions,
    ::testing::Values(PermissionCase{"ExecuteSet", fs::perms(0640), kExecutable, fs::perms(0750)},
                      PermissionCase{"ExecuteCleared", fs::perms(0751), kArchive, fs::perms(0640)},
                      PermissionCase{"ReadOnlySet", fs::perms(0664), kReadOnly, fs::perms(0444)},
                      PermissionCase{"ReadOnlyCleared", fs::perms(0444), 0, fs::perms(0644)},
                      PermissionCase{"HiddenAndSystemIgnored", fs::perms(0600), 0x0B,
                                     fs::perms(0600)}));

// The new version of a changed file keeps the old one's permission bits
// (a private file stays private) but for read-only and execute.
class PatchChangedPermissions : public MkPatchTest,
                                public ::testing::WithParamInterface<PermissionCase> {};

// The new content must not get default permissions. The bits are taken over from the old file
// first, and then the attributes change only write and execute.
TEST_P(PatchChangedPermissions, KeepTheOldBits) {
    const PermissionCase& c = GetParam();
    WriteFile(At("f"), "old");
    fs::permissions(At("f"), c.old);
    ASSERT_EQ(Apply(DiffBody().ChangedFile("f", "old", "new", c.attributes).End()), Outcome{});
    EXPECT_EQ(ReadFile(At("f")), "new");
    EXPECT_EQ(PermsOf(At("f")), c.expected);
}

// With 0600 the execute attribute gives 0700, as group and others cannot read. Likewise 0440
// without read-only becomes 0640: the owner may write again and the group keeps just its read bit.
INSTANTIATE_TEST_SUITE_P(
    Bits, PatchChangedPermissions,
    ::testing::Values(PermissionCase{"Private", fs::perms(0600), kArchive, fs::perms(0600)},
                      PermissionCase{"PrivateExecutable", fs::perms(0600), kExecutable,
                                     fs::perms(0700)},
                      PermissionCase{"GroupReadable", fs::perms(0640), kArchive, fs::perms(0640)},
                      PermissionCase{"ExecuteCleared", fs::perms(0755), kArchive, fs::perms(0644)},
                      PermissionCase{"MadeReadOnly", fs::perms(0664), kReadOnly, fs::perms(0444)},
                      PermissionCase{"NoLongerReadOnly", fs::perms(0440), 0, fs::perms(0640)}));

TEST_F(MkPatchTest, AReadOnlyAddedFolderStillReceivesItsContent) {
    DiffBody body;
    // The folder comes before its file in the diff, so its state has to be applied after the file
    // is in it. Set at once, the missing write permission could stop the file from being created,
    // and creating the file would change the folder's time.
    body.AddedFolder("ro", kReadOnly, kTime2004).AddedFile("ro\\f.txt", "f");
    ASSERT_EQ(Apply(body.End()), Outcome{});
    EXPECT_EQ(ReadFile(At("ro/f.txt")), "f");
    // Masks the write bits of owner, group and others, none of which may be left.
    EXPECT_EQ(PermsOf(At("ro")) & fs::perms(0222), fs::perms::none);
    EXPECT_EQ(FileTimeOf(At("ro")), kTime2004);
}

TEST_F(MkPatchTest, ARollbackGivesAReplacedReadOnlyFileItsModeBack) {
    MakeOldVersion();
    // A mode without any write bit: the rollback must bring back exactly this one, not the mode
    // that the new version received.
    fs::permissions(At("ro.txt"), fs::perms(0550));
    const TreePicture before = PictureOf(Target());
    DiffBody body;
    body.ChangedFile("ro.txt", "read only", "new").FolderInfo("nothere", 0);
    EXPECT_EQ(Apply(body.End()), Failure(patchFolderMissing, At("nothere")));
    EXPECT_EQ(PictureOf(Target()), before);
}

} // namespace

namespace {

// Folder times beyond 2262 do not fit 64-bit nanoseconds; a rollback still
// puts them back as they were.
TEST_F(MkPatchTest, ARollbackRestoresFolderTimesFarInTheFuture) {
    MakeOldVersion();
    // Counted in 100 ns units from 1601, this is about 685 years, so it falls in 2286. Counted
    // from 1970 it is about 9.97e18 nanoseconds, more than the 9.22e18 that a signed 64-bit number
    // holds.
    constexpr uint64_t kYear2286 = 0x0300000000000000ull;
    // The times are set after the old version is made, since creating entries would change them
    // again. The target gets one unit more, so that mixing up the two folders would show.
    SetFileTime(At("docs"), kYear2286);
    SetFileTime(Target(), kYear2286 + 1);
    const TreePicture before = PictureOf(Target());
    DiffBody body = FullDiff();
    EXPECT_EQ(Apply(body.FolderInfo("nothere", 0).End()),
              Failure(patchFolderMissing, At("nothere")));
    EXPECT_EQ(PictureOf(Target()), before);
}

} // namespace

namespace {

// ---- what a rollback cannot undo is reported, and the rest is undone

struct RollbackWarningCase {
    // The items must succeed and are then undone because of a failing item that the test adds. The
    // fault has to strike during the undoing only, or the run would end with another failure.
    const char* name;
    DiffBody items; // before the failing item
    Faults faults;
    int code;
    const char* path;  // relative to the target
    const char* path2; // relative; "~KP" for the kept copy
};

void PrintTo(const RollbackWarningCase& c, std::ostream* os) {
    *os << c.name;
}

class PatchRollbackWarning : public MkPatchTest,
                             public ::testing::WithParamInterface<RollbackWarningCase> {};

TEST_P(PatchRollbackWarning, IsReportedWithItsPaths) {
    const RollbackWarningCase& c = GetParam();
    MakeOldVersion();
    auto folder = Faulty();
    c.faults(*folder);
    DiffBody body = c.items;
    // The reported failure is still the one that started the rollback; trouble while undoing comes
    // as a warning beside it.
    EXPECT_EQ(Apply(body.FolderInfo("nothere", 0).End(), std::move(folder)),
              Failure(patchFolderMissing, At("nothere")));
    const std::vector<Note> warnings = Warnings();
    // A single warning means that the other undo steps went through without complaint.
    ASSERT_EQ(warnings.size(), 1u);
    const Note& warning = warnings[0];
    EXPECT_EQ(warning.code, c.code);
    EXPECT_EQ(warning.name, At(c.path));
    // The name of a kept copy is random, so only its folder and its prefix can be compared. It
    // must still exist, because it is now the only place with the old content.
    if (std::string(c.path2) == "~KP") {
        EXPECT_EQ(fs::path(warning.name2).parent_path(), fs::path(warning.name).parent_path());
        EXPECT_EQ(fs::path(warning.name2).filename().string().rfind("~KP", 0), 0u);
        EXPECT_TRUE(fs::exists(warning.name2)) << "the kept copy stays where it is";
    } else {
        EXPECT_EQ(warning.name2, c.path2);
    }
}

// The pattern ~KP* on renaming spares the forward step, which renames keep.txt itself, and stops
// only the way back. In the last case the new keep.txt cannot be deleted, so the old one cannot
// return to its name and the same warning results.
INSTANTIATE_TEST_SUITE_P(
    Failures, PatchRollbackWarning,
    ::testing::Values(
        RollbackWarningCase{"AddedFolderNotRemoved", DiffBody().AddedFolder("x\\y"),
                            [](FaultyFolder& f) { f.Fail(FaultyFolder::removeFolder, "x"); },
                            warnFolderNotRemoved, "x", ""},
        RollbackWarningCase{"AddedFileNotDeleted", DiffBody().AddedFile("x\\y.txt", "y"),
                            [](FaultyFolder& f) { f.Fail(FaultyFolder::deleteFile, "x/y.txt"); },
                            warnAddedFileNotDeleted, "x/y.txt", ""},
        RollbackWarningCase{"FolderOfAnAddedFileNotRemoved",
                            DiffBody().AddedFile("x\\y\\z.txt", "z"),
                            [](FaultyFolder& f) { f.Fail(FaultyFolder::removeFolder, "x"); },
                            warnCreatedFolderNotRemoved, "x", ""},
        RollbackWarningCase{"KeptCopyNotMovedBack",
                            DiffBody().ChangedFile("keep.txt", "keep", "k2"),
                            [](FaultyFolder& f) { f.Fail(FaultyFolder::renameFrom, "~KP*"); },
                            warnKeptCopyNotRestored, "keep.txt", "~KP"},
        RollbackWarningCase{"ChangedFileNotDeleted",
                            DiffBody().ChangedFile("keep.txt", "keep", "k2"),
                            [](FaultyFolder& f) { f.Fail(FaultyFolder::deleteFile, "keep.txt"); },
                            warnKeptCopyNotRestored, "keep.txt", "~KP"}));

// Without write permission on a folder, no kept copy can be made there. A
// superuser writes anyway; the injected failures above cover that case.
TEST_F(MkPatchTest, AFolderWithoutWritePermissionFailsWithCodeEight) {
    MakeOldVersion();
    fs::permissions(At("docs"), fs::perms(0555));
    // Tries a real write, because the permission bits do not tell whether this user is bound by
    // them. A probe that was created is deleted again.
    const bool writable = [&] {
        try {
            WriteFile(At("docs/probe"), "");
        } catch (const std::exception&) {
            return false;
        }
        fs::remove(At("docs/probe"));
        return true;
    }();
    if (writable)
        GTEST_SKIP() << "permissions do not stop this user from writing (superuser)";
    // Gives the folder a fixed old time, so an attempt that touched it without restoring the time
    // would show in the picture.
    SetFileTime(At("docs"), kTime2004);
    const TreePicture before = PictureOf(Target());
    DiffBody body;
    // The new file in the target succeeds and has to be undone when docs refuses the kept copy.
    // The failure names the folder, not the file that was to be changed.
    body.AddedFile("new.txt", "new").ChangedFile("docs\\a.txt", "alpha old content", "a2");
    EXPECT_EQ(Apply(body.End()), Failure(patchNoTempFile, At("docs")));
    EXPECT_EQ(PictureOf(Target()), before);
}

} // namespace

namespace {

// ---- failures that name the kept copy of a changed file

struct KeptCopyFailure {
    // The size is the one the block claims for the old version, which may differ from the real
    // size of the file.
    const char* name;
    uint32_t oldSize;
    Faults faults;
    int code;
};

void PrintTo(const KeptCopyFailure& c, std::ostream* os) {
    *os << c.name;
}

class PatchKeptCopyFailure : public MkPatchTest,
                             public ::testing::WithParamInterface<KeptCopyFailure> {};

TEST_P(PatchKeptCopyFailure, NamesTheKeptCopyAndRollsBack) {
    const KeptCopyFailure& c = GetParam();
    MakeOldVersion();
    const TreePicture before = PictureOf(Target());
    auto folder = Faulty();
    c.faults(*folder);
    DiffBody body = FullDiff();
    // The CRC of the old content is right, so the item passes its check, and the failure can come
    // only later, when the block is applied to the old version.
    body.ChangedFile("keep.txt", CrcOf("keep"), CrcOf("kept"), LiteralBlock("kept", c.oldSize));
    const Outcome outcome = Apply(body.End(), std::move(folder));
    EXPECT_EQ(outcome.kind, Outcome::patchFailure);
    // The outcome is compared field by field, because the random part of the kept copy's name
    // makes a whole expected Outcome impossible.
    EXPECT_EQ(outcome.code, c.code);
    EXPECT_EQ(fs::path(outcome.name).parent_path(), fs::path(Target()));
    EXPECT_EQ(fs::path(outcome.name).filename().string().rfind("~KP", 0), 0u) << outcome.name;
    EXPECT_EQ(PictureOf(Target()), before);
}

// The file keep.txt holds four bytes. The first case claims 99 and fails on the size without any
// fault; the second claims the true 4, so that only the injected fault can stop it.
INSTANTIATE_TEST_SUITE_P(
    Failures, PatchKeptCopyFailure,
    ::testing::Values(
        KeptCopyFailure{"OldVersionOfAnotherSize", 99, [](FaultyFolder&) {}, patchOldSize},
        // Checked, then unreadable: the old version is
        // read where it is, before it is kept.
        KeptCopyFailure{"OldVersionCannotBeOpened", 4,
                        [](FaultyFolder& f) { f.Fail(FaultyFolder::reopenForReading, "keep.txt"); },
                        patchOldOpen}));

} // namespace
