#pragma once
// The console's side of a diff run: a status line with the two bars on a
// terminal, the statistics and the outcome kept for the end.

#include "zorvelw/DiffRun.h"
#include "zorvelw/StatList.h"

#include <ostream>
#include <string>
#include <vector>

class ConsoleObserver : public DiffRunObserver {
public:
    // The status line goes to `terminal` only when `showProgress` is set.
    ConsoleObserver(std::ostream& terminal, bool showProgress);

    void OnRunDone(int code) override;
    void OnRunStatus(const char* path, int kind) override;
    void OnCurrentProgress(int position) override;
    void OnCompressProgress(int position) override;
    void OnRunStat(const CDiffProgress& record) override;
    void OnRunError(const std::string& reason) override;
    // A line of its own, at once.
    void OnLinkLeaving(const std::string& path, const std::string& text) override;

    int Code() const { return m_nCode; }
    const std::string& Reason() const { return m_strReason; }
    const std::vector<CStatItem>& StatItems() const { return m_statItems; }

private:
    void Redraw();
    void ClearLine();

    std::ostream& m_terminal;
    bool m_bShowProgress;
    int m_nCode = -1;
    std::string m_strReason;
    std::vector<CStatItem> m_statItems;
    std::string m_strStatus;
    int m_nCurrentPos = 0;
    int m_nCompressPos = 0;
    std::string m_strLine; // as drawn last
};
