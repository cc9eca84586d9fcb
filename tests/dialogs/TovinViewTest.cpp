/*
 * Tests the Tovin main window by clicking its buttons and pressing keys, then reading its controls
 * and the files it leaves. The fixture gives each test a new window on a new temporary folder, so
 * no test depends on another. In the first test the image must be created before the folder
 * changes, because the verification reports differences from that image. The other tests cover the
 * layout and closing by keyboard.
 */
#include "shell/qt/StatusLine.h"
#include "tests/dialogs/QtTestSupport.h"
#include "tests/shell/LocaleGuard.h"
#include "tests/support/TempFolder.h"
#include "tovinw/TovinStrings.h"
#include "tovinw/TovinTemplates.h"
#include "tovinw/qt/TovinMainView.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The unnamed stream closes at the end of the statement, so the file is complete on disk
    // before the next click reads the folder. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

class TovinViewTest : public ::testing::Test {
protected:
    QString Output() const { return m_view.ControlAs<QPlainTextEdit>(IDC_OUTPUT)->toPlainText(); }
    void Click(int id) { QTest::mouseClick(m_view.Control(id), Qt::LeftButton); }

    QApplication& m_application = qttest::Application(); // before any window
    LocaleGuard m_english{"C"};
    testsupport::TempFolder m_folder;
    // Members are built in this order and destroyed in reverse, so the view is gone before its
    // folder.
    TovinMainView m_view{m_folder.Path().string()};
};

TEST_F(TovinViewTest, CreatesAnImageAndListsTheChangesOfTheFolder) {
    const fs::path checked = m_folder.Path() / "Check";
    Write(checked / "same.txt", "unchanged");
    Write(checked / "edit.txt", "before");
    Write(checked / "gone.txt", "to be removed");
    m_view.show();
    EXPECT_EQ(m_view.windowTitle(), "Tovin for Windows - Version 1.0.4");
    EXPECT_EQ(m_view.ControlText(IDC_CHECK_FOLDER), checked.string());

    Click(IDC_CREATE);
    EXPECT_TRUE(fs::exists(m_folder.Path() / "default.crc"));
    EXPECT_TRUE(Output().contains("All right.")) << Output().toStdString();

    // The text grows from 6 to 13 bytes, so the change does not rest on the file time alone.
    Write(checked / "edit.txt", "after, longer");
    fs::remove(checked / "gone.txt");
    Write(checked / "new.txt", "added");
    Click(IDC_VERIFY);
    const QString output = Output();
    for (const char* name : {"edit.txt", "gone.txt", "new.txt"})
        EXPECT_TRUE(output.contains(name)) << name << " in " << output.toStdString();
    EXPECT_FALSE(output.contains("same.txt")) << output.toStdString();
    // Idle again: the inputs on, the "Current:" label off, no path shown.
    EXPECT_TRUE(m_view.Control(IDC_CREATE)->isEnabled());
    EXPECT_FALSE(m_view.Control(IDC_SCAN_LABEL)->isEnabled());
    EXPECT_TRUE(m_view.Status()->Text().isEmpty());
}

TEST_F(TovinViewTest, StatusAreaKeepsTheLabelsMarginOnTheRight) {
    const QRect label = m_view.Control(IDC_SCAN_LABEL)->geometry();
    const QRect status = m_view.Status()->geometry();
    EXPECT_EQ(status.left(), label.left() + label.width() + 8);
    EXPECT_EQ(m_view.width() - (status.left() + status.width()), label.left());
    EXPECT_EQ(status.top(), label.top());
    EXPECT_EQ(status.height(), label.height());
}

TEST_F(TovinViewTest, EnterInAnEditBoxClosesTheProgram) {
    m_view.show();
    QTest::keyClick(m_view.Control(IDC_CHECK_FOLDER), Qt::Key_Return);
    EXPECT_FALSE(m_view.isVisible());
}

} // namespace
