#pragma once
// The console's side of a diff run: the progress line on a terminal, the
// statistics, the item counts and the outcome kept for the end.

#include "shell/ProgressLine.h"
#include "zorvelw/DiffRun.h"
#include "zorvelw/StatList.h"

#include <string>
#include <vector>

class ConsoleObserver : public DiffRunObserver {
public:
    explicit ConsoleObserver(CProgressLine progress) : m_progress(std::move(progress)) {}

    void OnRunDone(int code) override;
    void OnRunStatus(const char* path, int kind) override;
    void OnCurrentProgress(int position) override;
    void OnCompressProgress(int position) override;
    void OnRunStat(const CDiffProgress& record) override;
    void OnRunError(const std::string& reason) override;
    void OnRunItems(const DiffItemCounts& counts) override { m_counts = counts; }

    int Code() const { return m_nCode; }
    const std::string& Reason() const { return m_strReason; }
    const std::vector<CStatItem>& StatItems() const { return m_statItems; }
    const DiffItemCounts& Counts() const { return m_counts; }

private:
    CProgressLine m_progress;
    int m_nCode = -1;
    std::string m_strReason;
    std::vector<CStatItem> m_statItems;
    DiffItemCounts m_counts;
    std::string m_strStatus;
};
