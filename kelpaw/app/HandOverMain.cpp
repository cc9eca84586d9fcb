// KelpaW in a build with the dialogs: on a desktop it opens the patcher's
// window (KelpaWDialog, beside it) with its own command line; in a terminal
// without a display, or when the window cannot be started, it is the
// console patcher. The window program links the toolkit; this one does not,
// so that the terminal patcher starts as fast and small as ever.

#include "kelpaw/KelpaWHandOver.h"
#include "kelpaw/app/ConsoleMain.h"

int main(int argc, char** argv) {
    return HandOverOrRunInTerminal(argc, argv, KelpaWWindowHandOver(), KelpaWConsoleMain);
}
