#include "kelpaw/ConsoleObserver.h"

#include "kelpaw/KelpaWStrings.h"
#include "kelpaw/PatcherTexts.h"

#include <algorithm>
#include <ostream>

namespace {

constexpr int kBarWidth = 40;
// Carriage return, then erase to the end of the line.
constexpr std::string_view kEraseLine = "\r\x1b[K";

std::string LoadText(unsigned id) {
    return std::string(KelpaWStrings().Load(id));
}

} // namespace

void CConsolePatchObserver::OnRunDone(int code, const std::string& path) {
    ClearProgress();
    m_nCode = code;
    const auto message = RunDoneMessage(code, path, m_run.bCancel, m_bWarnings);
    m_io.out.flush();
    if (message)
        m_io.err << message->text << std::endl;
}

void CConsolePatchObserver::OnRunStatus(const char* path) {
    PrintLine(CurrentFileStatus(path));
}

void CConsolePatchObserver::OnChecking() {
    PrintLine(LoadText(IDS_CHECKING));
}

void CConsolePatchObserver::OnWarning(const PatchNotify& notify) {
    PrintLine(WarningText(notify));
    m_bWarnings = true;
}

void CConsolePatchObserver::OnCommitting() {
    PrintLine(LoadText(IDS_COMMITTING));
}

void CConsolePatchObserver::OnRollingBack() {
    PrintLine(LoadText(IDS_ROLLING_BACK));
}

void CConsolePatchObserver::OnUnpackProgress(int position) {
    if (!m_io.bErrorIsTerminal || m_run.nRange <= 0)
        return;
    const int filled = std::min(position, m_run.nRange) * kBarWidth / m_run.nRange;
    m_io.out.flush();
    m_io.err << kEraseLine << KelpaWStrings().Load(IDS_CONSOLE_PROGRESS) << " ["
             << std::string(static_cast<size_t>(filled), '#')
             << std::string(static_cast<size_t>(kBarWidth - filled), '.') << "] "
             << std::min(position, m_run.nRange) * 100 / m_run.nRange << '%';
    m_io.err.flush();
    m_bProgressShown = true;
}

void CConsolePatchObserver::PrintLine(const std::string& line) {
    ClearProgress();
    m_io.out << line << std::endl;
}

void CConsolePatchObserver::ClearProgress() {
    if (!m_bProgressShown)
        return;
    m_io.err << kEraseLine;
    m_io.err.flush();
    m_bProgressShown = false;
}
