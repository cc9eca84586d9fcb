#pragma once
// What the console front ends draw on a terminal: a status line that is
// redrawn in place and erased before other output, and progress bars.

#include <ostream>
#include <string>
#include <string_view>

class CTerminalStatusLine {
public:
    explicit CTerminalStatusLine(std::ostream& terminal) : m_terminal(terminal) {}

    // Replaces what the line shows.
    void Show(std::string_view text);
    // Erases the line, if it shows anything, so that the next output starts
    // at the beginning of an empty line.
    void Clear();

private:
    std::ostream& m_terminal;
    bool m_bShown = false;
};

// "[##......]": `width` cells, filled in proportion to `position` within
// 0..range (clamped to it); range must be positive.
std::string ProgressBar(int position, int range, int width);
