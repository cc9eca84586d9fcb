/*
 * Connects the dialog's controls to the create and verify commands. A command first reads both
 * paths from the controls, then runs with this object as its sink, so output, questions, progress
 * and the enabling of controls come back through the private overrides while the call is still
 * running. The path fields are a copy of the edit boxes and are current only after
 * UpdateData(true).
 */
#include "tovinw/TovinDialog.h"

#include "platform/Console.h"
#include "tovinw/CheckerDefaults.h"
#include "tovinw/TovinTemplates.h"

// Only the fields get the default paths here; the controls stay untouched until OnInitDialog().
CTovinWDlg::CTovinWDlg(IDialogControls& view, const std::string& currentFolder)
    : m_view(view), m_strCurrentFolder(currentFolder),
      m_strImageFile(DefaultImageFile(currentFolder)), m_strFolder(DefaultFolder(currentFolder)) {}

// True copies from the controls to the fields, false from the fields to the controls. The wrong
// direction before a command would overwrite what the user typed.
void CTovinWDlg::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_strImageFile = m_view.ControlText(IDC_IMAGE_FILE);
        m_strFolder = m_view.ControlText(IDC_CHECK_FOLDER);
        return;
    }
    m_view.SetControlText(IDC_IMAGE_FILE, m_strImageFile);
    m_view.SetControlText(IDC_CHECK_FOLDER, m_strFolder);
}

// The fields keep what was typed; the commands get full paths, as from the
// console.
ImageOutcome CTovinWDlg::OnCreateImage() {
    UpdateData(true);
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no arguments.
    return ::OnCreateImage(FullPath(m_strFolder), FullPath(m_strImageFile), *this);
}

ImageOutcome CTovinWDlg::OnVerifyImage() {
    UpdateData(true);
    return ::OnVerifyImage(FullPath(m_strFolder), FullPath(m_strImageFile), *this);
}

// With the current folder /home/work, a typed "data" becomes /home/work/data. The result goes to
// the command only, so the edit box still shows "data".
std::string CTovinWDlg::FullPath(const std::string& typed) const {
    return platform::MakeAbsolutePath(typed, m_strCurrentFolder);
}

void CTovinWDlg::ClearOutput() {
    m_view.SetControlText(IDC_OUTPUT, "");
}

void CTovinWDlg::AppendOutput(const std::string& line) {
    m_view.AppendText(IDC_OUTPUT, line + "\r\n");
}

void CTovinWDlg::ShowMessage(const std::string& text) {
    m_view.MessageBox(text, BoxIcon::warning);
}

bool CTovinWDlg::AskYesNo(const std::string& question) {
    return m_view.AskYesNo(question);
}

// Called with false, it locks the inputs and buttons, Exit included, so no second command can be
// started from them. The output box is not in the list.
void CTovinWDlg::EnableControls(bool enable) {
    for (const int id : {int(IDC_FOLDER_LABEL), int(IDC_CHECK_FOLDER), int(IDC_BROWSE_FOLDER),
                         int(IDC_IMAGE_LABEL), int(IDC_IMAGE_FILE), int(IDC_BROWSE_IMAGE),
                         int(IDC_CREATE), int(IDC_VERIFY), IDOK, ID_HELP})
        m_view.EnableControl(id, enable);
    // Runs opposite to the rest: the label of the scan line is active only while the other
    // controls are locked.
    m_view.EnableControl(IDC_SCAN_LABEL, !enable);
    if (enable)
        m_view.SetStatusText("");
}

void CTovinWDlg::ShowScanProgress(const std::string& path, int) {
    m_view.SetStatusText(path);
}
