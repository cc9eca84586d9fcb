// Writes a picture of every dialog in both languages into the build folder
// (dialog-pictures/), for a look at the layouts and for the documentation.

#include "kelpaw/qt/KelpaWMainView.h"
#include "patch/MkPatch.h"
#include "shell/AboutTemplate.h"
#include "tests/dialogs/QtTestSupport.h"
#include "tests/shell/LocaleGuard.h"
#include "tests/support/TempFolder.h"
#include "tests/zorvelw/RegistryFixture.h"
#include "tovinw/TovinTemplates.h"
#include "tovinw/qt/TovinMainView.h"
#include "zorvelw/ZorvelIdentity.h"
#include "zorvelw/qt/RegistryBrowserView.h"
#include "zorvelw/qt/StatisticsView.h"
#include "zorvelw/qt/ZorvelIcon.h"
#include "zorvelw/qt/ZorvelMainView.h"

#include <QDir>
#include <QImage>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Lets the main dialog be built with a run function that does no work and returns 0.
int NoRun(DiffRun*) {
    return 0;
}

// The rows differ on purpose in how their two numbers compare: the second is smaller in two rows,
// slightly larger in the help file, and next to a zero in the last.
const std::vector<CStatItem> kEntries = {
    {"/home/me/release/1.1/bin/app", 2483200, 18211},
    {"/home/me/release/1.1/share/app/help.pdf", 912384, 915002},
    {"/home/me/release/1.1/lib/libcore.so", 1048576, 4410},
    {"/home/me/release/1.1/README", 0, 5},
};

// The fields are filled through the same command line options a user could pass, not by setting
// controls one by one.
std::unique_ptr<QWidget> MainDialog() {
    auto view = std::make_unique<ZorvelMainView>("/home/me/", 4ull << 30, NoRun);
    view->Init(std::vector<std::string>{"ZorvelW", "-o", "/home/me/release/1.0", "-n",
                                        "/home/me/release/1.1", "-d", "/home/me/updates/app-1.1",
                                        "-t", "App 1.1", "-r", "HKCU\\Software\\App\\Dir"});
    return view;
}

std::unique_ptr<QWidget> Statistics() {
    return std::make_unique<StatisticsView>(kEntries, nullptr);
}

std::unique_ptr<QWidget> RegistryBrowser() {
    return std::make_unique<RegistryBrowserView>("HKLM\\Software\\Vendor\\App\\InstallDir",
                                                 nullptr);
}

// The template is static, so it outlives the dialog returned here, and the one object serves both
// languages.
std::unique_ptr<QWidget> About() {
    static const AboutTemplate about(ZorvelIdentity());
    return std::make_unique<TemplateDialog>(about.Dialog(), nullptr);
}

// No thread function is given, so nothing is patched. The warning and the commit notice are handed
// straight to the view's logic, in that order, to fill the picture with output.
std::unique_ptr<QWidget> Patcher() {
    auto view = std::make_unique<KelpaWMainView>("/home/me", nullptr);
    SelfExtractInfo plain;
    plain.strSelfPath = "/usr/bin/KelpaWDialog";
    view->Init(plain, std::vector<std::string>{"KelpaWDialog", "-d", "/home/me/updates/app-1.1.zv",
                                               "-t", "/opt/app"});
    PatchNotify warning;
    warning.nCode = 3;
    warning.pszName = "/opt/app/share/old-readme.txt";
    view->Logic().OnWarning(warning);
    view->Logic().OnCommitting();
    return view;
}

// Missing parent folders are made first, as the stream would not create them. The temporary stream
// closes at the end of its statement, so the text is on disk before the next step reads it.
void Write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// The output of a real Verify, in the picture's language: an image of a
// small folder, then a file changed, one added and one deleted. The fields
// then show a user's paths instead of the temporary ones.
std::unique_ptr<QWidget> Checker() {
    // Ends with this function while the view lives on, so all work on real files has to be
    // finished before the return.
    const testsupport::TempFolder temp;
    const std::filesystem::path check = temp.Path() / "Check";
    Write(check / "bin/app", "first build");
    Write(check / "share/old-readme.txt", "obsolete");
    auto view = std::make_unique<TovinMainView>(temp.Path().string());
    // The image has to be taken before the changes below, because the verify reports what differs
    // from it.
    view->Logic().OnCreateImage();
    Write(check / "bin/app", "second, longer build");
    Write(check / "share/new-readme.txt", "current");
    std::filesystem::remove(check / "share/old-readme.txt");
    view->Logic().OnVerifyImage();
    // Replaced only after both steps have run; earlier, the fields would name paths that this test
    // never creates.
    view->SetControlText(IDC_CHECK_FOLDER, "/home/me/Check");
    view->SetControlText(IDC_IMAGE_FILE, "/home/me/default.crc");
    return view;
}

// Holds a function instead of a finished dialog, so that each dialog is built while the language
// of the current pass is in force.
struct Picture {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

TEST(DialogPicturesTest, WritesEveryDialogInBothLanguages) {
    // Must come first: the icon, the folder path and the widgets below all need the application
    // object.
    qttest::Application();
    QApplication::setWindowIcon(ProgramIcon(ZorvelIconStyle()));
    RegistryFixture store;
    const QString folder = QApplication::applicationDirPath() + "/../dialog-pictures";
    // Also succeeds when the folder is already there, so a repeated run writes over the earlier
    // pictures.
    ASSERT_TRUE(QDir().mkpath(folder));
    const Picture pictures[] = {{"zorvelw-main", MainDialog},
                                {"zorvelw-statistics", Statistics},
                                {"zorvelw-registry", RegistryBrowser},
                                {"zorvelw-about", About},
                                {"kelpaw-main", Patcher},
                                {"tovinw-main", Checker}};
    for (const auto& [language, locale] : {std::pair{"en", "C"}, {"ru", "ru_RU.UTF-8"}}) {
        // Lives for one pass of the outer loop. Each dialog is destroyed within the inner loop, so
        // none outlasts the language it was built in.
        LocaleGuard guard(locale);
        for (const Picture& picture : pictures) {
            const std::unique_ptr<QWidget> dialog = picture.make();
            dialog->show();
            // Grabbing waits until the window is exposed; a dialog that never gets there ends the
            // whole test, not just its own picture.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
            const QImage image = dialog->grab().toImage();
            EXPECT_FALSE(image.isNull());
            // The first dialog of the first pass, for example, becomes zorvelw-main-en.png.
            const QString path = folder + '/' + picture.name + '-' + language + ".png";
            EXPECT_TRUE(image.save(path)) << path.toStdString();
        }
    }
}

} // namespace
