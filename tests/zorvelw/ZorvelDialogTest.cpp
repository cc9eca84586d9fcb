/*
 * Exercises the main dialog's logic with a fake view, an observer that calls straight back and a
 * run procedure chosen by the test. Open builds the dialog, ties the observer to it and
 * initialises it; with -a this also starts the run, whose reports pass through the observer into
 * the dialog before Open returns. Scripted runs end with a code set beforehand, empty ones leave
 * the dialog running, and real ones make a diff of small folders. The last test checks the notice
 * text by itself, without a dialog.
 */
#include "zorvelw/ZorvelDialog.h"

#include "diff/MkDiff.h"
#include "tests/shell/FakeDialogControls.h"
#include "tests/shell/LocaleGuard.h"
#include "zorvelw/RunNotices.h"
#include "zorvelw/ZorvelStrings.h"
#include "zorvelw/ZorvelTemplates.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// 768 MB, so the largest critical size, a third of it, is a round 256 MB.
constexpr uint64_t kMemory = 768ull << 20;

// Keeps one list per call, so the number of lists tells how often the statistics were shown. The
// items are copied because a span does not own what it refers to.
class FakeZorvelView : public FakeDialogControls, public IZorvelDialogView {
public:
    void ShowStatistics(std::span<const CStatItem> items) override {
        statistics.emplace_back(items.begin(), items.end());
    }
    std::vector<std::vector<CStatItem>> statistics;
};

// Hands the run's reports to the dialog at once, as the view does on its
// own thread.
class DirectObserver : public IDiffRunObserver {
public:
    // Has to be set before a run reports anything; Open does so before OnInitDialog, which may
    // already start one.
    CZorvelWDlg* dialog = nullptr;
    void OnRunDone(int code) override { dialog->OnRunDone(code); }
    void OnRunStatus(const char* path, int kind) override { dialog->OnRunStatus(path, kind); }
    void OnCurrentProgress(int position) override { dialog->OnCurrentProgress(position); }
    void OnCompressProgress(int position) override { dialog->OnCompressProgress(position); }
    void OnRunStat(const CDiffProgress& record) override {
        // The record is turned into an item here, so the dialog receives names and sizes and not
        // the engine's record.
        dialog->OnRunStat(MakeStatItem(record));
    }
    void OnRunError(const std::string& reason) override { dialog->OnRunError(reason); }
    void OnLinkLeaving(const std::string& path, const std::string& text) override {
        dialog->OnLinkLeaving(path, text);
    }
    void OnDotEntryLeftOut(const std::string& path) override { dialog->OnDotEntryLeftOut(path); }
};

// The path is a string literal, so the pointer in the returned record stays good after the
// function ends.
CDiffProgress OneFileRecord() {
    CDiffProgress record;
    record.nKind = CDiffProgress::kindFileDone;
    record.pszPath = "/new/a.bin";
    record.nFileSize = 100;
    record.nDiffSize = 10;
    return record;
}

// The code the next run ends with, and whether Terminate is pressed during it.
int g_nextCode = 0;
// Both globals exist because a run procedure is a plain function pointer and cannot capture a
// test's values; the fixture resets them for each test.
bool g_terminate = false;

// Reports one finished file and then the end, in the order a run would. The cancel flag is set
// between the two, so a run can end with code 0 although Terminate was pressed.
int ScriptedRun(DiffRun* run) {
    run->pObserver->OnRunStat(OneFileRecord());
    if (g_terminate)
        run->bCancel = true;
    run->pObserver->OnRunDone(g_nextCode);
    return 0;
}

// The diff run itself, with no self-extracting module.
int RealRun(DiffRun* run) {
    RunDiff(*run, {});
    return 0;
}

