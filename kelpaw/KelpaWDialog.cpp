/*
 * Runs the patch dialog's state behind an abstract view. OnInitDialog settles the diff and target
 * once from the executable's appended data or the command line. OnStart reads the fields back,
 * fills the shared m_run and hands it to a worker thread. The worker's reports return through the
 * On... handlers on the dialog's thread, and OnRunDone ends the cycle by giving the controls back.
 * OnTerminate only sets m_run.bCancel, which the run's callbacks look at.
 */
#include "kelpaw/KelpaWDialog.h"

#include "kelpaw/KelpaWCommandLine.h"
#include "kelpaw/KelpaWStrings.h"
#include "kelpaw/KelpaWTemplates.h"
#include "kelpaw/PatcherTexts.h"
#include "platform/Console.h"
#include "shell/ZVException.h"

namespace {

// Handed to the run as nRange, so the positions that reach OnUnpackProgress are scaled to 500 and
// not to bytes or per cent.
constexpr int32_t kBarRange = 500;

// Returns a copy of its own, so callers can append to it or keep it.
std::string Text(unsigned id) {
    return std::string(KelpaWStrings().Load(id));
}

// Every icon but warning ends up as information, including one added to MessageIcon later.
BoxIcon BoxIconOf(MessageIcon icon) {
    return icon == MessageIcon::warning ? BoxIcon::warning : BoxIcon::information;
}

// The diff file and target folder a command line names; a command line that
// cannot be read leaves the presets (the dialog has no usage box of its own).
CKelpaWCommandLine ReadCommandLine(std::span<const std::string> argv) {
    CKelpaWCommandLine cmdLine;
    try {
        cmdLine.Parse(argv);
    } catch (const std::exception&) {
        // A fresh object is returned because Parse may have filled some members before it threw; a
        // half-read line must not replace one preset and leave the other.
        return {};
    }
    return cmdLine;
}

} // namespace

// Both fields start with defaults derived from currentFolder. The title and self path stay empty
// until OnInitDialog, and m_run has no observer or paths until OnStart calls Set.
CKelpaWDlg::CKelpaWDlg(IDialogControls& view, IPatchRunObserver& observer,
                       const std::string& currentFolder, ThreadProc threadProc)
    : m_view(view), m_observer(observer), m_threadProc(threadProc),
      m_strCurrentFolder(currentFolder), m_strDiffFile(DefaultDiffFile(currentFolder)),
      m_strTargetFolder(DefaultTargetFolder(currentFolder)) {}

bool CKelpaWDlg::OnInitDialog(const SelfExtractInfo& self, std::span<const std::string> argv) {
    // Kept even for a plain patcher; OnStart uses it as the diff when the executable carries its
    // own data.
    m_strSelfPath = self.strSelfPath;
    m_strTitle = PatcherTitle(self.strTitle);
    // A nonzero value is the string id of the message to show. Returning here leaves m_nSfxOffset
    // at 0 and the fields unwritten.
    if (self.nDamageMessage != 0) {
        m_view.MessageBox(Text(self.nDamageMessage), BoxIcon::warning);
        m_view.EndDialog(-1);
        return false;
    }
    // IsSelfExtracting() is derived from this offset, so it has to be stored before the first test
    // below.
    m_nSfxOffset = self.nSfxOffset;
    if (IsSelfExtracting()) {
        // Display text only: OnStart passes m_strSelfPath to the run in this mode and never opens
        // a file of this name.
        m_strDiffFile = Text(IDS_SELF);
        EnableAll(m_view,
                  {IDC_PATCH_DIFF_LABEL, IDC_PATCH_DIFF_FILE, IDC_BROWSE_PATCH_DIFF, ID_HELP},
                  false);
        if (self.targetFolder)
            m_strTargetFolder = *self.targetFolder;
    } else {
        // The command line counts only when there is no appended data. An empty member means the
        // switch was not given, so the preset stays.
        const CKelpaWCommandLine cmdLine = ReadCommandLine(argv);
        if (!cmdLine.m_strDiffFile.empty())
            m_strDiffFile = cmdLine.m_strDiffFile;
        if (!cmdLine.m_strTargetFolder.empty())
            m_strTargetFolder = cmdLine.m_strTargetFolder;
    }
    // The members are final here, so the view is filled once for both branches.
    UpdateData(false);
    if (self.targetFolder && IsSelfExtracting())
        m_view.FocusControl(IDC_PATCH_START);
    return true;
}

