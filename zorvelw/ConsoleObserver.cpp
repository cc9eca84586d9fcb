#include "zorvelw/ConsoleObserver.h"

#include "shell/PrintableName.h"
#include "zorvelw/LinkNotice.h"
#include "zorvelw/RunNotices.h"
#include "zorvelw/ZorvelStrings.h"

namespace {

// The run's bars go from 0 to 500, as the dialog's do.
constexpr uint64_t kBarRange = 500;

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

void CConsoleObserver::OnRunDone(int code) {
    m_nCode = code;
    m_progress.Clear();
}

void CConsoleObserver::OnRunStatus(const char* path, int kind) {
    const unsigned message = StatusMessage(kind);
    if (message == 0)
        return;
    m_strStatus = FormatString(ZorvelStrings(), message, {PrintableName(path)});
    m_progress.Show({{}, 0, 0, false, m_strStatus});
}

// The bar of the file at work: how far its data block is.
void CConsoleObserver::OnCurrentProgress(int position) {
    m_progress.Show({{}, static_cast<uint64_t>(position), kBarRange, false, m_strStatus});
}

// The compression covers the whole body, so its bar is the one that tells
// how long the rest takes.
void CConsoleObserver::OnCompressProgress(int position) {
    m_progress.Show({ZorvelStrings().Load(IDS_CONSOLE_COMPRESSING),
                     static_cast<uint64_t>(position),
                     kBarRange,
                     false,
                     {}});
}

void CConsoleObserver::OnRunStat(const CDiffProgress& record) {
    m_statItems.push_back(MakeStatItem(record));
}

void CConsoleObserver::OnRunError(const std::string& reason) {
    m_strReason = PrintableName(reason);
}

void CConsoleObserver::OnDotEntryLeftOut(const std::string& path) {
    m_progress.Clear();
    m_messages << DotEntryLine(path) << '\n';
}

void CConsoleObserver::OnLinkLeaving(const std::string& path, const std::string& text) {
    m_progress.Clear();
    m_messages << LinkLeavingLine(path, text) << '\n';
}
