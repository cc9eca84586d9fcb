#pragma once
// The console's side of a diff run: the progress line on a terminal, the
// statistics, the item counts and the outcome kept for the end.

#include "shell/ProgressLine.h"
#include "zorvelw/DiffRun.h"
#include "zorvelw/StatList.h"

#include <string>
#include <vector>

class CConsoleObserver : public IDiffRunObserver {
public:
    // Notices that must be seen whatever the progress line does go to `messages`.
    CConsoleObserver(CProgressLine progress, CConsoleOut& messages)
        : m_progress(std::move(progress)), m_messages(messages) {}

    void OnRunDone(int code) override;
    void OnRunStatus(const char* path, int kind) override;
    void OnCurrentProgress(int position) override;
    void OnCompressProgress(int position) override;
    void OnRunStat(const CDiffProgress& record) override;
    void OnRunError(const std::string& reason) override;
    void OnRunItems(const DiffItemCounts& counts) override { m_counts = counts; }
    // A line of its own, at once.
    void OnLinkLeaving(const std::string& path, const std::string& text) override;
    void OnDotEntryLeftOut(const std::string& path) override;

    int Code() const { return m_nCode; }
    const std::string& Reason() const { return m_strReason; }
    const std::vector<CStatItem>& StatItems() const { return m_statItems; }
    const DiffItemCounts& Counts() const { return m_counts; }

private:
    CProgressLine m_progress;
    CConsoleOut& m_messages;
    int m_nCode = -1;
    std::string m_strReason;
    std::vector<CStatItem> m_statItems;
    DiffItemCounts m_counts;
    std::string m_strStatus;
};