// Gives each test its own folder, an English locale and a fake view. The view, the observer and
// the log are declared before the dialog that is built on them, so the dialog is destroyed first.
class ZorvelDialogTest : public ::testing::Test {
protected:
    ZorvelDialogTest() {
        // The seed and the test's name keep tests from sharing a folder.
        m_folder =
            fs::temp_directory_path() /
            ("zv_dialog_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same name may have left, since a leftover d.zv would
        // bring up the overwrite question.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        g_nextCode = 0;
        g_terminate = false;
    }
    ~ZorvelDialogTest() override { fs::remove_all(m_folder); }

    // Puts the program name in front, as in a real command line, and passes the test's folder as
    // the current one. A second call replaces the dialog but keeps the view, so a test that needs
    // fresh controls assigns a new view first.
    CZorvelWDlg& Open(std::vector<std::string> args, CZorvelWDlg::ThreadProc proc = ScriptedRun) {
        args.insert(args.begin(), "ZorvelW");
        m_dialog = std::make_unique<CZorvelWDlg>(m_view, m_observer, m_folder.string(), kMemory,
                                                 proc, m_noticeLog);
        // Needed before OnInitDialog: with -a the run reports during that call, and the observer
        // would still point to nothing or to the previous dialog.
        m_observer.dialog = m_dialog.get();
        m_dialog->OnInitDialog(args);
        return *m_dialog;
    }
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }

    LocaleGuard m_english{"C"};
    fs::path m_folder;
    FakeZorvelView m_view;
    DirectObserver m_observer;
    CStringConsoleOut m_noticeLog;
    std::unique_ptr<CZorvelWDlg> m_dialog;
};

TEST_F(ZorvelDialogTest, MakeSfxSwitchesRegistryLookupAndTheExtension) {
    Open({"-d", Path("out/patch.exe"), "-r", "HKCU\\Soft\\App\\Dir"});
    EXPECT_TRUE(m_view.IsChecked(IDC_REGISTRY_LOOKUP));
    EXPECT_TRUE(m_view.Enabled(IDC_REGISTRY_PATH));

    // The fake control changes its state without telling the dialog, so the handler is called by
    // hand, as a click would cause.
    m_view.SetChecked(IDC_MAKE_SFX, false);
    m_dialog->OnMakeSfx();
    EXPECT_EQ(m_view.ControlText(IDC_DIFF_FILE), Path("out/patch.zv"));
    EXPECT_FALSE(m_view.IsChecked(IDC_REGISTRY_LOOKUP));
    for (const int id : {IDC_REGISTRY_LOOKUP, IDC_REGISTRY_LABEL, IDC_REGISTRY_PATH,
                         IDC_BROWSE_REGISTRY, IDC_TITLE_LABEL, IDC_WINDOW_TITLE})
        EXPECT_FALSE(m_view.Enabled(id)) << id;

    m_view.SetChecked(IDC_MAKE_SFX, true);
    m_dialog->OnMakeSfx();
    EXPECT_EQ(m_view.ControlText(IDC_DIFF_FILE), Path("out/patch.exe"));
    EXPECT_TRUE(m_view.IsChecked(IDC_REGISTRY_LOOKUP));
    EXPECT_TRUE(m_view.Enabled(IDC_BROWSE_REGISTRY));

    // Without a path, switching Make SFX on leaves the lookup as it is.
    m_view.SetControlText(IDC_REGISTRY_PATH, "");
    // Make SFX is still on here; calling its handler again with an empty path must not bring the
    // lookup back.
    m_view.SetChecked(IDC_REGISTRY_LOOKUP, false);
    m_dialog->OnMakeSfx();
    EXPECT_FALSE(m_view.IsChecked(IDC_REGISTRY_LOOKUP));
    EXPECT_FALSE(m_view.Enabled(IDC_REGISTRY_PATH));
}

TEST_F(ZorvelDialogTest, PresetsAndPlainSwitchFillTheControls) {
    // --plain wins over -r: the path is filled in, but Make SFX and the lookup stay off. The
    // folders and the diff file are not given, so they get their default names below the current
    // folder.
    Open({"--plain", "-r", "HKLM\\X\\", "-t", "Title", "-c", "12"});
    EXPECT_EQ(m_view.ControlText(IDC_OLD_FOLDER), Path("Old"));
    EXPECT_EQ(m_view.ControlText(IDC_NEW_FOLDER), Path("New"));
    EXPECT_EQ(m_view.ControlText(IDC_DIFF_FILE), Path("default.zv"));
    EXPECT_EQ(m_view.ControlText(IDC_CRITICAL_SIZE), "12");
    EXPECT_EQ(m_view.ControlText(IDC_REGISTRY_PATH), "HKLM\\X\\");
    EXPECT_FALSE(m_view.IsChecked(IDC_MAKE_SFX));
    EXPECT_FALSE(m_view.IsChecked(IDC_REGISTRY_LOOKUP));
    // Without -a, filling the controls does not start a run.
    EXPECT_EQ(m_view.workersStarted, 0);
}

