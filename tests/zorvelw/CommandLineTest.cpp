/*
 * Checks the parser of the ZorvelW command line by comparing whole results. A row of kCases holds
 * arguments and an Outcome, which is either the record of the parsed fields or the message of the
 * rejection. ParseOf puts a program name in front, runs a fresh parser, and turns its fields or
 * its exception into such an Outcome, so a field set by mistake fails a row just as a wrong
 * message does. The messages depend on the user's language, so the tests that compare them set an
 * English or Russian locale first.
 */
#include "tests/shell/LocaleGuard.h"
#include "zorvelw/ZorvelCommandLine.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Everything a parse can set, comparable as a whole.
struct Record {
    // The order of the fields matters twice. RecordOf fills them by position, and since the first
    // seven are all bool, a swap there would compile unnoticed. The named initializers in kCases
    // must also follow this order, as C++20 requires.
    bool autorun = false;
    bool help = false;
    bool sfx = false;
    bool plain = false;
    bool exitAfter = false;
    bool yes = false;
    bool console = false;
    std::string oldFolder = {};
    std::string newFolder = {};
    std::string diffFile = {};
    std::string regPath = {};
    std::string title = {};
    int32_t criticalSize = 0;

    // Compares all fields, so a new one takes part by itself; RecordOf and the printing operator
    // have to be extended by hand.
    bool operator==(const Record&) const = default;
};

// Used by the test library to print both sides when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Record& r) {
    return os << "{a=" << r.autorun << " h=" << r.help << " sfx=" << r.sfx << " plain=" << r.plain
              << " x=" << r.exitAfter << " y=" << r.yes << " console=" << r.console << " o='"
              << r.oldFolder << "' n='" << r.newFolder << "' d='" << r.diffFile << "' r='"
              << r.regPath << "' t='" << r.title << "' c=" << r.criticalSize << "}";
}

Record RecordOf(const CZorvelCommandLine& c) {
    return {c.m_bAutorun,   c.m_bHelp,    c.m_bSfx,         c.m_bPlain,       c.m_bExit,
            c.m_bYes,       c.m_bConsole, c.m_strOldFolder, c.m_strNewFolder, c.m_strDiffFile,
            c.m_strRegPath, c.m_strTitle, c.m_nCriticalSize};
}

std::vector<std::string> WithProgramName(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ZorvelW"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// The record of an accepted command line, or the message of a rejected one.
struct Outcome {
    Record record;
    // No value means accepted, which keeps acceptance apart from a rejection with an empty
    // message.
    std::optional<std::string> error;

    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    if (o.error)
        return os << "rejected: " << *o.error;
    return os << "accepted: " << o.record;
}

Outcome ParseOf(const std::vector<std::string>& args) {
    // A new parser for each row, so nothing set by one row can reach the next.
    CZorvelCommandLine cmdLine;
    try {
        cmdLine.Parse(WithProgramName(args));
        return {RecordOf(cmdLine), std::nullopt};
    } catch (const CZVException& e) {
        // What was read before the error is dropped and a default record returned, which is what
        // Rejects expects. For -a -Q the -a already seen therefore does not count.
        return {{}, e.Message()};
    }
}

struct ParseCase {
    std::vector<std::string> args; // program name excluded
    Outcome expected;
};

// Fields not named in the row keep their defaults, so a row also checks that its switches set
// nothing else.
ParseCase Accepts(std::vector<std::string> args, Record record) {
    return {std::move(args), {std::move(record), std::nullopt}};
}

ParseCase Rejects(std::vector<std::string> args, std::string error) {
    return {std::move(args), {{}, std::move(error)}};
}

// The brackets make empty arguments and spaces visible: -c with an empty value prints as [-c][].
std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args)
        text += "[" + arg + "]";
    return text;
}

// Critical sizes beyond 32 bits are expected to stop at these limits: 99999999999 gives
// 2147483647.
constexpr int32_t kMaxLong = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinLong = std::numeric_limits<int32_t>::min();

// These stand above kCases because it is built from them at start-up, and objects in one file are
// initialized in the order they are defined.
const std::string kUnknown = "Unknown command line switch: ";
const std::string kDuplicate = "Duplicate command line switch: ";
const std::string kTooFew = "Too few arguments for command line switch: ";
const std::string kInvalid = "Invalid argument for command line switch: ";
const std::string kIncompatible = "Command line switch incompatible with one of previous ones: ";

