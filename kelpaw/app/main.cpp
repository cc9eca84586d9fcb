// KelpaW in a terminal: applies a diff file, or the diff data appended to
// this executable, to a target folder. This is also the module in front of
// every self-extracting diff, so it links no toolkit.

#include "kelpaw/app/ConsoleMain.h"

int main(int argc, char** argv) {
    return KelpaWConsoleMain(argc, argv);
}
