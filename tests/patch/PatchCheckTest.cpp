/*
 * Checks a diff against a target without applying it, and compares the findings with what a real
 * run reports. The first tests state the expected findings outright, for targets damaged in chosen
 * ways. The later table gives no expected result: a case is checked first, then applied to the
 * same target, and the two verdicts must agree. The order matters, because the run changes the
 * target and the check must not. The fixture's Check method also compares pictures of the whole
 * scratch folder, so these tests notice a check that writes something.
 */
#include "patch/PatchCheck.h"

#include "patch/PatchJournal.h"
#include "tests/patch/PatchFixture.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <sys/stat.h>
#include <utility>

using namespace patchtest;
namespace fs = std::filesystem;

namespace {

// A finding in a form that can be compared and printed. The path is relative to the target as the
// check reports it, but Foreseen fills in full paths so that they can be held against those of a
// run.
struct Finding {
    bool failure = false;
    int code = 0;
    std::string path;
    bool operator==(const Finding&) const = default;
};

// Lets gtest print findings in words when two lists differ.
std::ostream& operator<<(std::ostream& out, const Finding& finding) {
    return out << (finding.failure ? "failure " : "warning ") << finding.code << " "
               << finding.path;
}

// Adds to the common fixture an observer of its own, which records the kinds of notice in m_kinds
// and answers with m_bGoOn.
class PatchCheckTest : public PatchFixture {
protected:
    // Checks the body against the target; the target, and everything beside
    // it, must come out of it exactly as it went in, also when the check
    // throws.
    CheckReport Check(const DiffBody& body) {
        // The picture covers the scratch folder and not just the target, so a file left beside the
        // target is noticed too.
        const TreePicture before = PictureOf(m_scratch.Path());
        auto expectUnchanged = [&] {
            EXPECT_EQ(PictureOf(m_scratch.Path()), before) << "a check changes nothing";
        };
        BodyStream stream(body.Bytes());
        try {
            CheckReport report = CheckPatch(stream.stream, Target(), Observe, this);
            expectUnchanged();
            return report;
        } catch (...) {
            // The exception goes on to the caller: a diff refused by an exception is a result that
            // the agreement test compares with the run's.
            expectUnchanged();
            throw;
        }
    }

    // The old version as `prepare` leaves it, and the body ended (an empty
    // one stands for the fixture's diff of every item kind).
    DiffBody PrepareCase(const std::function<void(const std::string&)>& prepare,
                         const DiffBody& body) {
        // The old version has to be there first, since `prepare` edits or removes parts of it.
        MakeOldVersion();
        prepare(Target());
        // End() works on a copy, so the body held by the test parameter stays as it was. Emptiness
        // has to be tested before the end is added, and a case must therefore pass a body that is
        // not ended yet.
        DiffBody ended = body.Bytes().empty() ? FullDiff() : body;
        ended.End();
        return ended;
    }

    // Keeps the order of the report, so comparing two of these lists also compares the order of
    // the findings.
    static std::vector<Finding> Findings(const CheckReport& report) {
        std::vector<Finding> findings;
        for (const CheckFinding& finding : report.findings)
            findings.push_back({finding.bFailure, finding.nCode, finding.strPath});
        return findings;
    }

    // Hides the observer of the base class in this class and its tests. Apply still uses the
    // base's, so notices of a run go to the base's notes and not to m_kinds.
    static bool Observe(const PatchNotify* notify, void* self) {
        auto* test = static_cast<PatchCheckTest*>(self);
        test->m_kinds.push_back(notify->nKind);
        return test->m_bGoOn;
    }

