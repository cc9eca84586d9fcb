#include "kelpaw/ConsoleObserver.h"

#include "kelpaw/KelpaWStrings.h"
#include "kelpaw/PatcherTexts.h"
#include "patch/MkPatch.h"
#include "shell/PrintableName.h"

#include <ostream>

namespace {

std::string LoadText(unsigned id) {
    return std::string(KelpaWStrings().Load(id));
}

} // namespace

void CConsolePatchObserver::OnRunDone(int code, const std::string& path) {
    m_progress.Clear();
    m_nCode = code;
    const auto message =
        RunDoneMessage(code, PrintableName(path), m_run.bCancel, m_bWarnings, m_strReason);
    if (!message)
        return;
    if (code == runPatched) {
        if (!m_bQuiet)
            m_io.out << message->text << std::endl;
        return;
    }
    m_io.out.flush();
    m_io.err << message->text << std::endl;
}

void CConsolePatchObserver::OnRunStatus(const char* path) {
    PrintLine(CurrentFileStatus(PrintableName(path)));
}

void CConsolePatchObserver::OnChecking() {
    PrintLine(LoadText(IDS_CHECKING));
}

void CConsolePatchObserver::OnWarning(const PatchNotify& notify) {
    const std::string name = notify.pszName ? PrintableName(notify.pszName) : std::string();
    const std::string name2 = notify.pszName2 ? PrintableName(notify.pszName2) : std::string();
    PatchNotify printable = notify;
    if (notify.pszName != nullptr)
        printable.pszName = name.c_str();
    if (notify.pszName2 != nullptr)
        printable.pszName2 = name2.c_str();
    // Warnings are shown also when quiet.
    m_progress.Clear();
    m_io.out << WarningText(printable) << std::endl;
    m_bWarnings = true;
}

void CConsolePatchObserver::OnCommitting() {
    HoldSignals(IDS_CONSOLE_FINISHING_COMMIT);
    PrintLine(LoadText(IDS_COMMITTING));
}

void CConsolePatchObserver::OnRollingBack() {
    HoldSignals(IDS_CONSOLE_FINISHING_UNDO);
    PrintLine(LoadText(IDS_ROLLING_BACK));
}

// Breaking off a commit or a rollback would leave a mixed tree.
void CConsolePatchObserver::HoldSignals(unsigned noticeId) {
    if (m_pInterrupt != nullptr)
        m_pInterrupt->Hold(LoadText(noticeId));
}

void CConsolePatchObserver::OnUnpackProgress(int position) {
    if (m_run.nRange <= 0)
        return;
    m_progress.Show({LoadText(IDS_CONSOLE_PROGRESS),
                     static_cast<uint64_t>(position),
                     static_cast<uint64_t>(m_run.nRange),
                     false,
                     {}});
}

void CConsolePatchObserver::PrintLine(const std::string& line) {
    if (m_bQuiet)
        return;
    m_progress.Clear();
    m_io.out << line << std::endl;
}
