/*
 * Drives the patcher's main window through a whole run: a small diff and a target folder are
 * written to disk, their paths go into the fields, and a click starts the real patch thread
 * function. The event loop is then kept turning until the run ends. The closing message box is
 * answered by a handler set up before the click, and only afterwards are the texts and the target
 * files compared.
 */
#include "kelpaw/KelpaWStrings.h"
#include "kelpaw/KelpaWTemplates.h"
#include "kelpaw/qt/KelpaWMainView.h"
#include "shell/qt/StatusLine.h"
#include "tests/dialogs/QtTestSupport.h"
#include "tests/kelpaw/DiffBuilder.h"
#include "tests/shell/LocaleGuard.h"
#include "tests/support/TempFolder.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using kelpawtest::DiffBody;
using qttest::WaitUntil;

namespace {

// Expected texts come from the program's own string table, so the checks survive a change of
// wording.
QString String(unsigned id) {
    return QString::fromUtf8(KelpaWStrings().Load(id).data());
}

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as an empty string, so the comparison in the test fails instead of the read
// throwing.
std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST(KelpaWViewTest, APatchRunWithAWarningEndsWithTheWarningMessage) {
    qttest::Application();
    LocaleGuard english("C");
    testsupport::TempFolder folder;
    const fs::path target = folder.Path() / "target";
    // Must match the old content that the diff gives for this file below.
    Write(target / "keep.txt", "old keep");
    // "gone.txt" is to be deleted but is missing already: a warning, no failure.
    const kelpawtest::Bytes diff =
        kelpawtest::MakeDiff(DiffBody()
                                 .DeletedFile("gone.txt", "to delete")
                                 .AddedFolder("sub")
                                 .AddedFile("sub\\new.txt", "brand new")
                                 .ChangedFile("keep.txt", "old keep", "new keep content")
                                 .End()
                                 .Bytes());
    std::ofstream(folder.Path() / "update.zv", std::ios::binary)
        .write(reinterpret_cast<const char*>(diff.data()), std::streamsize(diff.size()));

    KelpaWMainView view(folder.Path().string(), PatchThreadProc);
    // Only the program's path is set and the command line holds just the program name, so the test
    // fills in both paths itself.
    SelfExtractInfo plain;
    plain.strSelfPath = "/usr/bin/KelpaW";
    ASSERT_TRUE(view.Init(plain, std::vector<std::string>{"KelpaW"}));
    view.show();
    EXPECT_EQ(view.windowTitle(), "Kelpa for Windows - Version 4.2.0");
    view.ControlAs<QLineEdit>(IDC_PATCH_DIFF_FILE)
        ->setText(QString::fromStdString(folder / "update.zv"));
    view.ControlAs<QLineEdit>(IDC_TARGET_FOLDER)->setText(QString::fromStdString(target.string()));

    QString ending;
    // Set up before the click, because a message box runs its own event loop and the code after
    // its opening would wait until it closes.
    qttest::WhenModal<QMessageBox>([&](QMessageBox&) { ending = qttest::TakeMessageBox(); });
    QTest::mouseClick(view.Control(IDC_PATCH_START), Qt::LeftButton);
    // The files and the message are checked only once the run is over; looking earlier would race
    // with it.
    ASSERT_TRUE(WaitUntil([&] { return !view.Logic().IsRunning(); }));

    EXPECT_EQ(ending, String(IDS_PATCHED_WITH_WARNINGS));
    const QString warnings = view.ControlAs<QPlainTextEdit>(IDC_WARNINGS)->toPlainText();
    EXPECT_TRUE(warnings.contains("gone.txt")) << warnings.toStdString();
    // The commit line comes last, after the warning about the missing file.
    EXPECT_TRUE(warnings.endsWith(String(IDS_COMMITTING) + '\n')) << warnings.toStdString();
    EXPECT_EQ(Read(target / "keep.txt"), "new keep content");
    // The diff names this file with a backslash, and it has to arrive inside the folder, not as a
    // file with a backslash in its name.
    EXPECT_EQ(Read(target / "sub/new.txt"), "brand new");
    EXPECT_TRUE(view.Status()->Text().isEmpty());
    EXPECT_TRUE(view.isVisible()); // a plain patcher stays open
}

} // namespace
