// KelpaW in a build with the dialogs: on a desktop it opens the patcher's
// window (KelpaWDialog, beside it) with its own command line; in a terminal
// without a display, or when the window cannot be started, it is the
// console patcher. The window program links the toolkit; this one does not,
// so that the terminal patcher starts as fast and small as ever.

#include "kelpaw/WindowHandOver.h"
#include "kelpaw/app/ConsoleMain.h"
#include "platform/Console.h"
#include "platform/Process.h"

#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    if (OpensWindow(arguments, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
        const std::string failure =
            HandOverToWindow(WindowProgramBeside(platform::GetExecutablePath()), arguments);
        platform::WriteStandard(platform::StandardStream::error, failure + "\n");
    }
    return KelpaWConsoleMain(argc, argv);
}
