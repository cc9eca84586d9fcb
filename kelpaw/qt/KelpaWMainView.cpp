/*
 * Connects the Qt window with m_dialog, which holds the logic. Button clicks go from the controls
 * to m_dialog, and the reports of a run go from the run's thread to the same object through
 * SendToDialog or PostToDialog. Send makes the run wait, so its lambdas may refer to the caller's
 * data; Post queues the call, so its lambdas hold copies.
 */
#include "kelpaw/qt/KelpaWMainView.h"

#include "kelpaw/KelpaWIdentity.h"
#include "kelpaw/KelpaWStrings.h"
#include "kelpaw/KelpaWTemplates.h"
#include "patch/MkPatch.h"
#include "shell/qt/AboutBox.h"
#include "shell/qt/FileDialogs.h"
#include "shell/qt/QtText.h"
#include "shell/qt/WorkerBridge.h"

#include <QPlainTextEdit>

KelpaWMainView::KelpaWMainView(const std::string& currentFolder, CKelpaWDlg::ThreadProc threadProc)
    : TemplateDialog(KelpaWMainTemplate(), nullptr),
      m_dialog(*this, *this, currentFolder, threadProc) {
    const ProgramIdentity& program = KelpaWIdentity();
    AddAboutEntry(ToQt(AboutEntryText(program)), [this] { ShowAboutBox(this, KelpaWIdentity()); });
    RefuseCloseWhile([this] { return m_dialog.IsRunning(); },
                     std::string(KelpaWStrings().Load(IDS_CANNOT_CLOSE)));
    // Long warning lines break at the box's edge.
    ControlAs<QPlainTextEdit>(IDC_WARNINGS)->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    OnClicked(IDC_BROWSE_TARGET, [this] { OnBrowseTarget(); });
    OnClicked(IDC_BROWSE_PATCH_DIFF, [this] { OnBrowseDiff(); });
    OnClicked(IDC_PATCH_START, [this] { m_dialog.OnStart(); });
    OnClicked(IDC_PATCH_TERMINATE, [this] { m_dialog.OnTerminate(); });
    OnClicked(IDOK, [this] { accept(); });
}

bool KelpaWMainView::Init(const SelfExtractInfo& self, std::span<const std::string> argv) {
    // The result is kept and not acted on at once, so the title and the help handler are set even
    // when the dialog is not to open. The title is read after OnInitDialog because that call hands
    // over the SelfExtractInfo.
    const bool open = m_dialog.OnInitDialog(self, argv);
    setWindowTitle(ToQt(m_dialog.Title()));
    // A self-extracting diff has no help of its own to show.
    if (m_dialog.IsSelfExtracting())
        SetHelpHandler([](std::string_view) {});
    return open;
}

int KelpaWMainView::Run(const SelfExtractInfo& self, std::span<const std::string> argv) {
    // When Init refuses, the event loop of exec() is not entered and the caller gets the result
    // code the dialog holds at that point.
    if (!Init(self, argv))
        return result();
    return exec();
}

void KelpaWMainView::OnBrowseTarget() {
    // Brings the typed text into m_dialog first, so that browsing starts from what the field shows
    // now. A cancelled choice leaves the field as it was.
    m_dialog.UpdateData(true);
    if (const auto chosen = BrowseFolder(this, std::string(KelpaWStrings().Load(IDS_SELECT_TARGET)),
                                         m_dialog.TargetFolder()))
        SetControlText(IDC_TARGET_FOLDER, *chosen);
}

void KelpaWMainView::OnBrowseDiff() {
    m_dialog.UpdateData(true);
    if (const auto chosen =
            BrowseFile(this, FileDialogKind::open, KelpaWStrings().Load(IDS_DIFF_FILTER), "zv",
                       m_dialog.DiffFile()))
        SetControlText(IDC_PATCH_DIFF_FILE, *chosen);
}

// The waiting branch can capture path by reference, since the caller's string outlives the call.
// The queued branch may run after that string is gone, so it captures the code alone and passes an
// empty path.
void KelpaWMainView::OnRunDone(int code, const std::string& path) {
    // A failure that names a path waits until the user has seen it.
    if (RunCodeHasPath(code))
        SendToDialog(this, [this, code, &path] { m_dialog.OnRunDone(code, path); });
    else
        PostToDialog(this, [this, code] { m_dialog.OnRunDone(code, {}); });
}

// Because this waits, m_dialog has the reason before the run goes on to report OnRunDone.
void KelpaWMainView::OnRunError(const std::string& reason) {
    SendToDialog(this, [this, &reason] { m_dialog.OnRunError(reason); });
}

// The captured pointer stays valid only because the run waits here; a queued call would need its
// own copy of the text.
void KelpaWMainView::OnRunStatus(const char* path) {
    SendToDialog(this, [this, path] { m_dialog.OnRunStatus(path); });
}

void KelpaWMainView::OnChecking() {
    PostToDialog(this, [this] { m_dialog.OnChecking(); });
}

void KelpaWMainView::OnWarning(const PatchNotify& notify) {
    SendToDialog(this, [this, &notify] { m_dialog.OnWarning(notify); });
}

void KelpaWMainView::OnCommitting() {
    PostToDialog(this, [this] { m_dialog.OnCommitting(); });
}

void KelpaWMainView::OnRollingBack() {
    PostToDialog(this, [this] { m_dialog.OnRollingBack(); });
}

// The position is captured by value, so the queued call does not depend on anything the run
// changes afterwards.
void KelpaWMainView::OnUnpackProgress(int position) {
    PostToDialog(this, [this, position] { m_dialog.OnUnpackProgress(position); });
}
