/*
 * Builds the tool's window from its template and wires the buttons. Create and Verify go to the
 * toolkit-free dialog logic, which works on this window's controls through the reference it gets
 * at construction; the browse buttons open a picker and write the choice into an edit box.
 */
#include "tovinw/qt/TovinMainView.h"

#include "shell/qt/AboutBox.h"
#include "shell/qt/FileDialogs.h"
#include "shell/qt/QtText.h"
#include "tovinw/TovinIdentity.h"
#include "tovinw/TovinStrings.h"
#include "tovinw/TovinTemplates.h"

namespace {

// Right of the label by 8 pixels, as high as the label, and as far from the
// right edge as the label is from the left one.
QRect StatusAreaBeside(const QRect& label, int clientWidth) {
    // For a label at x 10, 50 wide, in a client width of 450, left is 68 and the width 450 - 10 -
    // 68 = 372, so the area ends at 440, 10 short of the edge.
    const int left = label.x() + label.width() + 8;
    return {left, label.y(), clientWidth - label.x() - left, label.height()};
}

} // namespace

TovinMainView::TovinMainView(const std::string& currentFolder)
    : TemplateDialog(TovinMainTemplate(), nullptr), m_dialog(*this, currentFolder) {
    const ProgramIdentity& program = TovinIdentity();
    setWindowTitle(ToQt(WindowTitle(program)));
    AddAboutEntry(ToQt(AboutEntryText(program)), [this] { ShowAboutBox(this, TovinIdentity()); });
    // Placed from the label's real geometry, so the template's controls must exist by now; the
    // base class constructor has run before this body.
    AddStatusLine(StatusAreaBeside(Control(IDC_SCAN_LABEL)->geometry(), width()));
    OnClicked(IDC_BROWSE_FOLDER, [this] { OnBrowseFolder(); });
    OnClicked(IDC_BROWSE_IMAGE, [this] { OnBrowseImage(); });
    // The returned outcome is dropped: the user learns the result from what the command reports to
    // its sink.
    OnClicked(IDC_CREATE, [this] { m_dialog.OnCreateImage(); });
    OnClicked(IDC_VERIFY, [this] { m_dialog.OnVerifyImage(); });
    OnClicked(IDOK, [this] { accept(); });
    // Puts the default paths into the edit boxes.
    m_dialog.OnInitDialog();
}

void TovinMainView::OnBrowseFolder() {
    // Reads the boxes first, so the picker gets the path as typed and not an older one.
    m_dialog.UpdateData(true);
    // No value means nothing was chosen, and the box stays as it is. A choice goes into the box
    // only; the field follows at the next UpdateData(true), which both commands call first.
    if (const auto chosen = BrowseFolder(this, std::string(TovinStrings().Load(IDS_SELECT_FOLDER)),
                                         m_dialog.Folder()))
        SetControlText(IDC_CHECK_FOLDER, *chosen);
}

void TovinMainView::OnBrowseImage() {
    m_dialog.UpdateData(true);
    // The save kind serves both commands, since Create may name a file that does not exist yet.
    if (const auto chosen =
            BrowseFile(this, FileDialogKind::save, TovinStrings().Load(IDS_IMAGE_FILTER), "crc",
                       m_dialog.ImageFile()))
        SetControlText(IDC_IMAGE_FILE, *chosen);
}
