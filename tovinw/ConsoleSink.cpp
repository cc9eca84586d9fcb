/*
 * Turns the reports of the image commands into terminal output, with the options deciding what
 * gets through. Lines go to standard output and messages to the error stream, while in JSON mode
 * differences are collected as objects for the caller to fetch afterwards. The progress line
 * shares the terminal, so it is cleared before other text is written.
 */
#include "tovinw/ConsoleSink.h"

#include "shell/Json.h"
#include "shell/PrintableName.h"

namespace {

std::string_view ChangeName(ImageDifference::Change change) {
    switch (change) {
    case ImageDifference::Change::added:
        return "added";
    case ImageDifference::Change::deleted:
        return "deleted";
    case ImageDifference::Change::changed:
        break;
    }
    return "changed";
}

std::string DifferenceJson(const ImageDifference& difference) {
    CJsonObject object;
    object.AddText("change", ChangeName(difference.change))
        .AddText("kind", difference.bFolder ? "folder" : "file")
        .AddText("path", difference.path);
    // Added and deleted entries carry only zero defaults in these fields, so the numbers are left
    // out.
    if (difference.change == ImageDifference::Change::changed)
        object.AddNumber("oldSize", difference.oldSize)
            .AddNumber("newSize", difference.newSize)
            .AddNumber("oldCrc", difference.oldCrc)
            .AddNumber("newCrc", difference.newCrc);
    return object.Text();
}

} // namespace

void CConsoleImageSink::AppendOutput(const std::string& line) {
    if (m_options.bQuiet || m_options.bJson)
        return;
    m_progress.Clear();
    m_io.out << line << EndLine;
}

void CConsoleImageSink::ShowMessage(const std::string& text) {
    m_progress.Clear();
    // Buffered output lines are pushed out first, so they come before the message when both
    // streams share a terminal.
    m_io.out.flush();
    m_io.err << text << EndLine;
}

void CConsoleImageSink::ShowFailure(const std::string& text) {
    ShowMessage(text);
}

void CConsoleImageSink::ShowNotice(const std::string& text) {
    if (!m_options.bQuiet)
        ShowMessage(text);
}

void CConsoleImageSink::ReportDifference(const ImageDifference& difference) {
    // Otherwise the base class makes text lines and passes them to AppendOutput, which drops them
    // when quiet.
    if (m_options.bJson)
        m_jsonDifferences.push_back(DifferenceJson(difference));
    else
        IImageCommandSink::ReportDifference(difference);
}

bool CConsoleImageSink::AskYesNo(const std::string& question) {
    if (m_options.bAnswerYes)
        return true;
    m_progress.Clear();
    return AskOnTerminal(m_io, question);
}

void CConsoleImageSink::EnableControls(bool enable) {
    if (enable)
        m_progress.Clear();
}

void CConsoleImageSink::ShowScanProgress(const std::string& path, int) {
    m_progress.Show({{}, 0, 0, false, PrintableName(path)});
}
