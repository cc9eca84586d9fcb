#include "shell/ConsoleIo.h"

#include "platform/Console.h"

#include <algorithm>
#include <iostream>

namespace {

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

ConsoleIo StandardConsoleIo() {
    return {std::cout, std::cerr, std::cin, platform::IsTerminal(platform::StandardStream::input),
            platform::IsTerminal(platform::StandardStream::error)};
}

bool AskOnTerminal(const ConsoleIo& io, std::string_view question, std::string_view prompt,
                   std::string_view declined) {
    io.out.flush();
    io.err << question;
    if (!io.bInputIsTerminal) {
        io.err << declined << std::endl;
        return false;
    }
    io.err << prompt << std::flush;
    std::string answer;
    if (!std::getline(io.in, answer))
        return false;
    return IsYesAnswer(answer);
}

bool IsYesAnswer(std::string answer) {
    // Cyrillic letters have no one-byte case to fold, so their forms are listed.
    static constexpr std::string_view kYes[] = {"y", "yes", "д", "да", "Д", "Да", "ДА"};
    answer = Trim(answer);
    std::transform(answer.begin(), answer.end(), answer.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return std::ranges::find(kYes, answer) != std::end(kYes);
}
