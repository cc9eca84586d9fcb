// The checker's dialog logic over a window that only remembers its controls.

#include "tovinw/TovinDialog.h"

#include "tests/shell/FakeDialogControls.h"
#include "tests/tovinw/TovinTestSupport.h"
#include "tovinw/TovinTemplates.h"

#include <gtest/gtest.h>

namespace {

using namespace tovintest;

TEST(TovinDialogTest, RelativeFieldsAreTakenAgainstTheCurrentFolder) {
    const CLocale english("C");
    TempFolder temp;
    WriteFile(temp.Path() / "version" / "a.txt", "first");
    FakeDialogControls view;
    // The folder given here stands in for the current one, so version/ and version.crc are
    // resolved under it and the process's own current folder does not matter.
    CTovinWDlg dialog(view, temp.Path().string());
    dialog.OnInitDialog();
    view.SetControlText(IDC_CHECK_FOLDER, "version/");
    view.SetControlText(IDC_IMAGE_FILE, "version.crc");

    EXPECT_EQ(dialog.OnCreateImage(), ImageOutcome::success) << view.ControlText(IDC_OUTPUT);
    // No image existed yet, so there is nothing to ask about overwriting.
    EXPECT_TRUE(view.boxes.empty());
    EXPECT_TRUE(std::filesystem::exists(temp.Path() / "version.crc"));

    // Added after the image was stored, so verification must report b.txt as a difference.
    WriteFile(temp.Path() / "version" / "b.txt", "added");
    EXPECT_EQ(dialog.OnVerifyImage(), ImageOutcome::changesFound);
    EXPECT_NE(view.ControlText(IDC_OUTPUT).find("b.txt"), std::string::npos)
        << view.ControlText(IDC_OUTPUT);
    EXPECT_EQ(dialog.Folder(), "version/") << "the field keeps what was typed";
}

} // namespace
