#include "zorvelw/ConsoleObserver.h"

#include "shell/PrintableName.h"
#include "shell/TerminalLine.h"
#include "zorvelw/ZorvelStrings.h"

#include <algorithm>
#include <string_view>

namespace {

// Matches the dialog's bars (positions 0 to 500) on a line of 80 columns.
constexpr int kBarRange = 500;
constexpr int kBarWidth = 20;
constexpr size_t kStatusWidth = 80 - 2 * (kBarWidth + 3);

std::string Bar(int position) {
    return ProgressBar(position, kBarRange, kBarWidth) + ' ';
}

// The end of a long path tells more than its start.
std::string ShortenPath(std::string_view path, size_t excess) {
    size_t start = std::min(path.size(), excess + 3);
    while (start < path.size() && (static_cast<unsigned char>(path[start]) & 0xC0) == 0x80)
        ++start; // not inside a UTF-8 sequence
    return "..." + std::string(path.substr(start));
}

// The status message with as much of the path as the line holds.
std::string StatusText(unsigned message, const char* path) {
    const std::string full = FormatString(ZorvelStrings(), message, {path});
    if (full.size() <= kStatusWidth)
        return full;
    return FormatString(ZorvelStrings(), message, {ShortenPath(path, full.size() - kStatusWidth)});
}

unsigned StatusMessage(int kind) {
    switch (kind) {
    case statusScanning:
        return IDS_STATUS_SCANNING;
    case statusAdded:
        return IDS_STATUS_ADDED;
    case statusChanged:
        return IDS_STATUS_CHANGED;
    default:
        return 0;
    }
}

} // namespace

ConsoleObserver::ConsoleObserver(std::ostream& terminal, bool showProgress)
    : m_terminal(terminal), m_bShowProgress(showProgress) {}

void ConsoleObserver::OnRunDone(int code) {
    m_nCode = code;
    ClearLine();
}

void ConsoleObserver::OnRunStatus(const char* path, int kind) {
    const unsigned message = StatusMessage(kind);
    if (message == 0)
        return;
    m_strStatus = StatusText(message, PrintableName(path).c_str());
    Redraw();
}

void ConsoleObserver::OnCurrentProgress(int position) {
    m_nCurrentPos = position;
    Redraw();
}

void ConsoleObserver::OnCompressProgress(int position) {
    m_nCompressPos = position;
    Redraw();
}

void ConsoleObserver::OnRunStat(const CDiffProgress& record) {
    m_statItems.push_back(MakeStatItem(record));
}

void ConsoleObserver::OnRunError(const std::string& reason) {
    m_strReason = PrintableName(reason);
}

void ConsoleObserver::OnLinkLeaving(const std::string& path, const std::string& text) {
    ClearLine();
    m_terminal << FormatString(ZorvelStrings(), IDS_CONSOLE_LINK_LEAVES, {path, text}) << '\n';
    Redraw();
}

void ConsoleObserver::Redraw() {
    if (!m_bShowProgress)
        return;
    const std::string line = Bar(m_nCurrentPos) + Bar(m_nCompressPos) + m_strStatus;
    if (line == m_strLine)
        return;
    // Spaces over what remains of a longer line drawn before.
    const size_t pad = m_strLine.size() > line.size() ? m_strLine.size() - line.size() : 0;
    m_terminal << '\r' << line << std::string(pad, ' ') << std::flush;
    m_strLine = line;
}

void ConsoleObserver::ClearLine() {
    if (!m_bShowProgress || m_strLine.empty())
        return;
    m_terminal << '\r' << std::string(m_strLine.size(), ' ') << '\r' << std::flush;
    m_strLine.clear();
}
