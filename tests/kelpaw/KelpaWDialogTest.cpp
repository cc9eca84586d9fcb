/*
 * Drives the patch dialog without a window or a real patch run. Open builds the dialog on a fake
 * view and gives it ScriptedRun as the function to run; OnStart then leads to that function, whose
 * reports return to the dialog through DirectObserver. The tests read the result from the view's
 * message boxes, controls and end result. What a run does is set in globals before OnStart, and
 * the paths it received are left in globals for checking afterwards.
 */
#include "kelpaw/KelpaWDialog.h"

#include "kelpaw/KelpaWStrings.h"
#include "kelpaw/KelpaWTemplates.h"
#include "patch/MkPatch.h"
#include "tests/shell/FakeDialogControls.h"
#include "tests/shell/LocaleGuard.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Loads the message from the program's own table, so the tests compare against the text in use
// instead of a copy.
std::string Text(unsigned id) {
    return std::string(KelpaWStrings().Load(id, Language::English));
}

// Hands the run's reports to the dialog at once, as the view does on its
// own thread.
class DirectObserver : public IPatchRunObserver {
public:
    // Null until Open sets it, so no report may arrive before then.
    CKelpaWDlg* dialog = nullptr;
    void OnRunDone(int code, const std::string& path) override { dialog->OnRunDone(code, path); }
    void OnRunStatus(const char* path) override { dialog->OnRunStatus(path); }
    void OnChecking() override { dialog->OnChecking(); }
    void OnWarning(const PatchNotify& notify) override { dialog->OnWarning(notify); }
    void OnCommitting() override { dialog->OnCommitting(); }
    void OnRollingBack() override { dialog->OnRollingBack(); }
    void OnUnpackProgress(int position) override { dialog->OnUnpackProgress(position); }
    void OnRunError(const std::string& reason) override { dialog->OnRunError(reason); }
};

// What the next run does: its reports in order, ending with `code`.
struct Script {
    bool warn = false;
    bool terminate = false;
    int code = runPatched;
};
// Global because the run is a plain function that gets nothing but the PatchRun. The value
// outlives a test, so a test that depends on the outcome sets it first.
Script g_script;
// The system's reason the next run gives before its end, if any.
std::string g_reason;
// The paths the last run was given.
std::string g_strRunTarget;
std::string g_strRunDiff;

int ScriptedRun(PatchRun* run) {
    // Copied into strings, so the checks after the run do not depend on memory that belongs to the
    // run.
    g_strRunTarget = run->pszTarget;
    g_strRunDiff = run->pszDiff;
    run->pObserver->OnChecking();
    run->pObserver->OnRunStatus("/target/old.txt");
    if (g_script.warn) {
        PatchNotify notify;
        notify.nCode = 6;
        notify.pszName = "/target/gone.txt";
        run->pObserver->OnWarning(notify);
    }
    // Stands for a user who asks to stop while the run is at work. The script goes on regardless,
    // and its code decides whether the request came in time.
    if (g_script.terminate)
        run->bCancel = true;
    run->pObserver->OnCommitting();
    // The reason has to arrive before OnRunDone, where the dialog puts its final message together.
    if (!g_reason.empty())
        run->pObserver->OnRunError(g_reason);
    run->pObserver->OnRunDone(g_script.code, "/target/file.bin");
    // The outcome reaches the dialog through OnRunDone, so the script returns 0 even when it plays
    // a failure.
    return 0;
}

class KelpaWDialogTest : public ::testing::Test {
protected:
    CKelpaWDlg& Open(const SelfExtractInfo& self, std::vector<std::string> argv = {"KelpaW"}) {
        // Calling Open again replaces the dialog but keeps the view, whose boxes and controls
        // carry over unless a test clears them.
        m_dialog = std::make_unique<CKelpaWDlg>(m_view, m_observer, "/home/me", ScriptedRun);
        // Set before OnInitDialog so that the observer is connected before the dialog can start
        // anything.
        m_observer.dialog = m_dialog.get();
        m_dialog->OnInitDialog(self, argv);
        return *m_dialog;
    }
    static SelfExtractInfo Plain(const char* selfPath = "/bin/KelpaW") {
        SelfExtractInfo self;
        self.strSelfPath = selfPath;
        return self;
    }
    static SelfExtractInfo SelfExtracting() {
        SelfExtractInfo self;
        self.strSelfPath = "/downloads/update.exe";
        self.nSfxOffset = 4096;
        return self;
    }
    std::string Warnings() const { return m_view.ControlText(IDC_WARNINGS); }

    // Declared first, so the locale is fixed before the other members are built. The dialog comes
    // last and is therefore destroyed before the view and observer it refers to.
    LocaleGuard m_english{"C"};
    FakeDialogControls m_view;
    DirectObserver m_observer;
    std::unique_ptr<CKelpaWDlg> m_dialog;
};

