// ZorvelW, the diff maker, built without dialogs: it always works in the
// terminal.

#include "zorvelw/app/ConsoleMain.h"

int main(int argc, char** argv) {
    return ZorvelConsoleMain(argc, argv);
}
