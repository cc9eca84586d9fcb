/*
 * Runs the dialog's logic against a view interface, with m_fields as the copy of what the controls
 * hold. UpdateData moves values in either direction, and handlers read the controls before they
 * change a field and write back. OnStart checks the input, locks the controls and hands m_run to a
 * worker; the run's events then update progress, entries and notices, until OnRunDone reports the
 * result and unlocks the controls. OnInitDialog comes first, because later steps depend on the
 * parsed command line.
 */
#include "zorvelw/ZorvelDialog.h"

#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "shell/DataExchange.h"
#include "shell/ZVException.h"
#include "zorvelw/RunOutcome.h"
#include "zorvelw/ZorvelStrings.h"
#include "zorvelw/ZorvelTemplates.h"

namespace {

constexpr int32_t kBarRange = 500;
constexpr int32_t kMaxCriticalSizeMb = 1024;

std::string Text(unsigned id) {
    return std::string(ZorvelStrings().Load(id));
}

enum class PathKind { missing, file, folder };

PathKind KindOf(const std::string& path) {
    platform::FileInfo info;
    // Any failed query counts as missing, so OnStart goes on without a question.
    if (platform::QueryFileInfo(path, info, platform::LinkPolicy::followToFolder) != 0)
        return PathKind::missing;
    return info.kind == platform::EntryKind::folder ? PathKind::folder : PathKind::file;
}

} // namespace

CZorvelWDlg::CZorvelWDlg(IZorvelDialogView& view, IDiffRunObserver& observer,
                         const std::string& currentFolder, uint64_t physicalMemory,
                         ThreadProc threadProc, CConsoleOut& noticeLog)
    : m_view(view), m_observer(observer), m_threadProc(threadProc), m_noticeLog(noticeLog),
      m_nPhysicalMemory(physicalMemory), m_strCurrentFolder(currentFolder),
      m_fields(DefaultZorvelFields(currentFolder)) {}

bool CZorvelWDlg::OnInitDialog(std::span<const std::string> argv) {
    try {
        // A refused command line, like a request for help, closes the dialog before any field is
        // filled. The parser's own exception adds its message above the usage; other exceptions
        // show the usage alone.
        m_cmdLine.Parse(argv);
    } catch (const CZVException& error) {
        m_view.MessageBox(error.Message() + "\n\n" + Text(IDS_USAGE), BoxIcon::warning);
        m_view.EndDialog(IDOK);
        return false;
    } catch (const std::exception&) {
        m_view.MessageBox(Text(IDS_USAGE), BoxIcon::warning);
        m_view.EndDialog(IDOK);
        return false;
    }
    if (m_cmdLine.m_bHelp) {
        m_view.MessageBox(Text(IDS_USAGE), BoxIcon::warning);
        m_view.EndDialog(IDOK);
        return false;
    }
    m_fields = ApplyCommandLine(m_cmdLine, m_fields);
    // The controls must be filled before OnMakeSfx, which reads them back at once and would
    // otherwise replace the fields with the controls' earlier contents.
    UpdateData(false);
    OnMakeSfx();
    // Last, because OnStart takes its input from the controls, which by now show the command
    // line's values and the adjusted file extension.
    if (m_cmdLine.m_bAutorun)
        OnStart();
    return true;
}

bool CZorvelWDlg::UpdateData(bool saveAndValidate) {
    // The order matters: the reading branch takes the first three by index ahead of the critical
    // size. The other two are read one by one after it.
    const std::pair<int, std::string*> texts[] = {
        {IDC_OLD_FOLDER, &m_fields.m_strOldFolder},
        {IDC_NEW_FOLDER, &m_fields.m_strNewFolder},
        {IDC_DIFF_FILE, &m_fields.m_strDiffFile},
        {IDC_REGISTRY_PATH, &m_fields.m_strRegistryPath},
        {IDC_WINDOW_TITLE, &m_fields.m_strWindowTitle},
    };
    if (!saveAndValidate) {
        for (const auto& [id, field] : texts)
            m_view.SetControlText(id, *field);
        m_view.SetControlText(IDC_CRITICAL_SIZE, std::to_string(m_fields.m_nCriticalSize));
        m_view.SetChecked(IDC_MAKE_SFX, m_fields.m_bMakeSfx);
        m_view.SetChecked(IDC_REGISTRY_LOOKUP, m_fields.m_bRegistryLookup);
        return true;
    }
    // The framework's order: the texts before the critical size are taken
    // even when the size is then refused.
    for (int i = 0; i < 3; ++i)
        *texts[i].second = m_view.ControlText(texts[i].first);
    // On a refused size the three paths are already stored, while the size, both check boxes, the
    // registry path and the title keep their old values in the fields.
    const auto size = ExchangeIntInRange(m_view, IDC_CRITICAL_SIZE, 0, kMaxCriticalSizeMb);
    if (!size)
        return false;
    m_fields.m_nCriticalSize = *size;
    m_fields.m_bMakeSfx = m_view.IsChecked(IDC_MAKE_SFX);
    m_fields.m_strRegistryPath = m_view.ControlText(IDC_REGISTRY_PATH);
    m_fields.m_bRegistryLookup = m_view.IsChecked(IDC_REGISTRY_LOOKUP);
    m_fields.m_strWindowTitle = m_view.ControlText(IDC_WINDOW_TITLE);
    return true;
}

