#pragma once
// The diff maker's main window: the template's controls driven by
// CZorvelWDlg, the run's reports carried to the dialog's thread, and the
// browse buttons with their dialogs.

#include "shell/qt/TemplateDialog.h"
#include "zorvelw/DiffRun.h"
#include "zorvelw/ZorvelDialog.h"

#include <span>
#include <string>

class ZorvelMainView : public TemplateDialog, public IZorvelDialogView, private IDiffRunObserver {
public:
    ZorvelMainView(const std::string& currentFolder, uint64_t physicalMemory,
                   CZorvelWDlg::ThreadProc threadProc);

    // The command line (program name first) fills the fields and may end
    // the dialog at once or start the run; then the dialog runs until it
    // closes. The dialog's result.
    int Run(std::span<const std::string> argv);
    // Fills the fields from the command line without running the dialog;
    // false when the command line ended it.
    bool Init(std::span<const std::string> argv);
    CZorvelWDlg& Logic() { return m_dialog; }

    void ShowStatistics(std::span<const CStatItem> items) override;

private:
    // The run's reports, on the worker thread.
    void OnRunDone(int code) override;
    void OnRunStatus(const char* path, int kind) override;
    void OnCurrentProgress(int position) override;
    void OnCompressProgress(int position) override;
    void OnRunStat(const CDiffProgress& record) override;
    void OnRunError(const std::string& reason) override;
    void OnLinkLeaving(const std::string& path, const std::string& text) override;
    void OnDotEntryLeftOut(const std::string& path) override;

    void ConnectControls();
    void BrowseFolderInto(int editId, unsigned titleId);
    void OnBrowseDiff();
    void OnBrowseRegistry();

    CZorvelWDlg m_dialog;
};
