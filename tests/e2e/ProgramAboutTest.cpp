// What the three programs say about themselves: every switch of their
// tables is in their help text in both languages, and --version prints the
// line of their About box.

#include "kelpaw/KelpaWCommandLine.h"
#include "tests/support/ProgramRun.h"
#include "tovinw/TovinCommandLine.h"
#include "zorvelw/ZorvelCommandLine.h"

#include <cctype>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <vector>

namespace {

using testsupport::BuiltProgram;
using testsupport::ProgramRun;
using testsupport::RunOutcome;

// Each switch with the form in which the help may name it instead: a long
// switch that may be shortened as "--pl[ain]".
struct SwitchForms {
    std::string full;
    std::string shortened;
};

template <class Entries> std::vector<SwitchForms> SwitchTexts(Entries entries) {
    std::vector<SwitchForms> forms;
    for (const auto& entry : entries) {
        const std::string text(entry.switchText);
        std::string shortened = text;
        if (entry.nMinLength != 0 && entry.nMinLength < text.size())
            shortened =
                text.substr(0, entry.nMinLength) + "[" + text.substr(entry.nMinLength) + "]";
        forms.push_back({text, shortened});
    }
    return forms;
}

struct Program {
    const char* name;
    std::vector<SwitchForms> switches;
    const char* englishVersion;
    const char* russianVersion;
};

std::vector<Program> Programs() {
    return {{"ZorvelW", SwitchTexts(CZorvelCommandLine::Switches()), "ZorvelW Version 4.2.0",
             "ZorvelW версия 4.2.0"},
            {"KelpaW", SwitchTexts(CKelpaWCommandLine::Switches()), "KelpaW Version 4.2.0",
             "KelpaW версия 4.2.0"},
            {"TovinW", SwitchTexts(CTovinCommandLine::Switches()), "TovinW Version 1.0.4",
             "TovinW Version 1.0.4"}};
}

RunOutcome RunAsked(const char* program, const std::string& argument, const char* locale) {
    ProgramRun run;
    run.program = BuiltProgram(program);
    run.arguments = {argument};
    run.environment = {{"LC_ALL", locale}};
    return testsupport::RunProgram(run);
}

// True when `text` holds `word` with no letter, digit or "-" right after it,
// so that "-c" is not found inside "-crit".
bool Mentions(const std::string& text, std::string_view word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const size_t end = at + word.size();
        if (end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) ||
                                    text[end] == '-' || text[end] == '/'))
            return true;
    }
    return false;
}

TEST(ProgramAbout, HelpNamesEverySwitchAndTheExamplesInBothLanguages) {
    for (const Program& program : Programs()) {
        for (const char* locale : {"C", "ru_RU.UTF-8"}) {
            SCOPED_TRACE(std::string(program.name) + " in " + locale);
            const RunOutcome outcome = RunAsked(program.name, "--help", locale);
            EXPECT_EQ(outcome.status, 0);
            EXPECT_EQ(outcome.err, "");
            for (const SwitchForms& forms : program.switches)
                EXPECT_TRUE(Mentions(outcome.out, forms.full) ||
                            Mentions(outcome.out, forms.shortened))
                    << forms.full;
            EXPECT_NE(outcome.out.find(std::string(" ") + program.name + " -"), std::string::npos)
                << "examples";
            EXPECT_NE(outcome.out.find("64 "), std::string::npos) << "exit statuses";
        }
    }
}

TEST(ProgramAbout, VersionIsTheAboutBoxLine) {
    for (const Program& program : Programs()) {
        EXPECT_EQ(RunAsked(program.name, "--version", "C").out,
                  program.englishVersion + std::string("\n"));
        EXPECT_EQ(RunAsked(program.name, "--version", "ru_RU.UTF-8").out,
                  program.russianVersion + std::string("\n"));
    }
}

} // namespace
