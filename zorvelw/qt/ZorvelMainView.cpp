/*
 * Connects the window to m_dialog, which holds the logic. Button clicks go to its handlers, or
 * first through a browse dialog whose result is put back into the controls. The run reports
 * through the observer methods on the worker thread, and these only forward to m_dialog on the
 * dialog's thread. Reports are either posted with their own copies of the data, or sent with
 * references to the caller's data.
 */
#include "zorvelw/qt/ZorvelMainView.h"

#include "diff/MkDiff.h"
#include "shell/qt/AboutBox.h"
#include "shell/qt/FileDialogs.h"
#include "shell/qt/QtText.h"
#include "shell/qt/WorkerBridge.h"
#include "zorvelw/ZorvelIdentity.h"
#include "zorvelw/ZorvelStrings.h"
#include "zorvelw/ZorvelTemplates.h"
#include "zorvelw/qt/RegistryBrowserView.h"
#include "zorvelw/qt/StatisticsView.h"

// The window passes itself to m_dialog twice, as the view and as the run's observer.
ZorvelMainView::ZorvelMainView(const std::string& currentFolder, uint64_t physicalMemory,
                               CZorvelWDlg::ThreadProc threadProc)
    : TemplateDialog(ZorvelMainTemplate(), nullptr),
      m_dialog(*this, *this, currentFolder, physicalMemory, threadProc) {
    const ProgramIdentity& program = ZorvelIdentity();
    setWindowTitle(ToQt(WindowTitle(program)));
    AddAboutEntry(ToQt(AboutEntryText(program)), [this] { ShowAboutBox(this, ZorvelIdentity()); });
    // The condition is a callback, so it is asked at each attempt to close and not fixed now.
    RefuseCloseWhile([this] { return m_dialog.IsRunning(); },
                     std::string(ZorvelStrings().Load(IDS_CANNOT_CLOSE)));
    ConnectControls();
}

void ZorvelMainView::ConnectControls() {
    OnClicked(IDC_BROWSE_OLD, [this] { BrowseFolderInto(IDC_OLD_FOLDER, IDS_SELECT_OLD_FOLDER); });
    OnClicked(IDC_BROWSE_NEW, [this] { BrowseFolderInto(IDC_NEW_FOLDER, IDS_SELECT_NEW_FOLDER); });
    OnClicked(IDC_BROWSE_DIFF, [this] { OnBrowseDiff(); });
    OnClicked(IDC_BROWSE_REGISTRY, [this] { OnBrowseRegistry(); });
    OnClicked(IDC_START, [this] { m_dialog.OnStart(); });
    OnClicked(IDC_TERMINATE, [this] { m_dialog.OnTerminate(); });
    OnClicked(IDC_MAKE_SFX, [this] { m_dialog.OnMakeSfx(); });
    OnClicked(IDC_REGISTRY_LOOKUP, [this] { m_dialog.OnRegistryLookup(); });
    OnClicked(IDOK, [this] { m_dialog.OnOK(); });
}

bool ZorvelMainView::Init(std::span<const std::string> argv) {
    return m_dialog.OnInitDialog(argv);
}

int ZorvelMainView::Run(std::span<const std::string> argv) {
    // When the command line has already ended the dialog, exec() must not open it again; result()
    // holds the outcome.
    if (!Init(argv))
        return result();
    return exec();
}

void ZorvelMainView::BrowseFolderInto(int editId, unsigned titleId) {
    m_dialog.UpdateData(true);
    // Browsing starts from the text now in the edit control. A cancelled dialog yields no value
    // and leaves that text alone.
    if (const auto chosen =
            BrowseFolder(this, std::string(ZorvelStrings().Load(titleId)), ControlText(editId)))
        SetControlText(editId, *chosen);
}

void ZorvelMainView::OnBrowseDiff() {
    m_dialog.UpdateData(true);
    // The check box decides both the filter and the default extension: "exe" when it is checked,
    // "zv" otherwise.
    const bool sfx = IsChecked(IDC_MAKE_SFX);
    if (const auto chosen =
            BrowseFile(this, FileDialogKind::save,
                       ZorvelStrings().Load(sfx ? IDS_SFX_FILTER : IDS_PLAIN_FILTER),
                       sfx ? "exe" : "zv", ControlText(IDC_DIFF_FILE)))
        SetControlText(IDC_DIFF_FILE, *chosen);
}

void ZorvelMainView::OnBrowseRegistry() {
    // Done before m_strRegistryPath is read, so that the browser does not start from an outdated
    // field.
    m_dialog.UpdateData(true);
    RegistryBrowserView browser(m_dialog.Fields().m_strRegistryPath, this);
    if (browser.exec() == QDialog::Accepted)
        m_dialog.SetRegistryPath(browser.Path());
}

void ZorvelMainView::ShowStatistics(std::span<const CStatItem> items) {
    StatisticsView statistics(items, this);
    statistics.exec();
}

// Posted, so the worker can finish without waiting for the dialog's thread.
void ZorvelMainView::OnRunDone(int code) {
    PostToDialog(this, [this, code] { m_dialog.OnRunDone(code); });
}

// The lambda captures the bare pointer, so the caller's string must stay alive until the dialog
// has handled it. Posting would need a copy.
void ZorvelMainView::OnRunStatus(const char* path, int kind) {
    SendToDialog(this, [this, path, kind] { m_dialog.OnRunStatus(path, kind); });
}

void ZorvelMainView::OnCurrentProgress(int position) {
    PostToDialog(this, [this, position] { m_dialog.OnCurrentProgress(position); });
}

void ZorvelMainView::OnCompressProgress(int position) {
    PostToDialog(this, [this, position] { m_dialog.OnCompressProgress(position); });
}

// The record is captured by reference and turned into a CStatItem only on the dialog's thread, so
// the worker must not change or release it before then.
void ZorvelMainView::OnRunStat(const CDiffProgress& record) {
    SendToDialog(this, [this, &record] { m_dialog.OnRunStat(MakeStatItem(record)); });
}

void ZorvelMainView::OnRunError(const std::string& reason) {
    SendToDialog(this, [this, &reason] { m_dialog.OnRunError(reason); });
}

// A notice does not hold the run up: the dialog keeps its own copy.
void ZorvelMainView::OnLinkLeaving(const std::string& path, const std::string& text) {
    PostToDialog(this, [this, path, text] { m_dialog.OnLinkLeaving(path, text); });
}

// Captures the path by value, because the caller's string may be gone when the posted call runs.
void ZorvelMainView::OnDotEntryLeftOut(const std::string& path) {
    PostToDialog(this, [this, path] { m_dialog.OnDotEntryLeftOut(path); });
}
