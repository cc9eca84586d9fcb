// TovinW in a build with the dialogs: started on a desktop without
// arguments it opens the checksum-image tool's window (TovinWDialog, beside
// it); otherwise, or when the window cannot be started, it works in the
// terminal. It links no toolkit.

#include "tovinw/TovinHandOver.h"
#include "tovinw/app/ConsoleMain.h"

int main(int argc, char** argv) {
    return HandOverOrRunInTerminal(argc, argv, TovinWindowHandOver(), TovinConsoleMain);
}