TEST_F(ZorvelDialogTest, RefusedCommandLineOrHelpEndsTheDialogWithoutARun) {
    // Two cases include -a to show that a bad switch or a help request stops the automatic start
    // as well. The last one lacks the value that -o needs.
    const std::vector<std::string> cases[] = {{"-a", "--bogus"}, {"-a", "-h"}, {"-o"}};
    for (const auto& args : cases) {
        m_view = FakeZorvelView();
        Open(args);
        EXPECT_EQ(m_view.endResult, IDOK);
        EXPECT_EQ(m_view.workersStarted, 0);
        ASSERT_EQ(m_view.boxes.size(), 1u);
        const std::string usage(ZorvelStrings().Load(IDS_USAGE));
        EXPECT_TRUE(m_view.boxes[0].text.ends_with(usage)) << m_view.boxes[0].text;
        EXPECT_EQ(m_view.boxes[0].icon, BoxIcon::warning);
    }
    // The view still holds the box of the last case, -o; 29 is the length of the compared
    // beginning.
    EXPECT_EQ(m_view.boxes[0].text.substr(0, 29), "Too few arguments for command");
}

TEST_F(ZorvelDialogTest, CriticalSizeOutsideTheRangeIsPromptedAndStartStops) {
    struct Case {
        std::string text;
        std::string prompt;
    };
    const Case cases[] = {
        {"1025", "Please enter an integer between 0 and 1024."},
        {"-1", "Please enter an integer between 0 and 1024."},
        {"", "Please enter an integer."},
        {"12MB", "Please enter an integer."},
    };
    for (const Case& c : cases) {
        m_view = FakeZorvelView();
        // The run started by -a succeeds and leaves one item, so the refused start below has
        // something to clear.
        Open({"-d", Path("d.zv"), "--plain", "-a"});
        ASSERT_EQ(m_dialog->StatItems().size(), 1u);
        m_view.SetControlText(IDC_CRITICAL_SIZE, c.text);
        m_dialog->OnStart();
        ASSERT_EQ(m_view.boxes.size(), 1u) << c.text;
        EXPECT_EQ(m_view.boxes.back().text, c.prompt);
        EXPECT_EQ(m_view.focus, IDC_CRITICAL_SIZE);
        // The count stays at 1, from the -a run: the second start was refused before a worker was
        // asked for.
        EXPECT_EQ(m_view.workersStarted, 1) << c.text;
        // The old results are dropped even though the new run did not begin.
        EXPECT_TRUE(m_dialog->StatItems().empty());
        EXPECT_TRUE(m_view.Enabled(IDC_START));
    }
}

TEST_F(ZorvelDialogTest, CriticalSizeIsAtMostAThirdOfTheMemory) {
    // 1024 MB is cut to 256, a third of the 768 MB; 0 means no wish and gives the same third; 100
    // is below it and stays.
    const std::pair<std::string, std::string> cases[] = {
        {"1024", "Critical size set to 256MB"},
        {"0", "Critical size set to 256MB"},
        {"100", "Critical size set to 100MB"},
    };
    for (const auto& [size, line] : cases) {
        // A run that does not end keeps the line on the dialog.
        Open({"-d", Path("d.zv")}, [](DiffRun*) { return 0; });
        m_view.SetControlText(IDC_CRITICAL_SIZE, size);
        // The procedure returns without reporting an end, so the dialog stays in its running
        // state, with Start off and Terminate on.
        m_dialog->OnStart();
        EXPECT_EQ(m_view.ControlText(IDC_CRITICAL_LINE), line);
        EXPECT_TRUE(m_dialog->IsRunning());
        EXPECT_FALSE(m_view.Enabled(IDC_START));
        EXPECT_TRUE(m_view.Enabled(IDC_TERMINATE));
        EXPECT_TRUE(m_view.Enabled(IDC_CURRENT_PROGRESS));
    }
}

