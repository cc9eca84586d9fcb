/*
 * Checks the table of English and Russian texts: the rules for its entries at compile time, then
 * lookup by number, the choice of language from the environment, and formatting of a loaded text.
 * Tests that depend on the environment set it through LocaleGuard, which restores the old values
 * when it goes out of scope.
 */
#include "shell/StringTable.h"

#include "tests/shell/LocaleGuard.h"

#include <gtest/gtest.h>

namespace {

// The numbers leave gaps on purpose: the test of unknown numbers probes below, between and above
// them.
constexpr StringEntry kEntries[] = {
    {1, "one", "один"},
    {5, "Added: %1!s!", "Добавлено: %1!s!"},
    {9, "nine", "девять"},
};
static_assert(IsValidStringTable(kEntries));

// This table and the two after it each break one rule: rising order, no number twice, no empty
// Russian text. A validator that let one through would stop the build.
constexpr StringEntry kUnsorted[] = {{5, "five", "пять"}, {1, "one", "один"}};
static_assert(!IsValidStringTable(kUnsorted));
constexpr StringEntry kDuplicate[] = {{1, "one", "один"}, {1, "uno", "раз"}};
static_assert(!IsValidStringTable(kDuplicate));
constexpr StringEntry kNoRussian[] = {{1, "one", ""}};
static_assert(!IsValidStringTable(kNoRussian));

const CStringTable kTable(kEntries);

TEST(StringTableTest, FindsEveryEntryInBothLanguages) {
    for (const StringEntry& entry : kEntries) {
        EXPECT_EQ(kTable.Load(entry.nId, Language::English), entry.english) << entry.nId;
        EXPECT_EQ(kTable.Load(entry.nId, Language::Russian), entry.russian) << entry.nId;
    }
}

TEST(StringTableTest, UnknownIdGivesEmptyText) {
    for (unsigned id : {0u, 2u, 6u, 10u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(kTable.Load(id, Language::English).empty()) << id;
        EXPECT_TRUE(kTable.Load(id, Language::Russian).empty()) << id;
    }
    // A table without entries must also answer with empty text.
    EXPECT_TRUE(CStringTable({}).Load(1, Language::English).empty());
}

struct LocaleCase {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::string_view expected;
};

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides.
TEST(StringTableTest, UserLocaleChoosesTheLanguage) {
    // In the third row the empty LC_ALL is passed over and LC_MESSAGES decides, before LANG is
    // looked at. In the fourth, C counts as set, so the text is English although LANG is Russian.
    const LocaleCase cases[] = {
        {nullptr, nullptr, "ru_RU.UTF-8", "один"},
        {"ru_RU.UTF-8", nullptr, "en_US.UTF-8", "один"},
        {"", "ru_RU", "C", "один"},
        {"C", nullptr, "ru_RU.UTF-8", "one"},
        {nullptr, nullptr, "en_US.UTF-8", "one"},
        {nullptr, nullptr, nullptr, "one"},
    };
    for (const LocaleCase& c : cases) {
        // Lives for one row, so the old values are back before the next row sets its own.
        LocaleGuard locale(c.lcAll, c.lcMessages, c.lang);
        EXPECT_EQ(kTable.Load(1), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST(StringTableTest, FormatsTheLoadedText) {
    {
        // The inner block ends this guard before the second one saves the environment.
        LocaleGuard locale("ru_RU.UTF-8");
        EXPECT_EQ(FormatString(kTable, 5, {"a.txt"}), "Добавлено: a.txt");
    }
    LocaleGuard locale("en_US.UTF-8");
    EXPECT_EQ(FormatString(kTable, 5, {"a.txt"}), "Added: a.txt");
    // No entry has number 7, so the pattern is empty and the argument has nowhere to go.
    EXPECT_EQ(FormatString(kTable, 7, {"a.txt"}), "");
}

} // namespace
