/*
 * Turns the callbacks of a patch run into terminal output. What comes before the end is remembered
 * on the way: OnWarning sets a flag, OnRunError keeps the reason, and OnRunDone words its final
 * message from both and from the run's cancel flag. Each text line clears the progress line first,
 * so a half-drawn progress line is not left in front of it.
 */
#include "kelpaw/ConsoleObserver.h"

#include "kelpaw/KelpaWStrings.h"
#include "kelpaw/PatcherTexts.h"
#include "patch/MkPatch.h"
#include "shell/PrintableName.h"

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
    // Success is the only outcome that goes to standard output, and it can be switched off; every
    // other message goes to standard error whatever the reporting settings say.
    if (code == runPatched) {
        if (m_reporting.bSuccessMessage)
            m_io.out << message->text << EndLine;
        return;
    }
    // Lines still buffered for standard output come out before the failure, which keeps the order
    // right when both streams share a terminal.
    m_io.out.flush();
    m_io.err << message->text << EndLine;
}

void CConsolePatchObserver::OnRunStatus(const char* path) {
    PrintLine(CurrentFileStatus(PrintableName(path)));
}

void CConsolePatchObserver::OnChecking() {
    PrintLine(LoadText(IDS_CHECKING));
}

void CConsolePatchObserver::OnWarning(const PatchNotify& notify) {
    // The notification carries bare pointers, so these strings must live until WarningText has
    // run. A null name stays null in the copy instead of becoming an empty string.
    const std::string name = notify.pszName ? PrintableName(notify.pszName) : std::string();
    const std::string name2 = notify.pszName2 ? PrintableName(notify.pszName2) : std::string();
    PatchNotify printable = notify;
    if (notify.pszName != nullptr)
        printable.pszName = name.c_str();
    if (notify.pszName2 != nullptr)
        printable.pszName2 = name2.c_str();
    // Warnings are shown also when quiet.
    m_progress.Clear();
    m_io.out << WarningText(printable) << EndLine;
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

void CConsolePatchObserver::OnUnpackProgress(int) {
    m_progress.Show(
        {LoadText(IDS_CONSOLE_PROGRESS), m_run.nUnpackDone, m_run.nUnpackTotal, true, {}});
}

void CConsolePatchObserver::OnApplyingItem(int kind, const char* path, uint64_t bodyDone,
                                           uint64_t bodyTotal) {
    if (!m_progress.Enabled())
        return;
    // Kept in a member because OnApplyingProgress gets only byte counts and draws the same item
    // again.
    m_strItemStatus = ItemKindText(kind) + " " + PrintableName(path);
    ShowItemProgress(bodyDone, bodyTotal);
}

void CConsolePatchObserver::OnApplyingProgress(uint64_t bodyDone, uint64_t bodyTotal) {
    if (m_progress.Enabled())
        ShowItemProgress(bodyDone, bodyTotal);
}

void CConsolePatchObserver::ShowItemProgress(uint64_t bodyDone, uint64_t bodyTotal) {
    const unsigned label =
        m_run.action == PatchRunAction::check ? IDS_CONSOLE_CHECKING_TARGET : IDS_CONSOLE_APPLYING;
    m_progress.Show({LoadText(label), bodyDone, bodyTotal, true, m_strItemStatus});
}

void CConsolePatchObserver::PrintLine(const std::string& line) {
    if (!m_reporting.bLines)
        return;
    m_progress.Clear();
    m_io.out << line << EndLine;
}
