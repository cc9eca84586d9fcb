#pragma once
// How a worker thread's reports reach its dialog. A report that points to
// data the worker owns waits until the dialog has handled it; any other
// report is queued without waiting. Both kinds travel in one queue, so they
// arrive in the order they were made, and the completion report, queued
// last, is handled last.

#include <QObject>
#include <functional>

// Runs `call` on `dialog`'s thread and returns when it has run.
void SendToDialog(QObject* dialog, std::function<void()> call);

// Queues `call` for `dialog`'s thread and returns at once.
void PostToDialog(QObject* dialog, std::function<void()> call);
