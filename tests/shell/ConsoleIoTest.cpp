// The console's question: nobody waits for an answer that cannot come, and
// only a Yes in either language says yes.

#include "shell/ConsoleIo.h"

#include "tests/shell/LocaleGuard.h"

#include <gtest/gtest.h>

namespace {

// Case and surrounding white space do not count, including the \r that a Windows line end leaves
// behind. The answer has to match as a whole: "ye" and "yes please" are both a no.
TEST(IsYesAnswer, RecognisesYesInBothLanguages) {
    for (const char* yes : {"y", "Y", "yes", " YES \r", "д", "да", "Да"})
        EXPECT_TRUE(IsYesAnswer(yes)) << yes;
    for (const char* no : {"", "n", "no", "н", "нет", "yes please", "ye"})
        EXPECT_FALSE(IsYesAnswer(no)) << no;
}

TEST(AskOnTerminal, AsksOnlyWhereSomeoneCanAnswer) {
    // Fixes the language, since the expected texts are the English ones.
    const LocaleGuard english("C", nullptr, nullptr);
    struct Case {
        bool inputIsTerminal;
        const char* input;
        bool answer;
        const char* err;
    };
    // In the first row a y is waiting in the input but must not be used, as no terminal is there.
    // In the last row the input ends at once, which counts as no.
    const Case cases[] = {
        {false, "y\n", false, "Overwrite? [y/n] n (no terminal to answer; -y answers yes)\n"},
        {true, "y\n", true, "Overwrite? [y/n] "},
        {true, "n\n", false, "Overwrite? [y/n] "},
        {true, "", false, "Overwrite? [y/n] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        CStringConsoleOut out, err;
        // Question and hint go to err only, so out must still hold just this text.
        out << "pending";
        CStringConsoleIn in(c.input);
        const ConsoleIo io{out, err, in, c.inputIsTerminal, false};
        EXPECT_EQ(AskOnTerminal(io, "Overwrite?"), c.answer);
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(out.str(), "pending");
    }
}

} // namespace