TEST_F(ZorvelDialogTest, EndOfRunMessageByCodeAndTerminate) {
    struct Case {
        int code;
        bool terminate;
        const char* message; // nullptr: the statistics
    };
    // Success stays a success after Terminate, while the failures 1 and 2 turn into the cancel
    // message. Code 5 gives that message without Terminate.
    const Case cases[] = {
        {0, false, nullptr},
        {0, true, nullptr}, // the run had succeeded before Terminate was seen
        {1, false, "Can't create Diff file."},
        {4, false, "Folder with old version files does not exist or cannot be accessed."},
        {7, false, "Invalid SFX module file KelpaW.exe"},
        {1, true, "Operation canceled by user"},
        {2, true, "Operation canceled by user"},
        {5, false, "Operation canceled by user"},
        {99, false, ""},
    };
    for (const Case& c : cases) {
        m_view = FakeZorvelView();
        g_nextCode = c.code;
        g_terminate = c.terminate;
        Open({"-d", Path("d.zv"), "-a"});
        if (!c.message) {
            EXPECT_TRUE(m_view.boxes.empty());
            ASSERT_EQ(m_view.statistics.size(), 1u);
            EXPECT_EQ(m_view.statistics[0].size(), 1u);
        } else {
            EXPECT_TRUE(m_view.statistics.empty()) << c.code;
            // Code 99 has no string: either no box or a box with empty text is accepted, and the
            // comparison below treats both alike.
            if (*c.message) {
                ASSERT_EQ(m_view.boxes.size(), 1u) << c.code;
            }
            EXPECT_EQ(m_view.boxes.empty() ? "" : m_view.boxes[0].text, c.message);
        }
        // Whatever the code, the dialog must be ready for another start, with the size line
        // cleared and the dialog still open, as -x was not given.
        EXPECT_FALSE(m_dialog->IsRunning());
        EXPECT_TRUE(m_view.Enabled(IDC_START));
        EXPECT_FALSE(m_view.Enabled(IDC_TERMINATE));
        EXPECT_EQ(m_view.ControlText(IDC_CRITICAL_LINE), "");
        EXPECT_EQ(m_view.endResult, 0);
    }
}

TEST_F(ZorvelDialogTest, ExitSwitchClosesAfterSuccessWithoutStatistics) {
    Open({"-d", Path("d.zv"), "-a", "-x"});
    EXPECT_EQ(m_view.endResult, IDOK);
    EXPECT_TRUE(m_view.statistics.empty());

    m_view = FakeZorvelView();
    // A failure must keep the dialog open despite -x, or its message would close with it.
    g_nextCode = 3;
    Open({"-d", Path("d.zv"), "-a", "-x"});
    EXPECT_EQ(m_view.endResult, 0);
    EXPECT_EQ(m_view.boxes.size(), 1u);
}

TEST_F(ZorvelDialogTest, ExistingDiffFileAsksAndAFolderIsRefused) {
    // The scripted run writes no file, so this one is still there when the second start asks
    // again.
    std::ofstream(Path("d.zv")) << "old";
    Open({"-d", Path("d.zv"), "--plain", "-a"});
    ASSERT_EQ(m_view.questions.size(), 1u);
    EXPECT_EQ(m_view.questions[0], "File already exist. overwrite it?");
    // The fake view answers yes until told otherwise, so the first run went ahead and left its
    // item.
    EXPECT_EQ(m_dialog->StatItems().size(), 1u);

    // Refusing the overwrite starts no worker, but the results of the first run are gone by then.
    m_view.answerYes = false;
    m_dialog->OnStart();
    EXPECT_EQ(m_view.workersStarted, 1);
    EXPECT_TRUE(m_dialog->StatItems().empty());
    EXPECT_TRUE(m_view.Enabled(IDC_START));

    // A folder of that name is refused without a question, since overwriting it is not an option.
    fs::create_directory(Path("dir.zv"));
    m_view.SetControlText(IDC_DIFF_FILE, Path("dir.zv"));
    m_dialog->OnStart();
    EXPECT_EQ(m_view.boxes.back().text, "Can't create Diff file.");
    EXPECT_EQ(m_view.workersStarted, 1);
}

TEST_F(ZorvelDialogTest, NoThreadLeavesTheDialogIdleWithoutAMessage) {
    m_view.threadsAvailable = false;
    Open({"-d", Path("d.zv"), "-a"});
    // The fake counts the attempt although no thread could be had. The dialog must then undo its
    // running state, as no end report will arrive to do it.
    EXPECT_EQ(m_view.workersStarted, 1);
    EXPECT_FALSE(m_dialog->IsRunning());
    EXPECT_TRUE(m_view.Enabled(IDC_START));
    EXPECT_TRUE(m_view.boxes.empty());
}