struct EndCase {
    const char* name;
    Script script;
    bool selfExtracting;
    unsigned message;
    BoxIcon icon;
    bool closes;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class KelpaWEndTest : public KelpaWDialogTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(KelpaWEndTest, EndsWithTheMessageOfTheRun) {
    const EndCase& c = GetParam();
    g_script = c.script;
    CKelpaWDlg& dialog = Open(c.selfExtracting ? SelfExtracting() : Plain());
    dialog.OnStart();
    ASSERT_EQ(m_view.boxes.size(), 1u);
    // Compares only the part before the first '%', because the dialog fills in the path from there
    // on. A message without '%' is compared whole, as find then returns npos.
    EXPECT_EQ(m_view.boxes[0].text.substr(0, Text(c.message).find('%')),
              Text(c.message).substr(0, Text(c.message).find('%')));
    EXPECT_EQ(m_view.boxes[0].icon, c.icon);
    // A result of 0 means that the dialog was not ended and stays open.
    EXPECT_EQ(m_view.endResult, c.closes ? IDOK : 0);
    // Idle again, with an empty status line; the lines of the run stay.
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_TRUE(m_view.Enabled(IDC_PATCH_START));
    EXPECT_FALSE(m_view.Enabled(IDC_PATCH_TERMINATE));
    EXPECT_EQ(m_view.status, "");
    // The dialog ends each line in the list with "\r\n", as a Windows edit control needs.
    EXPECT_NE(Warnings().find(Text(IDS_COMMITTING) + "\r\n"), std::string::npos);
}

// Only a self-extracting diff that succeeds without warnings closes the dialog; a warning keeps it
// open to be read. A stop request changes the message only if the run failed: with runDamaged it
// shows the cancellation, with runPatched the success stands.
INSTANTIATE_TEST_SUITE_P(
    Runs, KelpaWEndTest,
    ::testing::Values(
        // The commit line alone is no warning.
        EndCase{"CleanSuccess", {}, false, IDS_PATCHED, BoxIcon::information, false},
        EndCase{"SuccessWithWarning",
                {true},
                false,
                IDS_PATCHED_WITH_WARNINGS,
                BoxIcon::information,
                false},
        EndCase{"SelfExtractingSuccessCloses", {}, true, IDS_PATCHED, BoxIcon::information, true},
        EndCase{"SelfExtractingWarningStaysOpen",
                {true},
                true,
                IDS_PATCHED_WITH_WARNINGS,
                BoxIcon::information,
                false},
        EndCase{"FailureWithPath",
                {false, false, runCrcMismatch},
                false,
                IDS_CRC_MISMATCH,
                BoxIcon::information,
                false},
        EndCase{"TerminateTurnsAFailureIntoCancelled",
                {false, true, runDamaged},
                true,
                IDS_CANCELLED,
                BoxIcon::warning,
                false},
        EndCase{"LateTerminateKeepsTheSuccess",
                {false, true, runPatched},
                false,
                IDS_PATCHED,
                BoxIcon::information,
                false}));

TEST_F(KelpaWDialogTest, SelfExtractingModeShowsSelfAndKeepsTheDiffControlsDisabled) {
    SelfExtractInfo self = SelfExtracting();
    self.strTitle = "App 1.1 update";
    self.targetFolder = "/opt/app";
    // The diff named on the command line must lose against the program's own data, so the field
    // shows "<self>" and not this path.
    CKelpaWDlg& dialog = Open(self, {"KelpaW", "-d", "/elsewhere.zv"});
    EXPECT_EQ(dialog.Title(), "App 1.1 update");
    EXPECT_EQ(m_view.ControlText(IDC_PATCH_DIFF_FILE), "<self>");
    EXPECT_EQ(m_view.ControlText(IDC_TARGET_FOLDER), "/opt/app");
    EXPECT_EQ(m_view.focus, IDC_PATCH_START);
    // The warning keeps the dialog open after the run; a clean success would close it, and the
    // state of the controls afterwards is what counts here.
    g_script = {true};
    dialog.OnStart();
    for (const int id :
         {int(IDC_PATCH_DIFF_LABEL), int(IDC_PATCH_DIFF_FILE), int(IDC_BROWSE_PATCH_DIFF), ID_HELP})
        EXPECT_FALSE(m_view.Enabled(id)) << id;
    // The end of a run enables the controls again, but in this mode that must stop at the target
    // folder.
    EXPECT_TRUE(m_view.Enabled(IDC_TARGET_FOLDER));
}

TEST_F(KelpaWDialogTest, PlainModeTakesTheCommandLineAndTheVersionTitle) {
    CKelpaWDlg& dialog = Open(Plain(), {"KelpaW", "-d", "/u/patch.zv", "-t", "/srv/app"});
    EXPECT_EQ(dialog.Title(), "Kelpa for Windows - Version 4.2.0");
    EXPECT_EQ(m_view.ControlText(IDC_PATCH_DIFF_FILE), "/u/patch.zv");
    EXPECT_EQ(m_view.ControlText(IDC_TARGET_FOLDER), "/srv/app");
    // No focus is requested in plain mode, in contrast to the self-extracting one, which goes
    // straight to the start button.
    EXPECT_EQ(m_view.focus, 0);
}

TEST_F(KelpaWDialogTest, DamagedSelfExtractingDataEndsWithMinusOne) {
    SelfExtractInfo self = Plain("/downloads/update.exe");
    self.nDamageMessage = IDS_BROKEN_SFX;
    Open(self);
    ASSERT_EQ(m_view.boxes.size(), 1u);
    EXPECT_EQ(m_view.boxes[0].text, Text(IDS_BROKEN_SFX));
    // Distinct from IDOK and from the 0 of a dialog still open, so a caller can tell damaged data
    // from a normal end.
    EXPECT_EQ(m_view.endResult, -1);
}

TEST_F(KelpaWDialogTest, ANewRunEmptiesTheWarningsOfTheLastOne) {
    CKelpaWDlg& dialog = Open(Plain());
    g_script = {true};
    dialog.OnStart();
    EXPECT_NE(Warnings().find("/target/gone.txt"), std::string::npos);
    g_script = {};
    // The fake view collects boxes over all runs, so the old one is removed to make at(0) the box
    // of the second run.
    m_view.boxes.clear();
    dialog.OnStart();
    // Compared whole: the first run's warning must be gone and its commit line must not appear a
    // second time.
    EXPECT_EQ(Warnings(), Text(IDS_COMMITTING) + "\r\n");
    EXPECT_EQ(m_view.boxes.at(0).text, Text(IDS_PATCHED));
}

// The system's reason follows the failure's message; a cancelled run and
// the next run that gives none show the message alone.
TEST_F(KelpaWDialogTest, AFailureShowsTheSystemsReasonUnderItsMessage) {
    CKelpaWDlg& dialog = Open(Plain());
    const std::string reason = "/target/file.bin: No space left on device";
    // The order matters, since all three runs use one dialog: the last case shows that the reason
    // of an earlier run is not kept.
    const struct {
        const char* name;
        bool terminate;
        std::string reason;
        std::string expected;
    } cases[] = {
        {"Failure", false, reason, Text(IDS_UNKNOWN_ERROR) + "\n" + reason},
        {"Cancelled", true, reason, Text(IDS_CANCELLED)},
        {"NextRunWithoutReason", false, {}, Text(IDS_UNKNOWN_ERROR)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_script = {false, c.terminate, runUnknownError};
        g_reason = c.reason;
        m_view.boxes.clear();
        dialog.OnStart();
        ASSERT_EQ(m_view.boxes.size(), 1u);
        EXPECT_EQ(m_view.boxes[0].text, c.expected);
    }
    // The global would otherwise add its reason to the runs of later tests.
    g_reason.clear();
}

TEST_F(KelpaWDialogTest, NoThreadLeavesTheDialogIdleWithoutAMessage) {
    CKelpaWDlg& dialog = Open(Plain());
    // With no thread to be had the script never runs, so the dialog itself must return to idle,
    // with no OnRunDone to do it.
    m_view.threadsAvailable = false;
    dialog.OnStart();
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_TRUE(m_view.Enabled(IDC_PATCH_START));
    EXPECT_TRUE(m_view.boxes.empty());
}

TEST_F(KelpaWDialogTest, RelativeFieldsAreTakenAgainstTheCurrentFolder) {
    Open(Plain(), {"KelpaW", "-d", "updates/app.zv", "-t", "app/"});
    m_dialog->OnStart();
    // The base is the "/home/me" that Open passes to the constructor. The target "app/" also loses
    // its trailing slash on the way to the run.
    EXPECT_EQ(g_strRunDiff, "/home/me/updates/app.zv");
    EXPECT_EQ(g_strRunTarget, "/home/me/app");
    EXPECT_EQ(m_view.ControlText(IDC_TARGET_FOLDER), "app/") << "the field keeps what was typed";

    // A self-extracting diff applies the program's own file, whatever the field shows.
    Open(SelfExtracting());
    m_dialog->OnStart();
    // The path comes from strSelfPath, as the "<self>" in the field is only for display.
    EXPECT_EQ(g_strRunDiff, "/downloads/update.exe");
}

} // namespace