void CZorvelWDlg::OnMakeSfx() {
    UpdateData(true);
    // Clearing the box always switches the registry lookup off. Setting it switches the lookup on
    // only if a registry path is present; with an empty path the lookup stays as it was.
    if (!m_fields.m_bMakeSfx || !m_fields.m_strRegistryPath.empty()) {
        m_fields.m_bRegistryLookup = m_fields.m_bMakeSfx;
        UpdateData(false);
    }
    EnableAll(m_view, {IDC_REGISTRY_LOOKUP, IDC_TITLE_LABEL, IDC_WINDOW_TITLE},
              m_fields.m_bMakeSfx);
    // Called after the lookup box has been written, since it reads that box to enable the registry
    // controls.
    OnRegistryLookup();
    FixDiffExtension();
}

void CZorvelWDlg::OnRegistryLookup() {
    UpdateData(true);
    // Asks the view rather than m_fields, whose copy of the box is not refreshed when UpdateData
    // refuses the size.
    EnableAll(m_view, {IDC_REGISTRY_LABEL, IDC_REGISTRY_PATH, IDC_BROWSE_REGISTRY},
              m_view.IsChecked(IDC_REGISTRY_LOOKUP));
}

void CZorvelWDlg::FixDiffExtension() {
    // The leading :: selects the free function, which this method of the same name hides.
    m_fields.m_strDiffFile = ::FixDiffExtension(m_fields.m_strDiffFile, m_fields.m_bMakeSfx);
    UpdateData(false);
}

void CZorvelWDlg::SetRegistryPath(const std::string& path) {
    // Takes in what the user has typed so far; the write-back below refills every control and
    // would otherwise undo unsaved edits.
    UpdateData(true);
    m_fields.m_strRegistryPath = path;
    UpdateData(false);
}

void CZorvelWDlg::OnOK() {
    // An invalid size keeps the dialog open.
    if (UpdateData(true))
        m_view.EndDialog(IDOK);
}

void CZorvelWDlg::OnStart() {
    m_statItems.clear();
    if (!UpdateData(true))
        return;
    // The fields keep what was typed; the run gets full paths, as from the
    // console, since the engines read a path's folders from its own text.
    const auto full = [this](const std::string& path) {
        return platform::MakeAbsolutePath(path, m_strCurrentFolder);
    };
    const std::string diffFile = full(m_fields.m_strDiffFile);
    // These checks run while the controls are still enabled, so leaving early has nothing to undo.
    switch (KindOf(diffFile)) {
    case PathKind::folder:
        m_view.MessageBox(Text(IDS_CANNOT_CREATE_DIFF), BoxIcon::warning);
        return;
    case PathKind::file:
        if (!m_view.AskYesNo(Text(IDS_OVERWRITE_QUESTION)))
            return;
        break;
    case PathKind::missing:
        break;
    }
    // Comes after UpdateData, because which registry controls are enabled depends on the fields.
    EnableControls(false);
    m_dwCriticalBytes = ::CriticalBytes(m_fields.m_nCriticalSize, m_nPhysicalMemory);
    m_view.SetControlText(IDC_CRITICAL_LINE, FormatString(ZorvelStrings(), IDS_CRITICAL_SIZE_SET,
                                                          {CriticalSizeInMb(m_dwCriticalBytes)}));
    // The error text and the notices of an earlier run must not turn up in this run's boxes.
    m_strRunError.clear();
    m_notices.Clear();
    m_run.Set(&m_observer, m_dwCriticalBytes, full(m_fields.m_strOldFolder),
              full(m_fields.m_strNewFolder), diffFile, kBarRange, kBarRange, m_fields.m_bMakeSfx,
              m_fields.m_bRegistryLookup ? m_fields.m_strRegistryPath : std::string(),
              m_fields.m_strWindowTitle);
    // Set before the worker starts: a run that ended quickly could otherwise be marked as running
    // after OnRunDone had cleared the flag.
    m_run.bRunning = true;
    // If no worker could be started, no OnRunDone will follow, so the flag and the controls are
    // restored here.
    if (!m_view.StartWorker([this] { m_threadProc(&m_run); })) {
        m_run.bRunning = false;
        EnableControls(true);
    }
}

