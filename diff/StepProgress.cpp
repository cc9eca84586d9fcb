/*
 * Clamps progress figures and hands them to the callback, each report setting the next threshold.
 */
#include "diff/StepProgress.h"

#include <algorithm>

// A total of 100 divides to 0; the minimum of 1 keeps m_nNext beyond the last report.
CStepProgress::CStepProgress(const ProgressReport& report, int64_t total)
    : m_report(report), m_nTotal(total), m_nStep(std::max<int64_t>(1, total / kSteps)) {}

void CStepProgress::Now(int64_t done) {
    // A lower figure, say 50 after 80, reports 80 again.
    Report(std::max(done, m_nDone));
}

void CStepProgress::Report(int64_t done) {
    m_nDone = std::min(done, m_nTotal);
    m_nNext = done + m_nStep;
    m_report(m_nDone, m_nTotal);
}
