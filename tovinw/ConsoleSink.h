#pragma once
// The checker's commands in a terminal: output lines on standard output,
// message boxes as lines on standard error, the Yes/No question as a prompt,
// the current scan path on the progress line.

#include "shell/ConsoleIo.h"
#include "shell/ProgressLine.h"
#include "tovinw/ImageCommands.h"

#include <atomic>
#include <string>
#include <vector>

struct ConsoleSinkOptions {
    bool bAnswerYes = false; // every question answered Yes without asking
    bool bQuiet = false;     // only failures are printed
    bool bJson = false;      // differences kept for the JSON report, no lines
};

class CConsoleImageSink : public IImageCommandSink {
public:
    // Once `stop` (if given) is set, the command stops at its next entry.
    CConsoleImageSink(const ConsoleIo& io, const ConsoleSinkOptions& options,
                      const std::atomic<bool>* stop = nullptr)
        : m_io(io), m_options(options), m_pStop(stop),
          m_progress(ConsoleProgressLine(io, options.bQuiet)) {}

    void ClearOutput() override {}
    void AppendOutput(const std::string& line) override;
    void ShowMessage(const std::string& text) override;
    // Once, on the error stream: the output box and the message box of a
    // dialog are one terminal.
    void ShowFailure(const std::string& text) override;
    // On the error stream, with --json too: it does not belong to the report.
    void ShowNotice(const std::string& text) override;
    void ReportDifference(const ImageDifference& difference) override;
    // Asks only on a terminal; without one the answer is No, and the question
    // is still shown with that answer so that a log tells what happened.
    bool AskYesNo(const std::string& question) override;
    void EnableControls(bool enable) override;
    void ShowScanProgress(const std::string& path, int type) override;
    bool StopRequested() const override { return m_pStop != nullptr && *m_pStop; }

    // The differences as JSON objects, with --json.
    const std::vector<std::string>& JsonDifferences() const { return m_jsonDifferences; }

private:
    const ConsoleIo& m_io;
    ConsoleSinkOptions m_options;
    const std::atomic<bool>* m_pStop;
    CProgressLine m_progress;
    std::vector<std::string> m_jsonDifferences;
};
