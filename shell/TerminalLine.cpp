#include "shell/TerminalLine.h"

#include <algorithm>

namespace {

// Carriage return, then erase to the end of the line.
constexpr std::string_view kEraseLine = "\r\x1b[K";

} // namespace

void CTerminalStatusLine::Show(std::string_view text) {
    m_terminal << kEraseLine << text << std::flush;
    m_bShown = true;
}

void CTerminalStatusLine::Clear() {
    if (!m_bShown)
        return;
    m_terminal << kEraseLine << std::flush;
    m_bShown = false;
}

std::string ProgressBar(int position, int range, int width) {
    const auto filled = static_cast<size_t>(std::clamp(position, 0, range) * width / range);
    std::string bar(static_cast<size_t>(width) + 2, '.');
    bar.front() = '[';
    bar.replace(1, filled, filled, '#');
    bar.back() = ']';
    return bar;
}
