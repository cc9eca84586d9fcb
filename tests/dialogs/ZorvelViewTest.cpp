/*
 * Tests the Zorvel dialogs by driving them with mouse and keyboard events and checking what they
 * show. Each test builds its own view and hands it a run function: PlainRun does an actual diff,
 * EndlessRun reports until it is cancelled. Runs go on after the click that starts them, so the
 * tests wait for a condition before they look at results. Handlers for modal dialogs are set
 * before the action that opens the dialog, since such a dialog holds up its caller until it is
 * closed.
 */
#include "shell/qt/HelpWindow.h"
#include "shell/qt/StatusLine.h"
#include "tests/dialogs/QtTestSupport.h"
#include "tests/shell/LocaleGuard.h"
#include "tests/support/TempFolder.h"
#include "tests/zorvelw/RegistryFixture.h"
#include "zorvelw/ZorvelStrings.h"
#include "zorvelw/ZorvelTemplates.h"
#include "zorvelw/qt/RegistryBrowserView.h"
#include "zorvelw/qt/StatisticsView.h"
#include "zorvelw/qt/ZorvelMainView.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;
using qttest::WaitUntil;

namespace {

constexpr uint64_t kMemory = 1ull << 30;

// Only the pointer is passed on, so the text ends at its first zero byte.
QString String(unsigned id) {
    return QString::fromUtf8(ZorvelStrings().Load(id).data());
}

// The return value is 0 whatever the diff did; the tests judge a run by the dialogs and files it
// leaves.
int PlainRun(DiffRun* run) {
    RunDiff(*run, SfxModule{});
    return 0;
}

// A run that goes on until it is cancelled, reporting all the time, and then
// ends with a failure code: the dialog must still say it was cancelled.
int EndlessRun(DiffRun* run) {
    while (!run->bCancel) {
        // The space and the ampersand are deliberate: the status line has to show the path as it
        // is, not take "&" for a shortcut mark.
        run->pObserver->OnRunStatus("/data/new/folder & more/file.bin", statusScanning);
        run->pObserver->OnCurrentProgress(250);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run->pObserver->OnRunDone(diffWriteFailed);
    return 0;
}

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// How much a picture covers: the opacity times the darkness of its pixels.
double Ink(const QImage& image) {
    // An opaque black pixel adds 1, a white or fully transparent one 0, and a half opaque pixel of
    // half brightness 0.5 * 0.5 = 0.25.
    double ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            ink += pixel.alphaF() * (1.0 - pixel.valueF());
        }
    return ink;
}

// Shortcuts reach only the active window.
void ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    // ASSERT_TRUE returns from this helper only; the calling test goes on after a failure.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// The widget has to be a QLineEdit, as the cast is unchecked. Clearing first makes the text
// replace what is there, and the single key events reach the view as a user's typing would.
void Type(QWidget* edit, const std::string& text) {
    static_cast<QLineEdit*>(edit)->clear();
    QTest::keyClicks(edit, QString::fromStdString(text));
}

// Near the left edge, where check boxes and radio buttons have their mark.
void Click(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

class ZorvelViewTest : public ::testing::Test {
protected:
    // The application has to exist before any widget. The views are built in the test bodies,
    // which run after this constructor.
    ZorvelViewTest() { qttest::Application(); }

    LocaleGuard m_english{"C"};
    testsupport::TempFolder m_folder;
};

// The runs end a bar with the position 500 on a bar of the range 0 to 499: it
// shows full, as everything before it shows where it is.
TEST_F(ZorvelViewTest, ProgressBarsShowTheLastPositionOfARunFull) {
    ZorvelMainView view(m_folder.Path().string() + "/", kMemory, PlainRun);
    ASSERT_TRUE(view.Init(std::vector<std::string>{"ZorvelW"}));
    const auto* bar = qobject_cast<QProgressBar*>(view.Control(IDC_CURRENT_PROGRESS));
    ASSERT_NE(bar, nullptr);
    // 500 is one past the end and must come out as 499. The 0 after it shows that a full bar can
    // go back to the start.
    const std::pair<int, int> positions[] = {{250, 250}, {500, 499}, {0, 0}, {499, 499}};
    for (const auto& [sent, shown] : positions) {
        view.SetProgressPos(IDC_CURRENT_PROGRESS, sent);
        EXPECT_EQ(bar->value(), shown) << sent;
    }
}

TEST_F(ZorvelViewTest, ClicksThroughARealDiffToTheStatistics) {
    Write(m_folder.Path() / "Old/a.txt", std::string(4000, 'a') + "old tail");
    Write(m_folder.Path() / "New/a.txt", std::string(4000, 'a') + "new tail, longer");
    // Repeatable noise from the top byte of a 32-bit generator that wraps on overflow: the first
    // byte is 1 >> 24 = 0, the second 1103527590 >> 24 = 65. It compresses badly and has no old
    // counterpart, so b.txt takes the most room in the diff.
    std::string noise;
    for (uint32_t x = 1; noise.size() < 3000; x = x * 1103515245 + 12345)
        noise += char(x >> 24);
    Write(m_folder.Path() / "New/sub/b.txt", noise);
    ZorvelMainView view(m_folder.Path().string() + "/", kMemory, PlainRun);
    ASSERT_TRUE(view.Init(std::vector<std::string>{"ZorvelW"}));
    view.show();
    Type(view.Control(IDC_OLD_FOLDER), m_folder / "Old");
    Type(view.Control(IDC_NEW_FOLDER), m_folder / "New");
    Type(view.Control(IDC_DIFF_FILE), m_folder / "update.exe");
    // The click changes the extension of the name already typed, so the name has to be entered
    // first. The run then writes update.zv, whose size is checked below.
    Click(view.Control(IDC_MAKE_SFX));
    EXPECT_EQ(view.ControlText(IDC_DIFF_FILE), m_folder / "update.zv");

    QString byEliminated, byDiffSize;
    // The list is read twice in the same open dialog, before and after the click on the other sort
    // order. The handler must close the dialog itself, or the run's end would never get past it.
    qttest::WhenModal<StatisticsView>([&](StatisticsView& statistics) {
        byEliminated = statistics.ControlAs<QPlainTextEdit>(IDC_STAT_TEXT)->toPlainText();
        Click(statistics.Control(IDC_SORT_DIFF));
        byDiffSize = statistics.ControlAs<QPlainTextEdit>(IDC_STAT_TEXT)->toPlainText();
        Click(statistics.Control(IDOK));
    });
    Click(view.Control(IDC_START));
    // The strings filled by the handler are read only after this wait.
    ASSERT_TRUE(WaitUntil([&] { return !view.Logic().IsRunning(); }));

    // Two entries of two lines each: the changed file first by eliminated
    // size (it saves most), the added noise first by diff size.
    const QStringList lines = byEliminated.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << byEliminated.toStdString();
    EXPECT_TRUE(lines[0].endsWith("a.txt:"));
    EXPECT_TRUE(byDiffSize.split('\n')[0].endsWith("b.txt:")) << byDiffSize.toStdString();
    EXPECT_GT(fs::file_size(m_folder.Path() / "update.zv"), 0u);
    EXPECT_TRUE(view.Control(IDC_START)->isEnabled());
    EXPECT_FALSE(view.Control(IDC_TERMINATE)->isEnabled());
    EXPECT_TRUE(view.Status()->Text().isEmpty());
}

// The run reports the link and the entry it leaves out from its worker
// thread and goes on; the notices wait for the end of the run and come
// before the statistics.
TEST_F(ZorvelViewTest, ALinkLeavingTheVersionIsNoticedBeforeTheStatistics) {
    fs::create_directories(m_folder.Path() / "Old");
    fs::create_directories(m_folder.Path() / "New");
    fs::create_symlink("/etc/hosts", m_folder.Path() / "New/hosts");
    std::ofstream(m_folder.Path() / "New/.cache") << "left out";
    ZorvelMainView view(m_folder.Path().string(), kMemory, PlainRun);
    // The names are given relative to the view's folder, while the notices expected below spell
    // out the full paths.
    ASSERT_TRUE(view.Init(std::vector<std::string>{"ZorvelW", "-o", "Old", "-n", "New", "-d",
                                                   "update.zv", "--plain"}));
    view.show();

    QString notice;
    bool statisticsAfterNotice = false;
    qttest::WhenModal<QMessageBox>([&](QMessageBox&) {
        notice = qttest::TakeMessageBox();
        // This handler is set only once the message box has been dealt with, so the flag also
        // proves the order of the two dialogs.
        qttest::WhenModal<StatisticsView>([&](StatisticsView& statistics) {
            statisticsAfterNotice = true;
            Click(statistics.Control(IDOK));
        });
    });
    Click(view.Control(IDC_START));
    ASSERT_TRUE(WaitUntil([&] { return statisticsAfterNotice; }));
    // Both notices arrive in one box, parted by an empty line.
    EXPECT_EQ(notice.toStdString(), "Link points out of the version folder, shipped as it is: " +
                                        (m_folder / "New/hosts") +
                                        " -> /etc/hosts\n\nLeft out, its name begins with a "
                                        "full stop: " +
                                        (m_folder / "New/.cache"));
}

TEST_F(ZorvelViewTest, CloseIsRefusedWhileRunningAndTerminateCancels) {
    ZorvelMainView view(m_folder.Path().string() + "/", kMemory, EndlessRun);
    // The folders "old" and "new" are never created; EndlessRun touches no files.
    ASSERT_TRUE(view.Init(std::vector<std::string>{"ZorvelW", "-o", "old", "-n", "new"}));
    view.show();
    Click(view.Control(IDC_START));
    // The first status text shows that the run is under way; trying to close earlier could miss
    // the running state.
    ASSERT_TRUE(WaitUntil([&] { return !view.Status()->Text().isEmpty(); }));
    EXPECT_EQ(view.Status()->Text(), "Scanning: /data/new/folder & more/file.bin");
    EXPECT_FALSE(view.Control(IDOK)->isEnabled());

    const std::function<void()> refusals[] = {
        [&] { QTest::keyClick(&view, Qt::Key_Escape); },
        [&] { view.close(); },
    };
    // Each way of closing gets a handler of its own, as each must bring up the refusal anew. The
    // attempt returns after the box is closed, so the text can be compared without waiting.
    for (const auto& tryToClose : refusals) {
        QString refusal;
        qttest::WhenModal<QMessageBox>([&](QMessageBox&) { refusal = qttest::TakeMessageBox(); });
        tryToClose();
        EXPECT_EQ(refusal, String(IDS_CANNOT_CLOSE));
        EXPECT_TRUE(view.isVisible());
    }

    QString cancelled;
    qttest::WhenModal<QMessageBox>([&](QMessageBox&) { cancelled = qttest::TakeMessageBox(); });
    // The click makes EndlessRun leave its loop and report diffWriteFailed. The box must show the
    // cancelled text all the same.
    Click(view.Control(IDC_TERMINATE));
    ASSERT_TRUE(WaitUntil([&] { return !view.Logic().IsRunning(); }));
    EXPECT_EQ(cancelled, String(IDS_CANCELLED));
    EXPECT_TRUE(view.Control(IDC_START)->isEnabled());

    // The same key that was refused during the run now closes the window.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.isVisible());
}

// A button that shows a picture instead of "..." must look disabled when it
// is: the registry picture is grey, and the style's disabled form of it
// looked the same as the enabled one.
TEST_F(ZorvelViewTest, PictureButtonsLookDisabledWhenTheyAre) {
    ZorvelMainView view(m_folder.Path().string(), kMemory, PlainRun);
    ASSERT_TRUE(view.Init(std::vector<std::string>{"ZorvelW"}));
    view.show();
    // The casts give both ids one type, which the braced list needs.
    for (const int id : {int(IDC_BROWSE_OLD), int(IDC_BROWSE_REGISTRY)}) {
        auto* button = static_cast<QAbstractButton*>(view.Control(id));
        const QPixmap enabled = button->icon().pixmap(16, QIcon::Normal);
        const QPixmap disabled = button->icon().pixmap(16, QIcon::Disabled);
        // Disabled must have less than half the ink: if the enabled picture has 100, the disabled
        // one has to stay below 50.
        EXPECT_LT(Ink(disabled.toImage()), Ink(enabled.toImage()) / 2) << id;
    }
}

TEST_F(ZorvelViewTest, StatusLineKeepsBothEndsOfALongPath) {
    ZorvelMainView view(m_folder.Path().string() + "/", kMemory, PlainRun);
    view.show();
    // The 300 letters make the path too wide for the line, so its middle has to give way to an
    // ellipsis (U+2026). The "&" near the end checks that it survives the shortening.
    const QString path = "/start/" + QString(300, 'x') + "/R&D/end.bin";
    view.SetStatusText(path.toStdString());
    const QString shown = view.Status()->ShownText();
    EXPECT_TRUE(shown.startsWith("/start/"));
    EXPECT_TRUE(shown.endsWith("R&D/end.bin"));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
}

TEST_F(ZorvelViewTest, AboutEntryOpensTheAboutBox) {
    ZorvelMainView view(m_folder.Path().string() + "/", kMemory, PlainRun);
    ShowActive(view);
    EXPECT_EQ(view.windowTitle(), "Zorvel for Windows - Version 4.2.0");
    ASSERT_EQ(view.actions().size(), 1);
    EXPECT_EQ(view.actions()[0]->text(), "&About ZorvelW...");
    QString caption;
    qttest::WhenModalWidget(
        [&view] {
            QWidget* modal = QApplication::activeModalWidget();
            // The main view is ruled out because it is not the box looked for; for anything but
            // another TemplateDialog the result is null.
            return modal != &view ? dynamic_cast<TemplateDialog*>(modal) : nullptr;
        },
        [&](QWidget& about) {
            // The caption is copied while the box is open, and the wait below relies on it
            // becoming non-empty.
            caption = about.windowTitle();
            Click(static_cast<TemplateDialog&>(about).Control(IDOK));
        });
    qttest::WhenModalWidget([] { return QApplication::activePopupWidget(); },
                            [](QWidget& menu) {
                                // Down selects the first entry of the popup menu, and Return
                                // triggers it.
                                QTest::keyClick(&menu, Qt::Key_Down);
                                QTest::keyClick(&menu, Qt::Key_Return);
                            });
    // Shift+F10 asks for the context menu from the keyboard. Both handlers above are already set,
    // because the menu and then the box open from here.
    QTest::keyClick(&view, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(WaitUntil([&] { return !caption.isEmpty(); }));
    EXPECT_EQ(caption, "About ZorvelW");
}

TEST_F(ZorvelViewTest, HelpOpensThePageOfTheActiveDialog) {
    ZorvelMainView view(m_folder.Path().string() + "/", kMemory, PlainRun);
    view.show();
    Click(view.Control(ID_HELP));
    auto* help = qobject_cast<QTextBrowser*>(HelpWindow());
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->source().path().endsWith("/zorvel/zv_main.htm"));

    // With no items the dialog still has to open and find its help page. The vector is declared
    // first so that it outlives the dialog.
    const std::vector<CStatItem> items;
    StatisticsView statistics(items, &view);
    ShowActive(statistics);
    QTest::keyClick(&statistics, Qt::Key_F1);
    // The pointer from the first request is used again: the open help window changes its page.
    EXPECT_TRUE(help->source().path().endsWith("/zorvel/zv_stat.htm"));
    help->close();

    QString failure;
    qttest::WhenModal<QMessageBox>([&](QMessageBox&) { failure = qttest::TakeMessageBox(); });
    // A page that does not exist must end in a message box and leave the main window open.
    ShowHelpTopic(&view, "zorvel/no_such_page.htm");
    EXPECT_EQ(failure, "Failed to launch help.");
    EXPECT_TRUE(view.isVisible());
}

TEST_F(ZorvelViewTest, RegistryBrowserOpensAtThePathAndFollowsTheRoot) {
    // The store has to be in place before the browser, which looks up the path as it is built, and
    // it is destroyed after it.
    RegistryFixture store;
    // The path is in lower case on purpose: the lookup ignores case, and Path() gives back the
    // spelling of the store.
    RegistryBrowserView browser("HKLM\\software\\vendor\\app\\installdir", nullptr);
    browser.show();
    auto* tree = browser.ControlAs<QTreeWidget>(IDC_REG_TREE);
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), "InstallDir");
    EXPECT_EQ(browser.ControlText(IDC_REG_VALUE), "/opt/app");
    EXPECT_TRUE(browser.Control(IDOK)->isEnabled());
    EXPECT_EQ(browser.Path(), "HKLM\\Software\\Vendor\\App\\InstallDir");

    // The key of the value: its default value makes a path too.
    QTreeWidgetItem* app = tree->currentItem()->parent();
    tree->setCurrentItem(app);
    // The closing backslash tells the default value of a key from a named value.
    EXPECT_EQ(browser.Path(), "HKLM\\Software\\Vendor\\App\\");
    // Collapsing and expanding again reads the store afresh.
    store.WriteMachine("[HKEY_LOCAL_MACHINE\\Software\\Vendor\\App]\r\n\"Added\"=\"z\"\r\n");
    tree->collapseItem(app);
    tree->expandItem(app);
    // The child is looked up afresh by position, since the reread may have replaced the items
    // below the key.
    EXPECT_EQ(app->child(app->childCount() - 1)->text(0), "Added");

    auto* roots = browser.ControlAs<QComboBox>(IDC_REG_ROOT);
    roots->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt keeps for choices by the user, so the test
    // emits it itself.
    emit roots->activated(0);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "HKEY_CURRENT_USER");
    // Changing the root drops the old selection: there is no value to show and nothing to confirm.
    EXPECT_FALSE(browser.Control(IDOK)->isEnabled());
    EXPECT_EQ(browser.ControlText(IDC_REG_VALUE), "");
}

} // namespace