// True copies the view's fields into the members, false writes the members to the view, as in MFC.
// Nothing is checked in either direction.
void CKelpaWDlg::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_strDiffFile = m_view.ControlText(IDC_PATCH_DIFF_FILE);
        m_strTargetFolder = m_view.ControlText(IDC_TARGET_FOLDER);
        return;
    }
    m_view.SetControlText(IDC_PATCH_DIFF_FILE, m_strDiffFile);
    m_view.SetControlText(IDC_TARGET_FOLDER, m_strTargetFolder);
}

// Switches between idle (true) and running (false). The target controls, Start and Exit follow the
// flag, while Terminate and the progress controls get its opposite.
void CKelpaWDlg::EnableControls(bool enable) {
    EnableAll(m_view,
              {IDC_TARGET_LABEL, IDC_TARGET_FOLDER, IDC_BROWSE_TARGET, IDC_PATCH_START, IDOK},
              enable);
    EnableAll(m_view, {IDC_PATCH_TERMINATE, IDC_PROGRESS_LABEL, IDC_UNPACK_PROGRESS}, !enable);
    // With a self-extracting diff these stay disabled when idle too, since its source cannot be
    // chosen.
    EnableAll(m_view, {IDC_PATCH_DIFF_LABEL, IDC_PATCH_DIFF_FILE, IDC_BROWSE_PATCH_DIFF, ID_HELP},
              enable && !IsSelfExtracting());
    // Going idle clears the status and the bar but leaves the warnings readable; OnStart empties
    // them before the next run.
    if (enable) {
        m_view.SetStatusText("");
        m_view.SetProgressPos(IDC_UNPACK_PROGRESS, 0);
    }
}

// The steps before StartWorker prepare everything the worker or its reports may touch, because
// reports can follow as soon as it starts.
void CKelpaWDlg::OnStart() {
    UpdateData(true);
    EnableControls(false);
    // The fields keep what was typed; the run gets full paths, as from the
    // console.
    const auto full = [this](const std::string& typed) {
        return platform::MakeAbsolutePath(typed, m_strCurrentFolder);
    };
    // Set also clears bCancel, so a Terminate from the last run does not stop this one. It clears
    // bRunning too, which is why that flag is raised only afterwards.
    m_run.Set(&m_observer, full(m_strTargetFolder),
              IsSelfExtracting() ? m_strSelfPath : full(m_strDiffFile), kBarRange, m_nSfxOffset);
    m_run.bRunning = true;
    m_view.SetControlText(IDC_WARNINGS, "");
    // What the last run left would otherwise alter this run's closing message and whether the
    // dialog closes.
    m_bWarnings = false;
    m_strRunError.clear();
    // If no worker starts, no OnRunDone will come to restore the dialog, so it is done here.
    if (!m_view.StartWorker([this] { m_threadProc(&m_run); })) {
        m_run.bRunning = false;
        EnableControls(true);
    }
}

void CKelpaWDlg::OnRunStatus(const std::string& path) {
    m_view.SetStatusText(CurrentFileStatus(path));
}

void CKelpaWDlg::OnChecking() {
    m_view.SetStatusText(Text(IDS_CHECKING));
}

void CKelpaWDlg::OnUnpackProgress(int position) {
    m_view.SetProgressPos(IDC_UNPACK_PROGRESS, position);
}

// The warnings box is a multi-line text control, and each entry ends with CR LF.
void CKelpaWDlg::AppendLine(const std::string& text) {
    m_view.AppendText(IDC_WARNINGS, text + "\r\n");
}

// The flag outlives the text: OnRunDone uses it to choose the message and to decide whether the
// dialog may close.
void CKelpaWDlg::OnWarning(const PatchNotify& notify) {
    AppendLine(WarningText(notify));
    m_bWarnings = true;
}

void CKelpaWDlg::OnCommitting() {
    AppendLine(Text(IDS_COMMITTING));
}

void CKelpaWDlg::OnRollingBack() {
    AppendLine(Text(IDS_ROLLING_BACK));
}

// The message is shown while the controls are still disabled and IsRunning() is true, so no second
// run starts behind it. PatchThreadProc sends a reason through OnRunError before this call, so
// m_strRunError is already set when the message is built.
void CKelpaWDlg::OnRunDone(int code, const std::string& path) {
    if (const auto message = RunDoneMessage(code, path, m_run.bCancel, m_bWarnings, m_strRunError))
        m_view.MessageBox(message->text, BoxIconOf(message->icon));
    EnableControls(true);
    m_run.bRunning = false;
    if (ClosesAfterRun(code, m_bWarnings, IsSelfExtracting()))
        m_view.EndDialog(IDOK);
}
