#pragma once
// The checksum-image tool's window: the template's controls driven by
// CTovinWDlg, the status line beside the "Current:" label.

#include "shell/qt/TemplateDialog.h"
#include "tovinw/TovinDialog.h"

#include <string>

class TovinMainView : public TemplateDialog {
public:
    explicit TovinMainView(const std::string& currentFolder);

    CTovinWDlg& Logic() { return m_dialog; }

private:
    void OnBrowseFolder();
    void OnBrowseImage();

    CTovinWDlg m_dialog;
};
