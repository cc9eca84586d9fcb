#include "zorvelw/ZorvelStrings.h"

#include <gtest/gtest.h>
#include <string_view>

namespace {

constexpr Language kLanguages[] = {Language::English, Language::Russian};

// Every id the diff maker's code loads must be in the table in both
// languages; a missing one would show the user an empty box.
TEST(ZorvelStringsTest, HoldsEveryIdTheProgramLoads) {
    const ZorvelStringId ids[] = {
        IDS_UNKNOWN_SWITCH,   IDS_DUPLICATE_SWITCH,    IDS_USAGE,        IDS_TOO_FEW_ARGUMENTS,
        IDS_INVALID_ARGUMENT, IDS_INCOMPATIBLE_SWITCH, IDS_CONSOLE_USAGE};
    for (ZorvelStringId id : ids) {
        for (Language language : kLanguages)
            EXPECT_FALSE(ZorvelStrings().Load(id, language).empty()) << id;
    }
}

// The parser's messages take the switch as their one insert.
TEST(ZorvelStringsTest, ParserMessagesEndWithTheSwitch) {
    for (ZorvelStringId id : {IDS_UNKNOWN_SWITCH, IDS_DUPLICATE_SWITCH, IDS_TOO_FEW_ARGUMENTS,
                              IDS_INVALID_ARGUMENT, IDS_INCOMPATIBLE_SWITCH}) {
        for (Language language : kLanguages)
            EXPECT_TRUE(ZorvelStrings().Load(id, language).ends_with(": %1!s!")) << id;
    }
}

// The usage text names every switch family; the console switches are named
// only in the console's addition.
TEST(ZorvelStringsTest, UsageTextsNameTheirSwitches) {
    for (Language language : kLanguages) {
        const std::string_view usage = ZorvelStrings().Load(IDS_USAGE, language);
        for (std::string_view name : {" -h\t", " -o ", " -n ", " -d ", " -c ", " --sfx\t",
                                      " --pl[ain]\t", " -r ", " -t ", " -a\t", " -x\t"})
            EXPECT_NE(usage.find(name), std::string_view::npos) << name;
        EXPECT_FALSE(usage.ends_with("\n"));
        EXPECT_EQ(usage.find("--yes"), std::string_view::npos);

        const std::string_view console = ZorvelStrings().Load(IDS_CONSOLE_USAGE, language);
        EXPECT_TRUE(console.starts_with("\n\n"));
        for (std::string_view name : {" -y, --yes\t", " --console\t"})
            EXPECT_NE(console.find(name), std::string_view::npos) << name;
    }
}

} // namespace
