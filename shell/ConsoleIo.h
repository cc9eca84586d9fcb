#pragma once
// The streams a console front end works through, so that a test hands it
// string streams where the program hands it the standard ones, and the one
// question a console asks on them.

#include <iosfwd>
#include <string>
#include <string_view>

struct ConsoleIo {
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    bool bInputIsTerminal;
    bool bErrorIsTerminal;
};

// Standard output, error and input, with what the system says about them.
ConsoleIo StandardConsoleIo();

// Asks `question` on the error stream and reads the answer from the input.
// Without a terminal to answer there is no waiting: `declined` follows the
// question on its line and the answer is No. On a terminal `prompt` follows
// the question and only a Yes answer (IsYesAnswer) gives true.
bool AskOnTerminal(const ConsoleIo& io, std::string_view question, std::string_view prompt,
                   std::string_view declined);

// Yes in English or Russian: "y", "yes", "д", "да", any letter case of the
// Latin ones, surrounding blanks ignored.
bool IsYesAnswer(std::string answer);