    // Not cleared between checks: a second check in the same test adds to it.
    std::vector<int> m_kinds;
    // False makes the observer ask for a stop at the first notice it gets.
    bool m_bGoOn = true;
};

TEST_F(PatchCheckTest, ADiffMadeFromTheTargetWouldApplyAndNothingChanges) {
    MakeOldVersion();
    const CheckReport report = Check(FullDiff().End());
    EXPECT_TRUE(report.WouldApply());
    EXPECT_EQ(Findings(report), std::vector<Finding>{});
    EXPECT_FALSE(report.bInterruptedRun);
    EXPECT_EQ(m_kinds.front(), notifyChecking);
    // FullDiff holds ten items: two deletions, two added folders, two added files, two changed
    // files, one file info and one folder info.
    EXPECT_EQ(std::count(m_kinds.begin(), m_kinds.end(), notifyApplyingItem), 10)
        << "every item is announced";
    EXPECT_FALSE(fs::exists(At(kJournalName)));
}

// One damaged target and the findings expected for it, in the order of the report.
struct MismatchCase {
    const char* name;
    // What makes the target (given by its path) differ from the old version.
    std::function<void(const std::string&)> damage;
    DiffBody body; // none: the fixture's diff of every item kind
    std::vector<Finding> findings;
};

// Without this gtest would print the case as raw bytes.
void PrintTo(const MismatchCase& c, std::ostream* out) {
    *out << c.name;
}

class PatchCheckMismatch : public PatchCheckTest,
                           public ::testing::WithParamInterface<MismatchCase> {};

// The expected verdict is worked out from the expected findings: a single failure means the diff
// would not apply, while warnings alone leave WouldApply true, as with the missing entries to
// delete.
TEST_P(PatchCheckMismatch, ReportsEveryItemThatWouldFail) {
    const CheckReport report = Check(PrepareCase(GetParam().damage, GetParam().body));
    EXPECT_EQ(Findings(report), GetParam().findings);
    EXPECT_EQ(report.WouldApply(),
              !std::any_of(GetParam().findings.begin(), GetParam().findings.end(),
                           [](const Finding& f) { return f.failure; }));
}

void Nothing(const std::string&) {}

// The name becomes part of the test's name, so it has to be unique in the list and made of letters
// and digits.
std::string CaseName(const ::testing::TestParamInfo<MismatchCase>& param) {
    return param.param.name;
}

// Later items are judged by what earlier ones would have done. fresh.txt is added as "first" and
// changed to "second", which the file info then accepts; the last change expects other content and
// is the one failure. Likewise, once the folder "new" can't be made, the items inside it add no
// findings of their own, so one cause gives one failure.
INSTANTIATE_TEST_SUITE_P(
    Targets, PatchCheckMismatch,
    ::testing::Values(
        MismatchCase{"EveryFailureNotOnlyTheFirst",
                     [](const std::string& root) {
                         // The findings come in the order of the diff's items and not of these
                         // edits: FullDiff deletes docs/gone.txt first, then changes docs/a.txt,
                         // then ro.txt.
                         WriteFile(root + "/docs/a.txt", "edited by hand");
                         fs::remove(root + "/ro.txt");
                         WriteFile(root + "/docs/gone.txt", "edited too");
                     },
                     DiffBody(),
                     {{true, patchCrcMismatch, "docs/gone.txt"},
                      {true, patchCrcMismatch, "docs/a.txt"},
                      {true, patchFileMissing, "ro.txt"}}},
        MismatchCase{
            "MissingEntriesToDeleteAreWarnings",
            [](const std::string& root) {
                fs::remove(root + "/docs/gone.txt");
                // The folder has to go before a file can take its name.
                fs::remove(root + "/empty");
                WriteFile(root + "/empty", "a file now");
            },
            DiffBody().DeletedFile("docs\\gone.txt", "to be deleted").DeletedFolder("empty"),
            {{false, warnFileToDeleteMissing, "docs/gone.txt"},
             {false, warnFolderToDeleteIsFile, "empty"}}},
        MismatchCase{"AFileInTheWayOfANewFolderHidesWhatGoesInside",
                     [](const std::string& root) { WriteFile(root + "/new", "in the way"); },
                     DiffBody()
                         .AddedFolder("new")
                         .AddedFile("new\\a.txt", "a")
                         .AddedFile("other\\b.txt", "b")
                         .FolderInfo("new", 0),
                     {{true, patchFolderCreate, "new"}}},
        MismatchCase{"AFileInTheWayOfANewFilesFolder",
                     [](const std::string& root) { WriteFile(root + "/sub", "in the way"); },
                     DiffBody().AddedFile("sub\\deeper\\a.txt", "a"),
                     {{true, patchFileCreate, "sub/deeper/a.txt"}}},
        MismatchCase{"AFileTheDiffDeletesMakesRoomForAFolder",
                     Nothing,
                     DiffBody()
                         .DeletedFile("keep.txt", "keep")
                         .AddedFolder("keep.txt")
                         .AddedFile("keep.txt\\in.txt", "in")
                         .FolderInfo("keep.txt", 0),
                     {}},
        MismatchCase{"AFileAddedEarlierIsTakenWithItsNewContent",
                     Nothing,
                     DiffBody()
                         .AddedFile("fresh.txt", "first")
                         .ChangedFile("fresh.txt", "first", "second")
                         .FileInfo("fresh.txt", "second", 0)
                         .ChangedFile("fresh.txt", "not what was added", "x"),
                     {{true, patchCrcMismatch, "fresh.txt"}}},
        // The run would roll back at the failure: its commit never comes.
        MismatchCase{"AFailureLeavesOutTheWarningsOfTheCommit",
                     [](const std::string& root) { WriteFile(root + "/keep.txt", "edited"); },
                     DiffBody().DeletedFolder("docs").ChangedFile("keep.txt", "keep", "kept"),
                     {{true, patchCrcMismatch, "keep.txt"}}},
        MismatchCase{"AFolderToUpdateThatIsMissing",
                     [](const std::string& root) { fs::remove(root + "/empty"); },
                     DiffBody().FolderInfo("empty", 0).FolderInfo("docs", 0),
                     {{true, patchFolderMissing, "empty"}}}),
    CaseName);

TEST_F(PatchCheckTest, AMissingTargetIsCreatedOnlyInAFolderThatExists) {
    const DiffBody body = DiffBody().AddedFile("a.txt", "a").End();
    EXPECT_TRUE(Check(body).WouldApply()) << "the scratch folder holds the missing target";
    fs::remove_all(Target());
    BodyStream stream(body.Bytes());
    // Calls CheckPatch directly because Check only knows the usual target. That folder has just
    // been removed, so the parent of the path given here does not exist either.
    const CheckReport report =
        CheckPatch(stream.stream, Target() + "/missing/deeper", nullptr, nullptr);
    // Paths are relative to the target, so a failure of the target itself has the empty path.
    EXPECT_EQ(Findings(report), (std::vector<Finding>{{true, patchFolderCreate, ""}}));
}

TEST_F(PatchCheckTest, TheJournalOfAnInterruptedRunIsNoted) {
    MakeOldVersion();
    // The content is no real journal: the file's presence is enough for the note. Check also makes
    // sure that the journal is still there unchanged afterwards.
    WriteFile(At(kJournalName), "whatever a run left");
    EXPECT_TRUE(Check(DiffBody().End()).bInterruptedRun);
}

TEST_F(PatchCheckTest, DamageAfterFailuresStillRefusesTheDiff) {
    MakeOldVersion();
    WriteFile(At("keep.txt"), "edited");
    // keep.txt already fails as edited, and the bad record comes after it. The check must go on
    // reading past a failure and then throw, rather than return a report with that one finding.
    const DiffBody body = DiffBody().ChangedFile("keep.txt", "keep", "new").Record(9, 4, "abcd");
    BodyStream stream(body.Bytes());
    try {
        CheckPatch(stream.stream, Target(), nullptr, nullptr);
        ADD_FAILURE() << "a damaged list was taken";
    } catch (const CMkPatchException& e) {
        EXPECT_EQ(e.m_nCode, patchDamaged);
    }
}

TEST_F(PatchCheckTest, TheObserverCanStopTheCheck) {
    MakeOldVersion();
    // The very first notice is answered with false, and the check must end with the exception for
    // a cancelled run instead of a report.
    m_bGoOn = false;
    BodyStream stream(FullDiff().End().Bytes());
    EXPECT_THROW(CheckPatch(stream.stream, Target(), Observe, this), CUserException);
}

// The check before a run and the run itself must come to the same verdict:
// each case is checked, then applied to the same (unchanged) target.
struct AgreementCase {
    const char* name;
    // A plain function pointer, so a lambda in the table may not capture anything.
    void (*prepare)(const std::string& target); // after the old version is made
    DiffBody body;                              // none: the fixture's diff of every item kind
    // A body of megabytes is made by the test that uses it, not by every
    // process of the suite as it starts.
    DiffBody (*makeBody)() = nullptr;
};

void PrintTo(const AgreementCase& c, std::ostream* out) {
    *out << c.name;
}

class DryRunAgreesWithTheRun : public PatchCheckTest,
                               public ::testing::WithParamInterface<AgreementCase> {};

// The failure the check foresees first, as the run would report it, and the
// warnings before it.
Outcome Foreseen(const std::string& target, const CheckReport& report,
                 std::vector<Finding>& warnings) {
    // The empty path stands for the target itself; joining it as usual would leave a slash at the
    // end that the run's name does not have.
    auto fullPath = [&](const std::string& relative) {
        return relative.empty() ? target : target + "/" + relative;
    };
    // Stops at the first failure, because the run goes no further than that. Findings after it are
    // dropped, and the warnings before it are handed out through the last parameter.
    for (const CheckFinding& finding : report.findings) {
        if (finding.bFailure)
            return Failure(finding.nCode, fullPath(finding.strPath));
        warnings.push_back({false, finding.nCode, fullPath(finding.strPath)});
    }
    // No failure was foreseen, so the default outcome stands for success.
    return {};
}

// A kept copy's name is made by the run; the check names the entry that
// would be kept. Both come out as the folder the copy is kept in.
std::string KeptIn(const std::string& path) {
    // "docs/~KP1" becomes "docs/(kept)". In a path without a slash rfind gives npos, and adding 1
    // wraps it to 0, so the result is just "(kept)".
    return path.substr(0, path.rfind('/') + 1) + "(kept)";
}

std::string Unkept(const std::string& path) {
    // Looks at the last part of the path only, so a folder whose name starts with ~KP changes
    // nothing. A name shorter than three characters simply compares unequal.
    return path.compare(path.rfind('/') + 1, 3, "~KP") == 0 ? KeptIn(path) : path;
}

// Names are brought to a common form before they are compared, since the name of a kept copy
// exists only once the run has made it.
TEST_P(DryRunAgreesWithTheRun, OnTheVerdictAndTheWarnings) {
    const DiffBody body = PrepareCase(
        GetParam().prepare, GetParam().makeBody ? GetParam().makeBody() : GetParam().body);
    Outcome foreseen;
    std::vector<Finding> foreseenWarnings;
    try {
        foreseen = Foreseen(Target(), Check(body), foreseenWarnings);
    } catch (const CMkPatchException& e) {
        // A check may also refuse a diff by throwing. That counts as a foreseen failure, with the
        // code and name of the exception.
        foreseen = Failure(e.m_nCode, e.m_strName);
    }

    // Has to come after the check, as it changes the target that the check must see as prepared.
    Outcome outcome = Apply(body);
    outcome.name = Unkept(outcome.name);
    // For this failure the run names the kept copy and the check names the entry, so the check's
    // side is turned into the same "(kept)" form.
    if (foreseen.code == patchOldSize)
        foreseen.name = KeptIn(foreseen.name);
    EXPECT_EQ(outcome, foreseen);
    // Warnings are compared only for a run that succeeded; after a failure the code and the name
    // have to be enough.
    if (outcome.kind != Outcome::success)
        return;
    // The run gives warnings of its commit in an order of its own.
    std::multiset<std::pair<int, std::string>> warnings, foreseenSet;
    // The multiset ignores the order but still counts repeats, so a warning given twice by one
    // side and once by the other is a difference.
    for (const Note& note : Warnings())
        warnings.emplace(note.code, Unkept(note.name));
    // Only the warning about a file that could not be deleted concerns a kept copy; other warnings
    // keep the path of their entry.
    for (const Finding& finding : foreseenWarnings)
        foreseenSet.emplace(finding.code, finding.code == warnFileNotDeleted ? KeptIn(finding.path)
                                                                             : finding.path);
    EXPECT_EQ(warnings, foreseenSet);
}

void AsItIs(const std::string&) {}

void ChangedFileMissing(const std::string& root) {
    fs::remove(root + "/docs/a.txt");
}

// Takes the full path of a file, unlike the functions around it that take the target, so the table
// wraps it in lambdas.
void Edited(const std::string& path) {
    WriteFile(path, "edited");
}

void FolderAtKeep(const std::string& root) {
    fs::remove(root + "/keep.txt");
    fs::create_directory(root + "/keep.txt");
}

void FolderAtNew(const std::string& root) {
    fs::create_directory(root + "/new.txt");
}

// The text of the link is "keep", the same as the old content of the file, so its checksum
// matches. Only the kind of the entry can tell that this is not the file to change. The link
// points to nothing.
void LinkAtKeep(const std::string& root) {
    fs::remove(root + "/keep.txt");
    fs::create_symlink("keep", root + "/keep.txt");
}

// Serves two cases: as a folder reached through a link, and as a link whose text "docs" is the old
// content of a change.
void LinkToDocs(const std::string& root) {
    fs::create_symlink("docs", root + "/lnk");
}

// Opening a FIFO for reading normally waits for a writer, so code that opened it like an ordinary
// file could hang here instead of failing.
void FifoAtKeep(const std::string& root) {
    fs::remove(root + "/keep.txt");
    ASSERT_EQ(mkfifo((root + "/keep.txt").c_str(), 0644), 0);
}

void NoEmptyFolder(const std::string& root) {
    fs::remove(root + "/empty");
}

void TargetIsAFile(const std::string& root) {
    // The target is a folder with entries in it by now, so a plain remove would fail.
    fs::remove_all(root);
    WriteFile(root, "a file");
}

// An added file longer than the rebuilt output keeps in memory, whose last
// bytes repeat its first ones: the check reads them back from its scratch.
DiffBody FarRepeat(bool bRightCrc) {
    // 3 << 19 is 1572864 dots, so with the 9 characters before them the literal part is 1572873
    // bytes long.
    const std::string start = "far start", content = start + std::string(3 << 19, '.');
    DataBlock block = LiteralBlock(content);
    // Copies 9 bytes from position 0 of the output, so the file ends in "far start" again.
    block.commands.push_back({Command::repeat, static_cast<uint32_t>(start.size()), 0, {}});
    // "far stars" has the same length and differs in its last character, so the wrong checksum
    // can't be told by size. Both the check and the run have to rebuild the file to the end to see
    // it.
    const uint32_t crc = CrcOf(content + (bRightCrc ? start : std::string("far stars")));
    return DiffBody().AddedFile("far.bin", crc, block);
}

// An empty body stands for the full diff. The block cases get past the old content's checksum and
// fail later: LiteralBlock("kept", 99) claims 99 old bytes where "keep" has 4, while "something
// else" has the right old size but does not match the checksum of "kept".
// FolderToDeleteEmptiedFirst names the two files that MakeOldVersion puts in docs, so a file added
// there would change that case.
const AgreementCase kAgreementCases[] = {
    {"TheFullDiff", AsItIs, {}},
    {"ChangedFileMissing", ChangedFileMissing, {}},
    {"ChangedFileEdited", [](const std::string& root) { Edited(root + "/ro.txt"); }, {}},
    {"DeletedFileEdited", [](const std::string& root) { Edited(root + "/docs/gone.txt"); }, {}},
    {"RetimedFileEdited", [](const std::string& root) { Edited(root + "/bin/run"); }, {}},
    {"FolderWhereAChangedFileIs", FolderAtKeep, DiffBody().ChangedFile("keep.txt", "keep", "kept")},
    {"FolderWhereAnAddedFileGoes", FolderAtNew, DiffBody().AddedFile("new.txt", "new")},
    {"FileWhereAnAddedFolderGoes", AsItIs, DiffBody().AddedFolder("keep.txt")},
    {"FileWhereAnAddedFilesFolderGoes", AsItIs, DiffBody().AddedFile("keep.txt\\in.txt", "in")},
    {"FileWhereAFolderToUpdateIs", AsItIs, DiffBody().FolderInfo("keep.txt", 0)},
    {"LinkWhereAChangedFileIs", LinkAtKeep, DiffBody().ChangedFile("keep.txt", "keep", "kept")},
    {"LinkWhereAnAddedFilesFolderGoes", LinkToDocs, DiffBody().AddedFile("lnk\\in.txt", "in")},
    {"FileWhereAChangedLinkIs", AsItIs,
     DiffBody().ChangedFile("keep.txt", "keep", "kept", kArchive | kLink)},
    {"FifoWhereAChangedFileIs", FifoAtKeep, DiffBody().ChangedFile("keep.txt", "keep", "kept")},
    {"ReadOnlyFileChanged", AsItIs, DiffBody().ChangedFile("ro.txt", "read only", "written")},
    {"MissingFolderToDelete", NoEmptyFolder, DiffBody().DeletedFolder("empty")},
    {"FileWhereAFolderToDeleteIs", AsItIs, DiffBody().DeletedFolder("keep.txt")},
    {"MissingFileToDelete", AsItIs, DiffBody().DeletedFile("none.txt", "x")},
    {"FolderWhereAFileToDeleteIs", AsItIs, DiffBody().DeletedFile("docs", "x")},
    {"FolderToDeleteStillHoldsFiles", AsItIs, DiffBody().DeletedFolder("docs")},
    {"FolderToDeleteEmptiedFirst", AsItIs,
     DiffBody()
         .DeletedFile("docs\\a.txt", "alpha old content")
         .DeletedFile("docs\\gone.txt", "to be deleted")
         .DeletedFolder("docs")},
    {"FolderToDeleteGetsANewFile", AsItIs,
     DiffBody().DeletedFolder("empty").AddedFile("empty\\new.txt", "new")},
    {"AddedFileAlreadyThere", AsItIs, DiffBody().AddedFile("keep.txt", "new")},
    {"AddedFolderAlreadyThere", AsItIs, DiffBody().AddedFolder("docs")},
    {"FileBecomesFolder", AsItIs,
     DiffBody()
         .DeletedFile("keep.txt", "keep")
         .AddedFolder("keep.txt")
         .AddedFile("keep.txt\\in.txt", "in")},
    // No diff maker writes this; the deletion stays pending for the
    // rewritten file, which then makes room for the folder.
    {"DeletedFileChangedThenReplacedByAFolder", AsItIs,
     DiffBody()
         .DeletedFile("keep.txt", "keep")
         .ChangedFile("keep.txt", "keep", "kept")
         .AddedFolder("keep.txt")},
    // The folder goes aside with the file made in it.
    {"FileMadeInAFolderThatAnAddedFileReplaces", AsItIs,
     DiffBody()
         .AddedFile("empty\\a.txt", "a")
         .AddedFile("empty", "now a file")
         .ChangedFile("empty\\a.txt", "a", "b")},
    {"TargetIsAFile", TargetIsAFile, DiffBody().AddedFile("a.txt", "a")},
    {"OldSizeOtherThanTheBlockSays", AsItIs,
     DiffBody().ChangedFile("keep.txt", CrcOf("keep"), CrcOf("kept"), LiteralBlock("kept", 99))},
    {"BlockRebuildsOtherContent", AsItIs,
     DiffBody().ChangedFile("keep.txt", CrcOf("keep"), CrcOf("kept"),
                            LiteralBlock("something else", 4))},
    {"RepeatFromFarBack", AsItIs, {}, [] { return FarRepeat(true); }},
    {"RepeatFromFarBackRebuildsOtherContent", AsItIs, {}, [] { return FarRepeat(false); }},
    {"LinkBlockRebuildsOtherText", LinkToDocs,
     DiffBody().ChangedFile("lnk", CrcOf("docs"), CrcOf("doc2"), LiteralBlock("other", 4),
                            kArchive | kLink)},
};

// Uses the name of the case instead of its index, so a failure names the situation and moving
// entries in the table does not rename tests.
INSTANTIATE_TEST_SUITE_P(Cases, DryRunAgreesWithTheRun, ::testing::ValuesIn(kAgreementCases),
                         [](const ::testing::TestParamInfo<AgreementCase>& param) {
                             return param.param.name;
                         });

} // namespace
