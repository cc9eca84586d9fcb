#include "shell/qt/WorkerBridge.h"

#include <QMetaObject>
#include <QThread>

void SendToDialog(QObject* dialog, std::function<void()> call) {
    // On the dialog's own thread (a test driving the run directly) waiting
    // for the queue would never end.
    if (QThread::currentThread() == dialog->thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(dialog, std::move(call), Qt::BlockingQueuedConnection);
}

void PostToDialog(QObject* dialog, std::function<void()> call) {
    QMetaObject::invokeMethod(dialog, std::move(call), Qt::QueuedConnection);
}
