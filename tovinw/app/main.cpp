// TovinW built without dialogs: stores a checksum image of a folder or
// checks a folder against one, in the terminal.

#include "tovinw/app/ConsoleMain.h"

int main(int argc, char** argv) {
    return TovinConsoleMain(argc, argv);
}
