#pragma once
// The one progress line of the console programs: a single terminal line,
// redrawn in place, that fits the terminal's current width and tells how far
// a piece of work is, how much of it is done in bytes and how long the rest
// will take.

#include "shell/ConsoleIo.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// One update of the line.
struct ProgressReport {
    std::string_view label; // the phase, e.g. "Unpacking"; may be empty
    uint64_t done = 0;
    uint64_t total = 0;      // 0: no figure is known, only the status shows
    bool bBytes = false;     // done and total count bytes and are shown as sizes
    std::string_view status; // the item at work, shortened to what fits
};

// The line for `report` in at most `columns` - 1 display columns (the last
// one is left free: writing there makes some terminals wrap). What does not
// fit goes first: the sizes, then the bar, then the middle of the status.
std::string ComposeProgressLine(const ProgressReport& report, std::optional<int> secondsLeft,
                                int columns);

// The time the rest of the work takes at the pace so far; nothing before the
// work has run for `minimumSeconds` or while nothing is done.
std::optional<int> EstimateSecondsLeft(uint64_t done, uint64_t total, double elapsedSeconds,
                                       double minimumSeconds = 2.0);

// "512 B", "12.3 KiB", "4.0 MiB", "1.5 GiB".
std::string FormatSize(uint64_t bytes);

// Display columns of UTF-8 text: one per character.
size_t DisplayWidth(std::string_view text);

// `text` cut in its middle to at most `width` display columns, with "..."
// where characters were left out; UTF-8 characters stay whole.
std::string ShortenMiddle(std::string_view text, size_t width);

class CProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    // Draws on `terminal` only when `enabled` (the stream is a terminal and
    // the user did not ask for quiet). `columns` tells the terminal's width
    // at each redraw, so that a resized window gets lines that fit.
    CProgressLine(CConsoleOut& terminal, bool enabled, std::function<int()> columns,
                  std::function<Clock::time_point()> now = Clock::now);

    // Redraws at most ten times a second; a new label, a new status or
    // finished work is drawn at once. A new label, or a figure lower than the one before,
    // starts a new estimate of the time left.
    void Show(const ProgressReport& report);
    // Erases the line, if it shows anything, so that the next output starts
    // on an empty line.
    void Clear();

    bool Enabled() const { return m_bEnabled; }

private:
    CConsoleOut& m_terminal;
    bool m_bEnabled;
    std::function<int()> m_columns;
    std::function<Clock::time_point()> m_now;
    std::string m_strLabel;
    std::string m_strStatus;
    Clock::time_point m_phaseStart;
    Clock::time_point m_lastDraw;
    uint64_t m_nLastDone = 0;
    bool m_bStarted = false;
    bool m_bShown = false;
};

// The progress line of a console program on its error stream: drawn when
// that is a terminal and the user did not ask for quiet.
CProgressLine ConsoleProgressLine(const ConsoleIo& io, bool quiet);
