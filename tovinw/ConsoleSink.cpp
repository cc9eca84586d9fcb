#include "tovinw/ConsoleSink.h"

#include "shell/PrintableName.h"
#include "tovinw/TovinStrings.h"

#include <ostream>

namespace {

constexpr size_t kStatusWidth = 78;
constexpr std::string_view kEllipsis = "...";

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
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
    // The choice is shown whether or not anyone can answer.
    return AskOnTerminal(m_io, question + std::string(TovinStrings().Load(IDS_CONSOLE_YES_NO)), {},
                         TovinStrings().Load(IDS_CONSOLE_NO));
}

void CConsoleImageSink::EnableControls(bool enable) {
    if (enable)
        m_status.Clear();
}

void CConsoleImageSink::ShowScanProgress(const std::string& path, int) {
    if (!m_io.bErrorIsTerminal)
        return;
    m_status.Show(ShortenPath(PrintableName(path), kStatusWidth));
}
