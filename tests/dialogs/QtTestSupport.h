#pragma once
// Driving Qt dialogs in tests without a display: one application on the
// offscreen platform, waiting with the event loop running, and acting on
// the modal windows a click opens (which run their own event loop, so the
// test must act from inside it).

#include <QApplication>
#include <QString>
#include <functional>

namespace qttest {

// The application; created on first use, offscreen unless told otherwise.
QApplication& Application();

// Runs the event loop until `done` holds or `milliseconds` have passed;
// whether it holds.
bool WaitUntil(const std::function<bool()>& done, int milliseconds = 10000);

// Once a modal window whose class is `Window` is open, `act` gets it (and
// must close it). Returns at once; WaitUntil lets it happen.
template <class Window> void WhenModal(std::function<void(Window&)> act);
// The same for the window that `find` gives once it gives one (a popup menu...).
void WhenModalWidget(const std::function<QWidget*()>& find, std::function<void(QWidget&)> act);

template <class Window> void WhenModal(std::function<void(Window&)> act) {
    WhenModalWidget([] { return dynamic_cast<Window*>(QApplication::activeModalWidget()); },
                    [act = std::move(act)](QWidget& widget) { act(static_cast<Window&>(widget)); });
}

// The text of the message box that is open now and closes it; empty when
// none is.
QString TakeMessageBox();

} // namespace qttest
