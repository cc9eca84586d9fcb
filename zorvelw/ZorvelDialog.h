#pragma once
// The diff maker's main dialog without a toolkit: the fields and their
// exchange with the controls, the Make SFX and Registry Lookup rules, Start
// and Terminate, the handlers of the run's reports and the message that
// ends a run. A view (Qt now) builds the window from ZorvelMainTemplate(),
// forwards its clicks here and passes the run's reports on, each on the
// dialog's thread.

#include "shell/ConsoleStream.h"
#include "shell/DialogControls.h"
#include "zorvelw/DiffRun.h"
#include "zorvelw/RunNotices.h"
#include "zorvelw/StatList.h"
#include "zorvelw/ZorvelCommandLine.h"
#include "zorvelw/ZorvelFields.h"

#include <span>
#include <string>
#include <vector>

// What the dialog asks of its view beyond the common controls.
class IZorvelDialogView : public virtual IDialogControls {
public:
    // The statistics dialog over the run's entries, modal.
    virtual void ShowStatistics(std::span<const CStatItem> items) = 0;
};

class CZorvelWDlg {
public:
    using ThreadProc = int (*)(DiffRun*);

    // `observer` gets the run's reports on the worker thread and hands each
    // to the matching handler below on the dialog's thread. The fields start
    // with the presets of `currentFolder`. `noticeLog` gets the run's notices
    // when the dialog closes after a success without showing them.
    CZorvelWDlg(IZorvelDialogView& view, IDiffRunObserver& observer,
                const std::string& currentFolder, uint64_t physicalMemory,
                ThreadProc threadProc = DiffThreadProc, CConsoleOut& noticeLog = StandardError());

    // The command line (argv with the program name first): a refused one or
    // help shows its box and ends the dialog (false); else the options fill
    // the fields, and autorun presses Start.
    bool OnInitDialog(std::span<const std::string> argv);

    // Controls to fields (true) or fields to controls (false). Taking them
    // fails only for a critical size that is no number from 0 to 1024; the
    // prompt has then been shown.
    bool UpdateData(bool saveAndValidate);
    void OnMakeSfx();
    void OnRegistryLookup();
    void FixDiffExtension();
    void OnStart();
    void OnTerminate() { m_run.bCancel = true; }
    // Exit: the fields are taken first; an invalid critical size keeps the
    // dialog open.
    void OnOK();
    void EnableControls(bool enable);

    // The run's reports.
    void OnRunDone(int code);
    void OnRunStatus(const std::string& path, int kind);
    void OnCurrentProgress(int position);
    void OnCompressProgress(int position);
    void OnRunStat(const CStatItem& item);
    void OnRunError(const std::string& reason) { m_strRunError = reason; }
    // Both shown once a run has written its diff, not while the run goes on.
    void OnLinkLeaving(const std::string& path, const std::string& text);
    void OnDotEntryLeftOut(const std::string& path);

    // The close box and Esc are refused while a run is active (string 115).
    bool IsRunning() const { return m_run.bRunning; }
    const CZorvelFields& Fields() const { return m_fields; }
    // The registry browser's choice.
    void SetRegistryPath(const std::string& path);
    std::span<const CStatItem> StatItems() const { return m_statItems; }
    uint32_t CriticalBytes() const { return m_dwCriticalBytes; }

private:
    IZorvelDialogView& m_view;
    IDiffRunObserver& m_observer;
    ThreadProc m_threadProc;
    CConsoleOut& m_noticeLog;
    uint64_t m_nPhysicalMemory;
    // What a relative path typed in a field is taken against.
    std::string m_strCurrentFolder;
    CZorvelFields m_fields;
    CZorvelCommandLine m_cmdLine;
    uint32_t m_dwCriticalBytes = 0;
    std::vector<CStatItem> m_statItems;
    std::string m_strRunError;
    CRunNotices m_notices;
    DiffRun m_run;
};
