#pragma once
// The patcher's window: the template's controls driven by CKelpaWDlg, the
// run's reports carried to the dialog's thread, and the browse buttons.

#include "kelpaw/KelpaWDialog.h"
#include "shell/qt/TemplateDialog.h"

#include <span>
#include <string>

class KelpaWMainView : public TemplateDialog, private IPatchRunObserver {
public:
    KelpaWMainView(const std::string& currentFolder, CKelpaWDlg::ThreadProc threadProc);

    // Applies the start-up check and the command line; false when the
    // dialog has ended already (damaged self-extracting data).
    bool Init(const SelfExtractInfo& self, std::span<const std::string> argv);
    // Init, then the dialog until it closes; the dialog's result.
    int Run(const SelfExtractInfo& self, std::span<const std::string> argv);
    CKelpaWDlg& Logic() { return m_dialog; }

private:
    // The run's reports, on the worker thread.
    void OnRunDone(int code, const std::string& path) override;
    void OnRunStatus(const char* path) override;
    void OnChecking() override;
    void OnWarning(const PatchNotify& notify) override;
    void OnCommitting() override;
    void OnRollingBack() override;
    void OnUnpackProgress(int position) override;
    void OnRunError(const std::string& reason) override;

    void OnBrowseTarget();
    void OnBrowseDiff();

    CKelpaWDlg m_dialog;
};