// Abbreviations have a shortest form that differs by switch: --au passes and --a does not, while
// --old has none. The slash form exists for some letters but not for y. The order of the checks
// shows in the rejections. A repeated switch is a duplicate even with its value absent, as in -o a
// --old, and --pl --sfx --sfx stops at the second argument as incompatible before the repeat is
// seen. A size is the leading number, so 12abc is 12, and a text without one reads as 0 and is
// refused like 0 itself.
const ParseCase kCases[] = {
    Accepts({}, {}),
    // Every spelling of every switch, the shortest abbreviations included.
    Accepts({"-a"}, {.autorun = true}),
    Accepts({"/a"}, {.autorun = true}),
    Accepts({"--au"}, {.autorun = true}),
    Accepts({"--auto"}, {.autorun = true}),
    Accepts({"--autorun"}, {.autorun = true}),
    Accepts({"-h"}, {.help = true}),
    Accepts({"/h"}, {.help = true}),
    Accepts({"--he"}, {.help = true}),
    Accepts({"--help"}, {.help = true}),
    Accepts({"-o", "old"}, {.oldFolder = "old"}),
    Accepts({"/o", "old"}, {.oldFolder = "old"}),
    Accepts({"--old", "old"}, {.oldFolder = "old"}),
    Accepts({"-n", "new"}, {.newFolder = "new"}),
    Accepts({"/n", "new"}, {.newFolder = "new"}),
    Accepts({"--new", "new"}, {.newFolder = "new"}),
    Accepts({"-d", "a.exe"}, {.diffFile = "a.exe"}),
    Accepts({"/d", "a.exe"}, {.diffFile = "a.exe"}),
    Accepts({"--di", "a.exe"}, {.diffFile = "a.exe"}),
    Accepts({"--diff", "a.exe"}, {.diffFile = "a.exe"}),
    Accepts({"-c", "12"}, {.criticalSize = 12}),
    Accepts({"/c", "12"}, {.criticalSize = 12}),
    Accepts({"--crit", "12"}, {.criticalSize = 12}),
    Accepts({"--critsize", "12"}, {.criticalSize = 12}),
    Accepts({"--sfx"}, {.sfx = true}),
    Accepts({"--pl"}, {.plain = true}),
    Accepts({"--plain"}, {.plain = true}),
    Accepts({"-r", "HKCU\\Software\\Acme\\Path"}, {.regPath = "HKCU\\Software\\Acme\\Path"}),
    Accepts({"/r", "HKLM\\K\\"}, {.regPath = "HKLM\\K\\"}),
    Accepts({"--reg", "HKLM\\K\\"}, {.regPath = "HKLM\\K\\"}),
    Accepts({"--regpath", "HKLM\\K\\"}, {.regPath = "HKLM\\K\\"}),
    Accepts({"-t", "Update 2"}, {.title = "Update 2"}),
    Accepts({"/t", "Update 2"}, {.title = "Update 2"}),
    Accepts({"--ti", "Update 2"}, {.title = "Update 2"}),
    Accepts({"--title", "Update 2"}, {.title = "Update 2"}),
    Accepts({"-x"}, {.exitAfter = true}),
    Accepts({"/x"}, {.exitAfter = true}),
    Accepts({"--ex"}, {.exitAfter = true}),
    Accepts({"--exit"}, {.exitAfter = true}),
    Accepts({"-y"}, {.yes = true}),
    Accepts({"--yes"}, {.yes = true}),
    Accepts({"--console"}, {.console = true}),
    // The critical size is read as atol reads it.
    Accepts({"-c", "12abc"}, {.criticalSize = 12}),
    Accepts({"-c", " \t-5"}, {.criticalSize = -5}),
    Accepts({"-c", "+7"}, {.criticalSize = 7}),
    Accepts({"-c", "2048"}, {.criticalSize = 2048}),
    Accepts({"-c", "99999999999"}, {.criticalSize = kMaxLong}),
    Accepts({"-c", "-99999999999"}, {.criticalSize = kMinLong}),
    // A value is taken as it stands, also when it looks like a switch.
    Accepts({"-o", "-a"}, {.oldFolder = "-a"}),
    Accepts({"-t", "--plain"}, {.title = "--plain"}),
    Accepts({"-a", "-o", "/src/v1", "-n", "/src/v2", "-d", "out/p.zv", "-c", "64", "--plain", "-r",
             "HKCU\\K\\V", "-t", "T", "-x"},
            {.autorun = true,
             .plain = true,
             .exitAfter = true,
             .oldFolder = "/src/v1",
             .newFolder = "/src/v2",
             .diffFile = "out/p.zv",
             .regPath = "HKCU\\K\\V",
             .title = "T",
             .criticalSize = 64}),

    // Unknown: too short, too long, upper case, a bare path, nothing at all.
    Rejects({"--a"}, kUnknown + "--a"),
    Rejects({"--autorunx"}, kUnknown + "--autorunx"),
    Rejects({"--h"}, kUnknown + "--h"),
    Rejects({"--o"}, kUnknown + "--o"),
    Rejects({"--ol"}, kUnknown + "--ol"),
    Rejects({"--ne"}, kUnknown + "--ne"),
    Rejects({"--d"}, kUnknown + "--d"),
    Rejects({"--cri"}, kUnknown + "--cri"),
    Rejects({"--critsizes"}, kUnknown + "--critsizes"),
    Rejects({"--sf"}, kUnknown + "--sf"),
    Rejects({"--p"}, kUnknown + "--p"),
    Rejects({"--re"}, kUnknown + "--re"),
    Rejects({"--t"}, kUnknown + "--t"),
    Rejects({"--e"}, kUnknown + "--e"),
    Rejects({"--ye"}, kUnknown + "--ye"),
    Rejects({"--consol"}, kUnknown + "--consol"),
    Rejects({"/y"}, kUnknown + "/y"),
    Rejects({"-A"}, kUnknown + "-A"),
    Rejects({"--AUTORUN"}, kUnknown + "--AUTORUN"),
    Rejects({"-ao"}, kUnknown + "-ao"),
    Rejects({"/src/v1"}, kUnknown + "/src/v1"),
    Rejects({"-"}, kUnknown + "-"),
    Rejects({"--"}, kUnknown + "--"),
    Rejects({""}, kUnknown),
    // A switch that needs a value is the last argument.
    Rejects({"-o"}, kTooFew + "-o"),
    Rejects({"--di"}, kTooFew + "--di"),
    Rejects({"-c"}, kTooFew + "-c"),
    Rejects({"-a", "--title"}, kTooFew + "--title"),
    // Empty values and critical sizes that read as 0.
    Rejects({"-o", ""}, kInvalid + "-o"),
    Rejects({"--reg", ""}, kInvalid + "--reg"),
    Rejects({"-c", "0"}, kInvalid + "-c"),
    Rejects({"--crit", "abc"}, kInvalid + "--crit"),
    Rejects({"-c", ""}, kInvalid + "-c"),
    Rejects({"-c", "- 5"}, kInvalid + "-c"),
    // A second switch of a family, however it is spelled.
    Rejects({"-o", "a", "-o", "b"}, kDuplicate + "-o"),
    Rejects({"-o", "a", "--old"}, kDuplicate + "--old"),
    Rejects({"-a", "--autorun"}, kDuplicate + "--autorun"),
    Rejects({"-a", "/a"}, kDuplicate + "/a"),
    Rejects({"-c", "5", "/c", "6"}, kDuplicate + "/c"),
    Rejects({"-c", "5", "-c"}, kDuplicate + "-c"),
    Rejects({"--sfx", "--sfx"}, kDuplicate + "--sfx"),
    Rejects({"--pl", "--plain"}, kDuplicate + "--plain"),
    Rejects({"-y", "--yes"}, kDuplicate + "--yes"),
    // Both kinds of diff.
    Rejects({"--sfx", "--plain"}, kIncompatible + "--plain"),
    Rejects({"--plain", "--sfx"}, kIncompatible + "--sfx"),
    Rejects({"--pl", "--sfx", "--sfx"}, kIncompatible + "--sfx"),
    // The first error ends the parse.
    Rejects({"-a", "-Q"}, kUnknown + "-Q"),
    Rejects({"-A", "-o"}, kUnknown + "-A"),
    Rejects({"-o", "x", "-Z", "-o"}, kUnknown + "-Z"),
};

