/*
 * Keeps one terminal line up to date for a running job. Show decides whether a report is worth
 * drawing, remembers when the current phase began, and hands the time estimate and the terminal
 * width to ComposeProgressLine, which picks the richest figures that fit and leaves the remaining
 * room to the status. Clear erases the line and resets the shown flag, so the next Show draws
 * without waiting for the redraw interval. Other output to the same terminal should come after
 * Clear, or it lands on the line.
 */
#include "shell/ProgressLine.h"

#include "shell/Progress.h"
#include "shell/TerminalLine.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Carriage return, then erase to the end of the line.
constexpr std::string_view kEraseLine = "\r\x1b[K";
constexpr std::string_view kEllipsis = "...";
constexpr int kPercentRange = 100;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// A width the terminal did not tell is taken as the classic one.
constexpr int kDefaultColumns = 80;
// The status keeps at least this many columns before the figures give way.
constexpr size_t kMinimumStatus = 16;

// A UTF-8 byte of the form 10xxxxxx, which never starts a character.
bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// 3725 gives "1:02:05 left", 65 gives "1:05 left".
std::string TimeText(int seconds) {
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%d:%02d:%02d left", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    else
        std::snprintf(text, sizeof text, "%d:%02d left", seconds / 60, seconds % 60);
    return text;
}

// What the figures may show, from the richest form to the barest.
struct Layout {
    int barWidth; // 0: no bar
    bool bSizes;
    bool bTime;
};

// Tried from first to last until one fits, so the order matters. The last entry, the percentage
// alone, is used even when it is too wide.
constexpr Layout kLayouts[] = {
    {30, true, true},  {20, true, true}, {10, true, true},
    {10, false, true}, {0, false, true}, {0, false, false},
};

std::string Figures(const ProgressReport& report, std::optional<int> secondsLeft,
                    const Layout& layout) {
    const int percent = ScaleProgress(report.done, report.total, kPercentRange);
    char text[8];
    // Padding to three places keeps the figures that follow from shifting as the number grows.
    std::snprintf(text, sizeof text, "%3d%%", percent);
    std::string figures = text;
    if (layout.barWidth > 0)
        figures += ' ' + ProgressBar(percent, kPercentRange, layout.barWidth);
    if (layout.bSizes && report.bBytes)
        figures += ' ' + FormatSize(std::min(report.done, report.total)) + " / " +
                   FormatSize(report.total);
    if (layout.bTime && secondsLeft)
        figures += ' ' + TimeText(*secondsLeft);
    return figures;
}

} // namespace

std::string FormatSize(uint64_t bytes) {
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024)
        return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes) / 1024;
    size_t unit = 0;
    // 1536 bytes stop at once as "1.5 KiB". The bound on unit makes TiB the last step, so larger
    // sizes just grow in that unit.
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

size_t DisplayWidth(std::string_view text) {
    return static_cast<size_t>(
        std::ranges::count_if(text, [](char c) { return !IsContinuationByte(c); }));
}

std::string ShortenMiddle(std::string_view text, size_t width) {
    if (DisplayWidth(text) <= width)
        return std::string(text);
    // No room for any character beside the dots: width 2 gives "..", width 0 an empty text.
    if (width <= kEllipsis.size())
        return std::string(kEllipsis.substr(0, width));
    // Cut by characters, not bytes: the head takes half of what is kept.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if (!IsContinuationByte(text[i]))
            starts.push_back(i);
    // The text has more characters than width here, so both indexes stay inside starts. For
    // "abcdefghij" and width 8, kept is 5, head 2 and tail 3: "ab...hij".
    const size_t kept = width - kEllipsis.size();
    const size_t head = kept / 2;
    const size_t tail = kept - head;
    return std::string(text.substr(0, starts[head])) + std::string(kEllipsis) +
           std::string(text.substr(starts[starts.size() - tail]));
}

