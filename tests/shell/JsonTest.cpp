// The JSON output: every string a valid JSON string, whatever bytes a name
// holds, and the shapes' first members.

#include "shell/Json.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonString, EscapesWhatJsonForbidsAndKeepsUtf8) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"plain/path.txt", R"("plain/path.txt")"},
        {"say \"hi\"\\now", R"("say \"hi\"\\now")"},
        {"tab\tnew\nline\x1b[31m\x7f", R"("tab\u0009new\u000aline\u001b[31m\u007f")"},
        {"\xD0\xBF\xD1\x83\xD1\x82\xD1\x8C", "\"\xD0\xBF\xD1\x83\xD1\x82\xD1\x8C\""},
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
        // Latin-1 bytes, a lone continuation byte, a cut sequence, an overlong
        // form and a surrogate: none is UTF-8.
        {"caf\xE9", "\"caf\xEF\xBF\xBD\""},
        {"\x80x", "\"\xEF\xBF\xBDx\""},
        {"\xD0", "\"\xEF\xBF\xBD\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {std::string("nul\0byte", 8), R"("nul\u0000byte")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonString(c.text), c.expected) << c.text;
}

TEST(JsonObject, StartsWithTheShapeAndKeepsTheOrderOfMembers) {
    const std::string items[] = {CJsonObject().AddNumber("n", -1).Text(), "[]"};
    EXPECT_EQ(JsonShape("list")
                  .AddText("name", "a\"b")
                  .AddBool("ok", false)
                  .AddNumber("size", 4294967296)
                  .AddJson("items", JsonArray(items))
                  .Text(),
              R"({"format":"zorvel-list","version":1,"name":"a\"b","ok":false,)"
              R"("size":4294967296,"items":[{"n":-1},[]]})");
    EXPECT_EQ(JsonArray({}), "[]");
}

} // namespace