void CZorvelWDlg::EnableControls(bool enable) {
    EnableAll(m_view,
              {IDC_OLD_LABEL, IDC_NEW_LABEL, IDC_DIFF_LABEL, IDC_CRITICAL_LABEL, IDC_OLD_FOLDER,
               IDC_BROWSE_OLD, IDC_NEW_FOLDER, IDC_BROWSE_NEW, IDC_DIFF_FILE, IDC_BROWSE_DIFF,
               IDC_CRITICAL_SIZE, IDC_START, IDOK, ID_HELP, IDC_MAKE_SFX},
              enable);
    // Not simply `enable`: after a run the lookup box becomes usable only for a self-extracting
    // diff, and the registry controls below only if the lookup is on.
    m_view.EnableControl(IDC_REGISTRY_LOOKUP, enable && m_fields.m_bMakeSfx);
    m_view.EnableControl(IDC_TERMINATE, !enable);
    // Unlocking also wipes the traces of the run: both bars, the critical size line and the status
    // text.
    if (enable) {
        m_view.SetProgressPos(IDC_CURRENT_PROGRESS, 0);
        m_view.SetProgressPos(IDC_COMPRESS_PROGRESS, 0);
        m_view.SetControlText(IDC_CRITICAL_LINE, "");
        m_view.SetStatusText("");
    }
    EnableAll(m_view,
              {IDC_CURRENT_PROGRESS, IDC_COMPRESS_PROGRESS, IDC_CURRENT_LABEL, IDC_COMPRESS_LABEL},
              !enable);
    EnableAll(m_view, {IDC_REGISTRY_LABEL, IDC_REGISTRY_PATH, IDC_BROWSE_REGISTRY},
              enable && m_fields.m_bRegistryLookup);
}

void CZorvelWDlg::OnRunStatus(const std::string& path, int kind) {
    static constexpr unsigned kStatusIds[] = {IDS_STATUS_SCANNING, IDS_STATUS_ADDED,
                                              IDS_STATUS_CHANGED};
    // `kind` is the index into the table, 0 for scanning, 1 for added and 2 for changed; other
    // values are ignored, which keeps the access in bounds.
    if (kind < 0 || kind > 2)
        return;
    m_view.SetStatusText(FormatString(ZorvelStrings(), kStatusIds[kind], {path}));
}

void CZorvelWDlg::OnCurrentProgress(int position) {
    m_view.SetProgressPos(IDC_CURRENT_PROGRESS, position);
}

void CZorvelWDlg::OnCompressProgress(int position) {
    m_view.SetProgressPos(IDC_COMPRESS_PROGRESS, position);
}

void CZorvelWDlg::OnRunStat(const CStatItem& item) {
    // Only collected here; the list is shown once the run has succeeded.
    m_statItems.push_back(item);
}

void CZorvelWDlg::OnLinkLeaving(const std::string& path, const std::string& text) {
    m_notices.AddLinkLeaving(path, text);
}

void CZorvelWDlg::OnDotEntryLeftOut(const std::string& path) {
    m_notices.AddDotEntry(path);
}

void CZorvelWDlg::OnRunDone(int code) {
    // A request to stop outranks the code, even diffDone, so a run cancelled at the last moment
    // shows neither notices nor statistics.
    if (const unsigned message = CompletionMessageId(code, m_run.bCancel)) {
        std::string text = Text(message);
        // A run that failed for a reason of its own (a path the format
        // cannot hold, a full disk, an entry that cannot be read) says which.
        if (message != IDS_CANCELLED && !m_strRunError.empty())
            text += "\n\n" + m_strRunError;
        m_view.MessageBox(text, BoxIcon::warning);
    } else if (code == diffDone) {
        if (m_cmdLine.m_bExit) {
            // A box would hold a run that nobody watches; the notices are
            // not lost either.
            m_noticeLog << m_notices.FullText() << Flush;
            m_view.EndDialog(IDOK);
        } else {
            // The notices come before the statistics, and without any there is no box.
            if (!m_notices.IsEmpty())
                m_view.MessageBox(m_notices.BoxText(), BoxIcon::warning);
            m_view.ShowStatistics(m_statItems);
        }
    }
    // Reached on every path, so the controls are unlocked and the running flag is cleared after
    // failures and cancelled runs too.
    EnableControls(true);
    m_run.bRunning = false;
}
