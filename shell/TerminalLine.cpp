/*
 * Lays down a row of dots first and overwrites the filled share: 25 of 100 at width 8 gives 2
 * cells.
 */
#include "shell/TerminalLine.h"

#include <algorithm>

std::string ProgressBar(int position, int range, int width) {
    const auto filled = static_cast<size_t>(std::clamp(position, 0, range) * width / range);
    std::string bar(static_cast<size_t>(width) + 2, '.');
    bar.front() = '[';
    bar.replace(1, filled, filled, '#');
    bar.back() = ']';
    return bar;
}
