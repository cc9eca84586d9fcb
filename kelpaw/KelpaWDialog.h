#pragma once
// The patcher's dialog without a toolkit: the two fields, the self-extracting
// start-up applied to them, Start and Terminate, the run's reports and the
// message that ends a run. A view builds the window from
// KelpaWMainTemplate(), forwards its clicks here and passes the run's
// reports on, each on the dialog's thread.

#include "kelpaw/PatchRun.h"
#include "kelpaw/SelfExtract.h"
#include "shell/DialogControls.h"

#include <span>
#include <string>

class CKelpaWDlg {
public:
    using ThreadProc = int (*)(PatchRun*);

    // `observer` gets the run's reports on the worker thread and hands each
    // to the matching handler below on the dialog's thread.
    CKelpaWDlg(IDialogControls& view, IPatchRunObserver& observer, const std::string& currentFolder,
               ThreadProc threadProc);

    // Applies the start-up check of the own executable and a diff file or
    // target folder given on the command line (argv, program name first).
    // Damaged appended data shows its message and ends the dialog with -1
    // (false).
    bool OnInitDialog(const SelfExtractInfo& self, std::span<const std::string> argv);

    void UpdateData(bool saveAndValidate);
    void OnStart();
    void OnTerminate() { m_run.bCancel = true; }
    void EnableControls(bool enable);

    // The run's reports.
    void OnRunDone(int code, const std::string& path);
    void OnRunStatus(const std::string& path);
    void OnChecking();
    void OnWarning(const PatchNotify& notify);
    void OnCommitting();
    void OnRollingBack();
    void OnUnpackProgress(int position);
    void OnRunError(const std::string& reason) { m_strRunError = reason; }

    bool IsRunning() const { return m_run.bRunning; }
    bool IsSelfExtracting() const { return m_nSfxOffset != 0; }
    // The window title: the diff's own, else the version.
    const std::string& Title() const { return m_strTitle; }
    const std::string& DiffFile() const { return m_strDiffFile; }
    const std::string& TargetFolder() const { return m_strTargetFolder; }

private:
    void AppendLine(const std::string& text);

    IDialogControls& m_view;
    IPatchRunObserver& m_observer;
    ThreadProc m_threadProc;
    // What a relative path typed in a field is taken against.
    std::string m_strCurrentFolder;
    std::string m_strDiffFile;
    std::string m_strTargetFolder;
    std::string m_strSelfPath;
    std::string m_strTitle;
    uint64_t m_nSfxOffset = 0;
    bool m_bWarnings = false;
    std::string m_strRunError; // the last run's, if it gave one
    PatchRun m_run;
};
