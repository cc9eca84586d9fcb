#include "tovinw/TovinHandOver.h"

namespace {

bool AnswersInTheTerminal(std::span<const std::string> argv, bool /*outputRead*/) {
    return argv.size() > 1;
}

} // namespace

const WindowHandOver& TovinWindowHandOver() {
    // The name CMake gives the window program's target.
    static constexpr WindowHandOver handOver{"TovinW", "TovinWDialog", AnswersInTheTerminal};
    return handOver;
}
