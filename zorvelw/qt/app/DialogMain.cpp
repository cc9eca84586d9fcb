// ZorvelW, the diff maker: its dialog where a display is available, the
// terminal otherwise or when "--console" is given.

#include "platform/Process.h"
#include "shell/qt/DialogApp.h"
#include "zorvelw/ZorvelHandOver.h"
#include "zorvelw/ZorvelIdentity.h"
#include "zorvelw/app/ConsoleMain.h"
#include "zorvelw/qt/ZorvelIcon.h"
#include "zorvelw/qt/ZorvelMainView.h"

#include <string>
#include <vector>

// Gives RunDialogOrConsole both ways to run as callbacks, so the main window is built only if the
// dialog is chosen.
int main(int argc, char** argv) {
    // Keeps the program name first, as ZorvelMainView::Run expects. The dialog callback refers to
    // this vector, which lives until main() returns.
    const std::vector<std::string> arguments(argv, argv + argc);
    return RunDialogOrConsole(argc, argv,
                              {ZorvelIdentity(), ZorvelWindowHandOver(), ZorvelIconStyle(),
                               [&arguments] {
                                   ZorvelMainView dialog(platform::GetCurrentFolder(),
                                                         platform::GetPhysicalMemory(),
                                                         DiffThreadProc);
                                   // The dialog's result is dropped, so this path returns 0
                                   // however the window closed; the console path returns its own
                                   // status.
                                   dialog.Run(arguments);
                                   return 0;
                               },
                               [argc, argv] { return ZorvelConsoleMain(argc, argv); }});
}