TEST_F(ZorvelDialogTest, StatusLineFollowsTheRunAndIsEmptyAfterIt) {
    // No run is started here; the test sends the reports itself.
    Open({}, [](DiffRun*) { return 0; });
    const std::pair<int, std::string> cases[] = {
        {0, "Scanning: /a&b"}, {1, "Added: /a&b"}, {2, "Changed: /a&b"}};
    for (const auto& [kind, text] : cases) {
        m_dialog->OnRunStatus("/a&b", kind);
        EXPECT_EQ(m_view.status, text);
    }
    // Kind 3 is not one of the status kinds, so the line keeps its last text.
    m_dialog->OnRunStatus("/ignored", 3);
    EXPECT_EQ(m_view.status, "Changed: /a&b");
    m_dialog->OnRunDone(0);
    EXPECT_EQ(m_view.status, "");
}

TEST_F(ZorvelDialogTest, RealRunOfSmallFoldersEndsInItsStatistics) {
    fs::create_directories(m_folder / "Old");
    fs::create_directories(m_folder / "New");
    std::ofstream(m_folder / "Old" / "a.txt") << std::string(4000, 'a');
    std::ofstream(m_folder / "New" / "a.txt") << std::string(4000, 'a') << "tail";
    std::ofstream(m_folder / "New" / "b.txt") << "brand new";
    // No folders are named, so the run takes Old and New, the default names, from the current
    // folder.
    Open({"--plain", "-a"}, RealRun);
    EXPECT_TRUE(m_view.boxes.empty());
    ASSERT_EQ(m_view.statistics.size(), 1u);
    ASSERT_EQ(m_view.statistics[0].size(), 2u);
    // Added files come before changed ones.
    EXPECT_EQ(m_view.statistics[0][0].strName, Path("New/b.txt"));
    EXPECT_EQ(m_view.statistics[0][1].strName, Path("New/a.txt"));
    // 4000 bytes shared with the old file plus the 4 of the tail. The small diff size below shows
    // that the shared part was found in the old version and not stored again.
    EXPECT_EQ(m_view.statistics[0][1].nFileSize, 4004);
    EXPECT_LT(m_view.statistics[0][1].nDiffSize, 100);
    EXPECT_TRUE(fs::exists(Path("default.zv")));
}

// A window has no shell to complete paths: what is typed is taken against the
// program's current folder, whatever folder the process happens to be in.
TEST_F(ZorvelDialogTest, RelativeFieldsAreTakenAgainstTheCurrentFolder) {
    fs::create_directories(m_folder / "Old");
    fs::create_directories(m_folder / "New");
    std::ofstream(m_folder / "New" / "b.txt") << "brand new";
    // Relative names are meant here: they must resolve to the test's folder, not to the folder the
    // test program was started in.
    Open({"-o", "Old", "-n", "New", "-d", "out.zv", "--plain", "-a"}, RealRun);
    EXPECT_TRUE(m_view.boxes.empty());
    ASSERT_EQ(m_view.statistics.size(), 1u);
    ASSERT_EQ(m_view.statistics[0].size(), 1u);
    EXPECT_EQ(m_view.statistics[0][0].strName, Path("New/b.txt"));
    EXPECT_TRUE(fs::exists(Path("out.zv")));
    EXPECT_EQ(m_dialog->Fields().m_strOldFolder, "Old") << "the field keeps what was typed";
}

