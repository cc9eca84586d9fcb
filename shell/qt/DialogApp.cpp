#include "shell/qt/DialogApp.h"

#include "shell/DisplayChoice.h"
#include "shell/FrameStrings.h"
#include "shell/qt/HelpWindow.h"
#include "shell/qt/QtText.h"
#include "shell/qt/QtTranslation.h"

#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

namespace {

// Without a platform chosen by the user, Qt is told to end its list with
// the offscreen platform instead of aborting when the display cannot be
// reached; the program notices that and works in the terminal.
bool OfferOffscreenFallback() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return false;
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                   ? QByteArray("xcb;offscreen")
                                   : QByteArray("wayland;xcb;offscreen"));
    return true;
}

// Qt's own complaints while it tries the platforms in turn; the one line the
// program prints says all the user needs.
void QuietStartup(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int RunDialogOrConsole(int& argc, char** argv, const DialogProgram& program) {
    const std::vector<std::string> arguments(argv, argv + argc);
    if (!OpensWindow(arguments, program.handOver))
        return program.runConsole();
    const bool fallbackOffered = OfferOffscreenFallback();
    const QtMessageHandler previous = qInstallMessageHandler(QuietStartup);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    if (fallbackOffered && QApplication::platformName() == QLatin1String("offscreen")) {
        application.reset();
        std::cerr << FormatString(FrameStrings(), IDS_FRAME_NO_DISPLAY,
                                  {std::string(program.identity.name)})
                  << '\n';
        return program.runConsole();
    }
    QApplication::setApplicationName(ToQt(program.identity.name));
    QApplication::setWindowIcon(ProgramIcon(program.icon));
    const std::unique_ptr<QTranslator> qtTexts = QtTextsTranslator(UserLanguage());
    if (qtTexts)
        QApplication::installTranslator(qtTexts.get());
    const int status = program.runDialog();
    CloseHelpWindow();
    return status;
}
