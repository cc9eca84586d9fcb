// What every console program does around its own work: argv handed on as
// strings, and whatever escapes reported with the program's failure status.

#include "shell/ConsoleFrontEnd.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

int EchoArguments(std::span<const std::string> argv, const ConsoleIo& io) {
    for (const std::string& argument : argv)
        io.out << argument << '|';
    return static_cast<int>(argv.size());
}

int Throw(std::span<const std::string> argv, const ConsoleIo& io) {
    io.out << "started ";
    throw std::runtime_error("cannot go on: " + argv.back());
}

TEST(RunConsoleProgram, HandsOnArgvAndCatchesWhatEscapes) {
    struct Case {
        ConsoleBody body;
        int status;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {EchoArguments, 3, "Prog|-x|two words|", ""},
        {Throw, 9, "started ", "cannot go on: two words\n"},
    };
    const char* argv[] = {"Prog", "-x", "two words"};
    for (const Case& c : cases) {
        CStringConsoleOut out, err;
        CStringConsoleIn in;
        const ConsoleIo io{out, err, in, false, false};
        EXPECT_EQ(RunConsoleProgram(3, argv, io, c.body, 9), c.status);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
    }
}

} // namespace
