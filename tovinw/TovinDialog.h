#pragma once
// The checksum-image tool's dialog without a toolkit: the two paths, Create
// and Verify run on the dialog's own thread with the dialog as their sink,
// and the controls switched off while one runs.

#include "shell/DialogControls.h"
#include "tovinw/ImageCommands.h"

#include <string>

class CTovinWDlg : private IImageCommandSink {
public:
    CTovinWDlg(IDialogControls& view, const std::string& currentFolder);

    // Shows the paths in the controls.
    void OnInitDialog() { UpdateData(false); }
    void UpdateData(bool saveAndValidate);
    ImageOutcome OnCreateImage();
    ImageOutcome OnVerifyImage();

    const std::string& Folder() const { return m_strFolder; }
    const std::string& ImageFile() const { return m_strImageFile; }

private:
    std::string FullPath(const std::string& typed) const;
    void ClearOutput() override;
    void AppendOutput(const std::string& line) override;
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& question) override;
    void EnableControls(bool enable) override;
    void ShowScanProgress(const std::string& path, int type) override;

    IDialogControls& m_view;
    // What a relative path typed in a field is taken against.
    std::string m_strCurrentFolder;
    std::string m_strImageFile;
    std::string m_strFolder;
};
