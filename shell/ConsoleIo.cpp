/*
 * Binds the console streams and asks yes-or-no questions on them. AskOnTerminal writes the
 * question to the error stream, reads one line and leaves the verdict to IsYesAnswer; end of input
 * counts as No.
 */
#include "shell/ConsoleIo.h"

#include "platform/Console.h"
#include "shell/FrameStrings.h"

#include <algorithm>

namespace {

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

ConsoleIo StandardConsoleIo() {
    return {StandardOutput(),
            StandardError(),
            StandardInput(),
            platform::IsTerminal(platform::StandardStream::input),
            platform::IsTerminal(platform::StandardStream::error),
            [] { return platform::TerminalColumns(platform::StandardStream::error); }};
}

bool AskOnTerminal(const ConsoleIo& io, std::string_view question) {
    // The question goes to the other stream, so pending output is pushed out first to stand above
    // it.
    io.out.flush();
    io.err << question << FrameStrings().Load(IDS_FRAME_YES_NO);
    if (!io.bInputIsTerminal) {
        io.err << FrameStrings().Load(IDS_FRAME_NOT_ASKED) << EndLine;
        return false;
    }
    // No line end follows the question, so it is flushed before the wait for input.
    io.err << Flush;
    std::string answer;
    if (!io.in.ReadLine(answer))
        return false;
    return IsYesAnswer(answer);
}

bool IsYesAnswer(std::string answer) {
    // Cyrillic letters have no one-byte case to fold, so their forms are listed.
    static constexpr std::string_view kYes[] = {"y", "yes", "д", "да", "Д", "Да", "ДА"};
    answer = Trim(answer);
    // Only A to Z are folded: "YES" matches "yes", while the mixed form "дА" is not listed and
    // means No.
    std::transform(answer.begin(), answer.end(), answer.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return std::ranges::find(kYes, answer) != std::end(kYes);
}
