/*
 * Checks from a link's text and its depth alone whether the target lies outside the version
 * folder.
 */
#include "zorvelw/LinkNotice.h"

#include <gtest/gtest.h>

namespace {

TEST(LinkNoticeTest, NamesAbsoluteLinksAndThoseThatClimbAboveTheFolder) {
    const struct {
        const char* text;
        size_t depth; // folders between the version folder and the link
        bool leaves;
    } cases[] = {
        {"libz.so.1", 0, false},      {"/usr/lib/libz.so.1", 3, true},
        {"../lib/libz.so", 1, false}, {"../lib/libz.so", 0, true},
        {"../../x", 1, true},         {"a/../../x", 1, false},
        {"a/../../../x", 1, true},    {"./././..", 0, true},
        {"sub//..//.", 0, false},     {"..", 1, false},
    };
    // At depth 1, a/../../x moves to 2, 1 and 0 and stays inside; one more step up takes
    // a/../../../x to -1, outside.
    for (const auto& c : cases)
        EXPECT_EQ(LinkLeavesFolder(c.text, c.depth), c.leaves) << c.text << " at depth " << c.depth;
}

} // namespace
