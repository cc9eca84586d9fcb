/*
 * Checks how the sizes of a file and its diff become a statistics entry, how entries are ordered
 * and how the list's text is joined. A progress record is turned into an item, items are sorted by
 * one of four keys, and the sorted items are formatted one after another. The texts depend on the
 * locale, so a guard sets it before anything is formatted.
 */
#include "zorvelw/StatList.h"

#include "diff/MkDiff.h"
#include "tests/shell/LocaleGuard.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(StatEntry, EnglishFormAsTheStatisticsShowIt) {
    LocaleGuard english("C");
    struct Case {
        CStatItem item;
        const char* text;
    };
    // Sizes are padded to eight places. The byte count is diff minus file, but the percentage is
    // the share saved: 10000 to 2500 gives -7500 and 75%, 100 to 150 gives +50 and -50%. An empty
    // file shows 0%, as there is nothing to divide by.
    const Case cases[] = {
        {{"/New/a.dll", 10000, 2500},
         "/New/a.dll:\r\n    File:   10000, Diff:    2500 (-7500byte(s), 75%)\r\n"},
        {{"b", 100, 150}, "b:\r\n    File:     100, Diff:     150 (+50byte(s), -50%)\r\n"},
        {{"empty", 0, 5}, "empty:\r\n    File:       0, Diff:       5 (+5byte(s), 0%)\r\n"},
        {{"same", 7, 7}, "same:\r\n    File:       7, Diff:       7 (0byte(s), 0%)\r\n"},
        // Percentages round half away from zero: 1/8 = 12.5 %, -3/8 = -37.5 %.
        {{"r1", 8, 7}, "r1:\r\n    File:       8, Diff:       7 (-1byte(s), 13%)\r\n"},
        {{"r2", 8, 11}, "r2:\r\n    File:       8, Diff:      11 (+3byte(s), -38%)\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatStatEntry(c.item), c.text);
}

TEST(StatEntry, RussianForm) {
    LocaleGuard russian("ru_RU.UTF-8");
    EXPECT_EQ(FormatStatEntry({"/New/a.dll", 10000, 2500}),
              "/New/a.dll:\r\n    Файл:   10000, Обн:    2500 (-7500байт, 75%)\r\n");
}

TEST(StatEntry, TakenFromTheFinishedFileRecord) {
    CDiffProgress record;
    record.nKind = CDiffProgress::kindFileDone;
    record.pszPath = "/tmp/new/x.bin";
    record.nFileSize = 1234;
    record.nDiffSize = 56;
    const CStatItem item = MakeStatItem(record);
    EXPECT_EQ(item.strName, "/tmp/new/x.bin");
    EXPECT_EQ(item.nFileSize, 1234);
    EXPECT_EQ(item.nDiffSize, 56);
}

// One set of entries under each key; every order is strict so a wrong
// comparator or a swapped sign shows.
TEST(StatSort, EachKeyPutsTheLargerValueFirst) {
    const std::vector<CStatItem> items = {
        {"grew", 100, 150},   // E -50, R -5000
        {"small", 10, 2},     // E 8, R 8000
        {"big", 5000, 4000},  // E 1000, R 2000
        {"gone", 3000, 2990}, // E 10, R 33
        {"new", 0, 5},        // E -5, R 0 (empty file)
    };
    using Order = std::vector<std::string>;
    // R is the saving in ten-thousandths of the file size: gone saves 10 of 3000, so 33. A diff
    // larger than its file makes both E and R negative, which puts grew last under the first two
    // keys.
    const std::pair<StatSortKey, Order> cases[] = {
        {StatSortKey::eliminatedSize, {"big", "gone", "small", "new", "grew"}},
        {StatSortKey::compressionRatio, {"small", "big", "gone", "new", "grew"}},
        {StatSortKey::sourceSize, {"big", "gone", "grew", "small", "new"}},
        {StatSortKey::diffSize, {"big", "gone", "grew", "new", "small"}},
    };
    for (const auto& [key, expected] : cases) {
        Order order;
        // The sorted list holds pointers to the items, so the items have to outlive it.
        for (const CStatItem* item : SortStatItems(items, key))
            order.push_back(item->strName);
        EXPECT_EQ(order, expected) << static_cast<int>(key);
    }
}

TEST(StatList, TextIsTheEntriesInSortedOrderAndEmptyWithoutEntries) {
    LocaleGuard english("C");
    // Entry b saves 9 bytes and a saves 1, so b leads by saving; by diff size a leads with 9
    // against 1.
    const std::vector<CStatItem> items = {{"a", 10, 9}, {"b", 10, 1}};
    EXPECT_EQ(StatListText(items, StatSortKey::eliminatedSize),
              FormatStatEntry(items[1]) + FormatStatEntry(items[0]));
    EXPECT_EQ(StatListText(items, StatSortKey::diffSize),
              FormatStatEntry(items[0]) + FormatStatEntry(items[1]));
    EXPECT_EQ(StatListText({}, StatSortKey::compressionRatio), "");
}

} // namespace
