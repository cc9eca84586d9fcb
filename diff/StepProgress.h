#pragma once
// How far a search through a file has come, reported a step at a time: at
// most about kSteps reports per file (at every position of smaller files),
// as often as any progress bar can show it, and cheap.

#include <cstdint>
#include <functional>

using ProgressReport = std::function<void(int64_t done, int64_t total)>;

// Reports on the calling thread, never backwards and never beyond the total.
class CStepProgress {
public:
    static constexpr int64_t kSteps = 4096;

    // `report` must outlive this object.
    CStepProgress(const ProgressReport& report, int64_t total);

    // Reports `done` when it has come a step further since the last report.
    void At(int64_t done) {
        if (done >= m_nNext)
            Report(done);
    }
    // Reports at once, the same figure again when the work has not come
    // further, so that a request to stop is heard.
    void Now(int64_t done);

private:
    void Report(int64_t done);

    const ProgressReport& m_report;
    int64_t m_nTotal;
    int64_t m_nStep;
    int64_t m_nNext = 0;
    int64_t m_nDone = 0;
};
