#pragma once
// The checker's commands in a terminal: output lines on standard output,
// message boxes as lines on standard error, the Yes/No question as a prompt,
// the current scan path as a status line on standard error.

#include "shell/ConsoleIo.h"
#include "shell/TerminalLine.h"
#include "tovinw/ImageCommands.h"

#include <atomic>
#include <string>

class CConsoleImageSink : public IImageCommandSink {
public:
    // With `bAnswerYes` every question is answered Yes without asking. Once
    // `stop` (if given) is set, the command stops at its next entry.
    CConsoleImageSink(const ConsoleIo& io, bool bAnswerYes, const std::atomic<bool>* stop = nullptr)
        : m_io(io), m_bAnswerYes(bAnswerYes), m_pStop(stop), m_status(io.err) {}

    void ClearOutput() override {}
    void AppendOutput(const std::string& line) override;
    void ShowMessage(const std::string& text) override;
    // Asks only on a terminal; without one the answer is No, and the question
    // is still shown with that answer so that a log tells what happened.
    bool AskYesNo(const std::string& question) override;
    void EnableControls(bool enable) override;
    // Shown only when standard error is a terminal, on one line that the next
    // path overwrites.
    void ShowScanProgress(const std::string& path, int type) override;
    bool StopRequested() const override { return m_pStop != nullptr && *m_pStop; }

private:
    const ConsoleIo& m_io;
    bool m_bAnswerYes;
    const std::atomic<bool>* m_pStop;
    CTerminalStatusLine m_status;
};

// `path` cut in the middle to at most `width` bytes, with "..." in place of
// what was left out; UTF-8 characters are kept whole.
std::string ShortenPath(const std::string& path, size_t width);
