#pragma once
// The streams a console front end works through, so that a test hands it
// string streams where the program hands it the standard ones, and the one
// question a console asks on them.

#include "shell/ConsoleStream.h"

#include <string>
#include <string_view>

struct ConsoleIo {
    CConsoleOut& out;
    CConsoleOut& err;
    CConsoleIn& in;
    bool bInputIsTerminal;
    bool bErrorIsTerminal;
    // The error terminal's width now, in columns (0: not known); none: not known.
    int (*pfnErrorColumns)() = nullptr;
};

// Standard output, error and input, with what the system says about them.
ConsoleIo StandardConsoleIo();

// Asks `question` on the error stream, followed by the choice " [y/n] ", and
// reads the answer from the input; only a Yes answer (IsYesAnswer) gives
// true. Without a terminal to answer there is no waiting: the answer No is
// written for the user, with the switch that answers yes instead.
bool AskOnTerminal(const ConsoleIo& io, std::string_view question);

// Yes in English or Russian: "y", "yes", "д", "да", any letter case of the
// Latin ones, surrounding blanks ignored.
bool IsYesAnswer(std::string answer);
