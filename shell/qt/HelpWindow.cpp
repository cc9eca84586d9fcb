/*
 * Finds a help page on disk and shows it in one reusable browser window. ShowHelpTopic looks for
 * the page before it touches the window, so a missing page leaves an open one as it was. The
 * window has no parent and deletes itself on closing, and the shared guarded pointer tells the
 * other functions whether it still exists.
 */
#include "shell/qt/HelpWindow.h"

#include "platform/Path.h"
#include "platform/Process.h"
#include "shell/DisplayChoice.h"
#include "shell/FrameStrings.h"
#include "shell/qt/QtText.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace {

// QPointer becomes null by itself when the browser is destroyed, so the next topic creates a new
// one.
QPointer<QTextBrowser> g_window;

QString FindPage(std::string_view topic) {
    while (!topic.empty() && topic.front() == '/')
        topic.remove_prefix(1);
    // The first folder that holds the page wins, so the order of HelpFolders matters.
    for (const std::string& folder : HelpFolders(platform::GetExecutablePath())) {
        const QString page = ToQt(platform::JoinPath(folder, topic));
        if (QFileInfo(page).isFile())
            return page;
    }
    return {};
}

QTextBrowser* OpenWindow() {
    if (g_window == nullptr) {
        g_window = new QTextBrowser;
        g_window->setAttribute(Qt::WA_DeleteOnClose);
        g_window->setOpenExternalLinks(true);
        g_window->resize(640, 520);
        // Following a link changes the source too, so the title keeps up with the page.
        QObject::connect(g_window, &QTextBrowser::sourceChanged, g_window,
                         [] { g_window->setWindowTitle(g_window->documentTitle()); });
    }
    return g_window;
}

} // namespace

void ShowHelpTopic(QWidget* owner, std::string_view topic) {
    const QString page = FindPage(topic);
    if (page.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                        ToQt(FrameStrings().Load(IDS_FRAME_HELP_FAILED)), QMessageBox::Ok, owner);
        box.exec();
        return;
    }
    QTextBrowser* window = OpenWindow();
    window->setSource(QUrl::fromLocalFile(page));
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* HelpWindow() {
    return g_window;
}

void CloseHelpWindow() {
    if (g_window != nullptr)
        g_window->close();
}
