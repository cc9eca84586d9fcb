// ZorvelW, the diff maker. Until its dialog exists it always works in the
// terminal: the command line fills the fields and starts the run at once.

#include "ConsoleMain.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    return ConsoleMain(args);
}
