#pragma once
// A patch run in a terminal: the status, warning and phase lines and the
// success message on standard output, a failure on standard error (where a
// dialog shows a message box), and the progress line on standard error when
// that is a terminal.

#include "kelpaw/PatchRun.h"
#include "platform/Interrupt.h"
#include "shell/ConsoleIo.h"
#include "shell/ProgressLine.h"

#include <string>

// What a console run shows besides its warnings and its failure.
struct ConsoleReporting {
    bool bLines = true;          // the status and phase lines on the output
    bool bProgress = true;       // the progress line, when the error stream is a terminal
    bool bSuccessMessage = true; // the message of a patched target

    // Quiet: warnings and failures only.
    static ConsoleReporting Quiet(bool quiet) { return {!quiet, !quiet, !quiet}; }
};

class CConsolePatchObserver : public IPatchRunObserver {
public:
    // `run` is the run being reported: its cancel flag decides the final
    // message. Signals caught by `interrupt`, if given, are held from the
    // start of the commit or the rollback on.
    CConsolePatchObserver(const ConsoleIo& io, const PatchRun& run, ConsoleReporting reporting,
                          platform::InterruptFlag* interrupt = nullptr)
        : m_io(io), m_run(run), m_reporting(reporting), m_pInterrupt(interrupt),
          m_progress(ConsoleProgressLine(io, !reporting.bProgress)) {}

    void OnRunDone(int code, const std::string& path) override;
    void OnRunStatus(const char* path) override;
    void OnChecking() override;
    void OnWarning(const PatchNotify& notify) override;
    void OnCommitting() override;
    void OnRollingBack() override;
    void OnUnpackProgress(int position) override;
    void OnRunError(const std::string& reason) override { m_strReason = reason; }
    void OnApplyingItem(int kind, const char* path, uint64_t bodyDone, uint64_t bodyTotal) override;
    void OnApplyingProgress(uint64_t bodyDone, uint64_t bodyTotal) override;

    // The completion code, once the run has ended.
    int Code() const { return m_nCode; }

private:
    void PrintLine(const std::string& line);
    void ShowItemProgress(uint64_t bodyDone, uint64_t bodyTotal);
    void HoldSignals(unsigned noticeId);

    const ConsoleIo& m_io;
    const PatchRun& m_run;
    ConsoleReporting m_reporting;
    platform::InterruptFlag* m_pInterrupt;
    CProgressLine m_progress;
    bool m_bWarnings = false;
    std::string m_strItemStatus; // the item at work, as the progress line names it
    std::string m_strReason;
    int m_nCode = runUnknownError;
};
