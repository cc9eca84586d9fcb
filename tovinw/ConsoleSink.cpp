#include "tovinw/ConsoleSink.h"

#include "tovinw/TovinStrings.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace {

constexpr size_t kStatusWidth = 78;
constexpr std::string_view kEllipsis = "...";

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

std::string ShortenPath(const std::string& path, size_t width) {
    if (path.size() <= width)
        return path;
    const size_t kept = width > kEllipsis.size() ? width - kEllipsis.size() : 0;
    size_t headEnd = kept / 2;
    size_t tailStart = path.size() - (kept - kept / 2);
    while (headEnd > 0 && IsContinuationByte(path[headEnd]))
        --headEnd;
    while (tailStart < path.size() && IsContinuationByte(path[tailStart]))
        ++tailStart;
    return path.substr(0, headEnd) + std::string(kEllipsis) + path.substr(tailStart);
}

bool IsYesAnswer(std::string answer) {
    // Cyrillic letters have no one-byte case to fold, so their forms are listed.
    static constexpr std::string_view kYes[] = {"y", "yes", "д", "да", "Д", "Да", "ДА"};
    answer = Trim(answer);
    std::transform(answer.begin(), answer.end(), answer.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return std::ranges::find(kYes, answer) != std::end(kYes);
}

void CConsoleImageSink::AppendOutput(const std::string& line) {
    m_status.Clear();
    m_io.out << line << std::endl;
}

void CConsoleImageSink::ShowMessage(const std::string& text) {
    m_status.Clear();
    m_io.out.flush();
    m_io.err << text << std::endl;
}

bool CConsoleImageSink::AskYesNo(const std::string& question) {
    if (m_bAnswerYes)
        return true;
    m_status.Clear();
    m_io.out.flush();
    m_io.err << question << TovinStrings().Load(IDS_CONSOLE_YES_NO);
    if (!m_io.bInputIsTerminal) {
        m_io.err << TovinStrings().Load(IDS_CONSOLE_NO) << std::endl;
        return false;
    }
    m_io.err.flush();
    std::string answer;
    if (!std::getline(m_io.in, answer))
        return false;
    return IsYesAnswer(answer);
}

void CConsoleImageSink::EnableControls(bool enable) {
    if (enable)
        m_status.Clear();
}

void CConsoleImageSink::ShowScanProgress(const std::string& path, int) {
    if (!m_io.bErrorIsTerminal)
        return;
    m_status.Show(ShortenPath(path, kStatusWidth));
}