std::optional<int> EstimateSecondsLeft(uint64_t done, uint64_t total, double elapsedSeconds,
                                       double minimumSeconds) {
    // Ruling out done >= total also keeps the unsigned subtraction below from wrapping, and covers
    // a total of 0.
    if (done == 0 || done >= total || elapsedSeconds < minimumSeconds)
        return std::nullopt;
    // 100 of 400 done in 5 seconds leaves 5 * 300 / 100 = 15 seconds.
    const double left =
        elapsedSeconds * static_cast<double>(total - done) / static_cast<double>(done);
    // The cap of 99 hours is applied before the cast, since a huge estimate would not fit an int;
    // 0.5 rounds to the nearest second.
    return static_cast<int>(std::min(left, 99.0 * 3600) + 0.5);
}

std::string ComposeProgressLine(const ProgressReport& report, std::optional<int> secondsLeft,
                                int columns) {
    // At least one column, whatever is passed: 80 gives 79, while 0 or a negative number gives 1.
    const size_t room = static_cast<size_t>(std::max(columns, 2) - 1);
    std::string head(report.label);
    const size_t statusWidth = DisplayWidth(report.status);
    // A short status reserves just its own width, a long one 16 columns and an empty one nothing.
    const size_t wanted = std::min(statusWidth, kMinimumStatus);
    if (report.total != 0) {
        std::string figures;
        for (const Layout& layout : kLayouts) {
            figures = Figures(report, secondsLeft, layout);
            const size_t width = DisplayWidth(head) + (head.empty() ? 0 : 1) + figures.size() +
                                 (wanted != 0 ? 1 + wanted : 0);
            if (width <= room)
                break;
        }
        head += (head.empty() ? "" : " ") + figures;
    }
    const size_t headWidth = DisplayWidth(head);
    // A long label can overflow even with the barest figures; then label and figures are shortened
    // as one text.
    if (headWidth >= room)
        return ShortenMiddle(head, room);
    if (statusWidth == 0)
        return head;
    const size_t gap = head.empty() ? 0 : 1;
    // Only the separating space would fit, so the status is left out.
    if (headWidth + gap >= room)
        return head;
    return head + std::string(gap, ' ') + ShortenMiddle(report.status, room - headWidth - gap);
}

CProgressLine::CProgressLine(CConsoleOut& terminal, bool enabled, std::function<int()> columns,
                             std::function<Clock::time_point()> now)
    : m_terminal(terminal), m_bEnabled(enabled), m_columns(std::move(columns)),
      m_now(std::move(now)) {}

void CProgressLine::Show(const ProgressReport& report) {
    if (!m_bEnabled)
        return;
    const Clock::time_point now = m_now();
    // A figure that goes back is the next piece of work (the next file).
    const bool newPhase = !m_bStarted || report.label != m_strLabel || report.done < m_nLastDone;
    // Stored even when the draw is skipped below, so that a drop is measured against the latest
    // report and not the last one drawn.
    m_nLastDone = report.done;
    if (newPhase) {
        m_strLabel = report.label;
        m_phaseStart = now;
        m_bStarted = true;
    }
    // A line that other output erased is drawn again at once, and so is
    // the next item: a long piece of work may report nothing for a while,
    // and the line must not name the item before it meanwhile.
    const bool newStatus = report.status != m_strStatus;
    m_strStatus = report.status;
    const bool finished = report.total != 0 && report.done >= report.total;
    if (m_bShown && !newPhase && !newStatus && !finished && now - m_lastDraw < kRedrawInterval)
        return;
    const std::chrono::duration<double> elapsed = now - m_phaseStart;
    const int width = m_columns();
    const std::string line =
        ComposeProgressLine(report, EstimateSecondsLeft(report.done, report.total, elapsed.count()),
                            width > 0 ? width : kDefaultColumns);
    m_terminal << kEraseLine << line << Flush;
    m_lastDraw = now;
    m_bShown = true;
}

void CProgressLine::Clear() {
    if (!m_bShown)
        return;
    m_terminal << kEraseLine << Flush;
    m_bShown = false;
}

CProgressLine ConsoleProgressLine(const ConsoleIo& io, bool quiet) {
    // The pointer is copied so that the lambda does not depend on io staying alive; a result of 0
    // makes Show fall back to the default width. The stream behind io.err must outlive the
    // returned line, which keeps a reference to it.
    const auto columns = io.pfnErrorColumns;
    return CProgressLine(io.err, io.bErrorIsTerminal && !quiet,
                         [columns] { return columns != nullptr ? columns() : 0; });
}
