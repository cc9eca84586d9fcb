/*
 * Runs tables of patterns through FormatMessageText and compares the results with the exact text
 * expected. Two suites share one test body: one holds well-formed inserts, the other patterns and
 * arguments that do not fit together and must come back as written. Inserts count their arguments
 * from one and may carry a conversion between exclamation marks. CaseName turns the row names into
 * test names for both suites.
 */
#include "shell/MessageFormat.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One row: a pattern, the arguments in order starting with %1, and the text that has to come out.
// The name has to be unique within its suite and made of ASCII letters and digits, because it
// becomes part of the test name.
struct FormatCase {
    const char* name;
    std::string pattern;
    std::vector<CMessageArg> args;
    std::string expected;
};

// Shows the pattern in quotes in a failure report, so that blanks at its ends can be seen.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << '"' << c.pattern << '"';
}

// Passed to GoogleTest as the name generator; without it the rows would be listed by index.
std::string CaseName(const testing::TestParamInfo<FormatCase>& info) {
    return info.param.name;
}

class FormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, GivesTheExpectedText) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatMessageText(c.pattern, c.args), c.expected);
}

// Six arguments that the StatisticsLine pattern uses out of order: the empty sixth is printed
// before the fourth, so nothing stands between the bracket and -800.
const std::vector<CMessageArg> kStatArgs = {"C:\\new\\a.txt", 1000, 200, -800, 80, ""};

// Conversions keep the low bits of their size: 5000000000 less 4294967296 is 705032704 as a 32-bit
// long, and 70000 less 65536 is 4464 as a 16-bit short. A width is a minimum, so 1234 gets four
// blanks at width 8 while nine digits pass whole; a precision on text is a maximum. %12 must be
// read as insert twelve, not as %1 followed by a 2. Percent signs that come from an argument are
// not read again, so 50%% stays doubled.
INSTANTIATE_TEST_SUITE_P(
    Inserts, FormatTest,
    testing::Values(
        FormatCase{"Text", "Scanning: %1!s!", {"C:\\old\\a"}, "Scanning: C:\\old\\a"},
        FormatCase{"BareNumberIsText", "Added: %1", {"x"}, "Added: x"},
        FormatCase{"Long", "Critical size set to %1!ld!MB", {256}, "Critical size set to 256MB"},
        FormatCase{"Negative", "%1!d!", {-5}, "-5"},
        FormatCase{"WidthPadsLeft", "[%2!8ld!]", {"unused", 1234}, "[    1234]"},
        FormatCase{"WidthNeverCuts", "[%1!8ld!]", {123456789}, "[123456789]"},
        FormatCase{"ZeroPaddedHex", "%1!08lx!", {0xBEEF}, "0000beef"},
        FormatCase{"HexOfMinusOneIs32Bits", "%1!08lx!", {-1}, "ffffffff"},
        FormatCase{"UnsignedDwordAsLong", "%1!ld!", {uint32_t{0xFFFFFFFF}}, "-1"},
        FormatCase{"LongIs32Bits", "%1!ld!", {int64_t{5000000000}}, "705032704"},
        FormatCase{"LongLongIs64Bits", "%1!lld!", {int64_t{5000000000}}, "5000000000"},
        FormatCase{"ShortIs16Bits", "%1!hd!", {70000}, "4464"},
        FormatCase{"LeftAlignedText", "%1!-5s!|", {"ab"}, "ab   |"},
        FormatCase{"PrecisionCutsText", "%1!.2s!", {"abcdef"}, "ab"},
        FormatCase{"Percent", "100%%", {}, "100%"},
        FormatCase{"PercentAfterInsert", "%1!ld!%%", {80}, "80%"},
        FormatCase{"OrderAndRepetition", "%2!s!-%1!s!-%2!s!", {"a", "b"}, "b-a-b"},
        FormatCase{"TwoDigitInsert",
                   "%12!s!",
                   {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "twelve"},
                   "twelve"},
        FormatCase{"TextAfterClosingMark", "%1!s!!", {"x"}, "x!"},
        FormatCase{"TextWithPercent", "%1!s!", {"50%%"}, "50%%"},
        FormatCase{"StatisticsLine",
                   "%1!s!:\r\n    File:%2!8ld!, Diff:%3!8ld! (%6!s!%4!ld!byte(s), %5!ld!%%)\r\n",
                   kStatArgs,
                   "C:\\new\\a.txt:\r\n    File:    1000, Diff:     200 (-800byte(s), 80%)\r\n"}),
    CaseName);

// Whatever a pattern holds, formatting gives a text; what cannot be formatted
// stays as it stands, and the rest of the pattern is still filled.
INSTANTIATE_TEST_SUITE_P(
    Malformed, FormatTest,
    testing::Values(FormatCase{"LonePercent", "50%", {}, "50%"},
                    FormatCase{"PercentAlone", "%", {}, "%"},
                    FormatCase{"InsertZero", "%0!s!", {"x"}, "%0!s!"},
                    FormatCase{"OtherEscape", "%n%x", {"x"}, "%n%x"},
                    FormatCase{"NoClosingMark", "%1!d", {7}, "%1!d"},
                    FormatCase{"EmptyConversion", "%1!!", {7}, "%1!!"},
                    FormatCase{"UnknownConversion", "%1!q!", {7}, "%1!q!"},
                    FormatCase{"WriteBackConversion", "%1!n!", {7}, "%1!n!"},
                    FormatCase{"FloatConversion", "%1!f!", {7}, "%1!f!"},
                    FormatCase{"StarWidth", "%1!*d!", {7}, "%1!*d!"},
                    FormatCase{"HugeWidth", "%1!9999d!", {7}, "%1!9999d!"},
                    FormatCase{"TwoPrecisions", "%1!5.3.2d!", {7}, "%1!5.3.2d!"},
                    FormatCase{"MissingArgument", "%3!s!", {"x"}, "%3!s!"},
                    FormatCase{"NoArguments", "%1", {}, "%1"},
                    FormatCase{"TextForNumber", "%1!ld!", {"x"}, "%1!ld!"},
                    FormatCase{"NumberForText", "%1!s!", {7}, "%1!s!"},
                    FormatCase{"GoodInsertAfterBadOne", "a%1!q!b%1!s!", {"X"}, "a%1!q!bX"}),
    CaseName);

} // namespace
