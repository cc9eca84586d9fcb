/*
 * Keeps Qt working while a test waits, by handling events in short turns, and reaches modal
 * windows through a polling timer that also fires inside their own event loops.
 */
#include "tests/dialogs/QtTestSupport.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <memory>

namespace qttest {

// QApplication keeps referring to argc and argv, so they are static. The platform has to be chosen
// before it is constructed.
QApplication& Application() {
    static int argc = 1;
    static char name[] = "dialog-tests";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: windows and threads that Qt keeps until the end
    // would otherwise outlive it during the static destruction.
    static auto* application = new QApplication(argc, argv);
    return *application;
}

bool WaitUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Checked after the condition, so one that already holds succeeds even with no time
        // allowed.
        if (clock.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void WhenModalWidget(const std::function<QWidget*()>& find, std::function<void(QWidget&)> act) {
    auto* timer = new QTimer(&Application());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, find, act = std::move(act)] {
        if (QWidget* widget = find()) {
            // Stopped before acting, since the action may run events and the timer would fire
            // again. Deletion is deferred because this handler is still running.
            timer->stop();
            timer->deleteLater();
            act(*widget);
        }
    });
    timer->start(10);
}

QString TakeMessageBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr)
        return {};
    // Taken before the box is closed.
    const QString text = box->text();
    box->done(QMessageBox::Ok);
    return text;
}

} // namespace qttest