class CommandLineTest : public testing::Test {
protected:
    // The messages in kCases are English; the guard lives as long as the test.
    LocaleGuard m_locale{"en_US.UTF-8"};
};

TEST_F(CommandLineTest, EveryCaseGivesItsRecordOrMessage) {
    // One test covers the whole table, and a failing row does not stop the rest; Joined names it.
    for (const ParseCase& c : kCases)
        EXPECT_EQ(ParseOf(c.args), c.expected) << Joined(c.args);
}

TEST_F(CommandLineTest, ProgramNameIsNeverParsed) {
    CZorvelCommandLine cmdLine;
    // Here -a stands where the program name belongs. Were it read as a switch, autorun would be
    // set and the record would differ from the default.
    cmdLine.Parse(std::vector<std::string>{"-a"});
    EXPECT_EQ(RecordOf(cmdLine), Record{});
}

TEST_F(CommandLineTest, RejectionIsTheParsersOwnException) {
    CZorvelCommandLine cmdLine;
    // ParseOf catches CZVException and keeps just the message, so it would not notice a different
    // exception type; this asks for the nested one.
    EXPECT_THROW(cmdLine.Parse(WithProgramName({"-A"})), CZorvelCommandLine::CException);
}

TEST(CommandLineRussianTest, MessagesFollowTheUserLanguage) {
    const LocaleGuard locale("ru_RU.UTF-8");
    // The switch after the colon stays as typed; the text before it is translated.
    const ParseCase cases[] = {
        Rejects({"-A"}, "Неизвестный ключ командной строки: -A"),
        Rejects({"-o"}, "Недостаточно аргументов для ключа командной строки: -o"),
        Rejects({"-c", "0"}, "Неправильный атрибут ключа командной строки: -c"),
        Rejects({"--sfx", "--plain"}, "Ключ несовместим одним из предыдущих: --plain"),
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(ParseOf(c.args), c.expected) << Joined(c.args);
}

} // namespace
