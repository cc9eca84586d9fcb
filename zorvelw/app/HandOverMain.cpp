// ZorvelW in a build with the dialogs: on a desktop it opens the diff maker's
// window (ZorvelWDialog, beside it) with its own command line; in a
// terminal without a display, or when the window cannot be started, it is
// the console diff maker. It links no toolkit, so that it starts as fast
// and small in a build script as without the dialogs.

#include "zorvelw/ZorvelHandOver.h"
#include "zorvelw/app/ConsoleMain.h"

int main(int argc, char** argv) {
    return HandOverOrRunInTerminal(argc, argv, ZorvelWindowHandOver(), ZorvelConsoleMain);
}