TEST_F(ZorvelDialogTest, LinksLeavingTheVersionAreShownOnceTheDiffIsWritten) {
    fs::create_directories(m_folder / "Old");
    fs::create_directories(m_folder / "New" / "sub");
    // An absolute link counts as leaving. The climbing one lies one folder deep, so its first step
    // up reaches New and its second leaves it, while the link named inside stops at New and gets
    // no notice.
    fs::create_symlink("/etc/hosts", m_folder / "New" / "absolute");
    fs::create_symlink("../../outside", m_folder / "New" / "sub" / "climbing");
    fs::create_symlink("../absolute", m_folder / "New" / "sub" / "inside");
    Open({"-o", "Old", "-n", "New", "-d", "out.zv", "--plain", "-a"}, RealRun);
    ASSERT_EQ(m_view.boxes.size(), 1u);
    EXPECT_EQ(m_view.boxes[0].icon, BoxIcon::warning);
    // In the scanner's order: a folder's subfolders before its files.
    const std::string lead = "Link points out of the version folder, shipped as it is: ";
    EXPECT_EQ(m_view.boxes[0].text, lead + Path("New/sub/climbing") + " -> ../../outside\n" + lead +
                                        Path("New/absolute") + " -> /etc/hosts");
    EXPECT_EQ(m_view.statistics.size(), 1u) << "the statistics follow the notice";

    // The next run starts without the last one's notices; the exit switch
    // ends the dialog without any box, as it skips the statistics, and
    // leaves the notices to the standard error.
    fs::remove(m_folder / "New" / "absolute");
    fs::remove(m_folder / "New" / "sub" / "climbing");
    m_view.boxes.clear();
    // out.zv exists from the first run; the view's default yes lets this one replace it.
    m_dialog->OnStart();
    EXPECT_TRUE(m_view.boxes.empty()) << m_view.boxes[0].text;
    EXPECT_EQ(m_noticeLog.str(), "") << "notices are logged only when no box shows them";
    fs::create_symlink("/etc/hosts", m_folder / "New" / "absolute");
    std::ofstream(m_folder / "New" / ".env") << "secret";
    // A new dialog on the same view, this time with -x: the notices have to reach the log instead,
    // links before left-out entries.
    Open({"-o", "Old", "-n", "New", "-d", "out.zv", "--plain", "-a", "-x"}, RealRun);
    EXPECT_TRUE(m_view.boxes.empty());
    EXPECT_EQ(m_view.endResult, IDOK);
    EXPECT_EQ(m_noticeLog.str(),
              lead + Path("New/absolute") +
                  " -> /etc/hosts\nLeft out, its name begins with a full stop: " +
                  Path("New/.env") + "\n");
}

TEST_F(ZorvelDialogTest, EntriesLeftOutForTheirNamesFollowTheLinksInTheSameBox) {
    fs::create_directories(m_folder / "Old");
    fs::create_directories(m_folder / "New");
    std::ofstream(m_folder / "New" / ".env") << "secret";
    fs::create_symlink("/etc/hosts", m_folder / "New" / "absolute");
    Open({"-o", "Old", "-n", "New", "-d", "out.zv", "--plain", "-a"}, RealRun);
    ASSERT_EQ(m_view.boxes.size(), 1u);
    // A blank line separates the two kinds; within a kind, lines follow one another directly.
    EXPECT_EQ(
        m_view.boxes[0].text,
        "Link points out of the version folder, shipped as it is: " + Path("New/absolute") +
            " -> /etc/hosts\n\nLeft out, its name begins with a full stop: " + Path("New/.env"));
    EXPECT_EQ(m_view.statistics.size(), 1u) << "the statistics follow the notice";
}

// Each kind of notice is cut after ten lines with a count of the rest; a
// kind with no lines leaves no gap.
TEST(RunNoticesTest, EachListShowsItsFirstLinesAndCountsTheRest) {
    // This test is outside the fixture, so it sets the English locale itself.
    const LocaleGuard english("C");
    // The first `count` lines of one kind, as the box writes them.
    const auto lines = [](bool links, size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            text += (i == 0 ? "" : "\n");
            text +=
                links ? "Link points out of the version folder, shipped as it is: /l" + n + " -> /t"
                      : "Left out, its name begins with a full stop: /d" + n;
        }
        return text;
    };
    struct Case {
        size_t links;
        size_t dotEntries;
        std::string expected;
    };
    // Exactly ten entries are shown without a count. 13 links give ten lines and a count of 3, and
    // 12 entries give ten and 2. The limit applies to each kind separately, so one link does not
    // use up room for the entries.
    const Case cases[] = {
        {0, 0, ""},
        {2, 0, lines(true, 2)},
        {0, 10, lines(false, 10)},
        {13, 0, lines(true, 10) + "\n... and 3 more links like these."},
        {1, 12,
         lines(true, 1) + "\n\n" + lines(false, 10) +
             "\n... and 2 more entries left out for their names."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.links) + " links, " + std::to_string(c.dotEntries) +
                     " entries");
        // A new object per case, since lines added earlier would otherwise be counted again.
        CRunNotices notices;
        for (size_t i = 0; i < c.links; ++i)
            notices.AddLinkLeaving("/l" + std::to_string(i), "/t");
        for (size_t i = 0; i < c.dotEntries; ++i)
            notices.AddDotEntry("/d" + std::to_string(i));
        EXPECT_EQ(notices.IsEmpty(), c.links + c.dotEntries == 0);
        EXPECT_EQ(notices.BoxText(), c.expected);
    }
}

} // namespace
