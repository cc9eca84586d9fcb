/*
 * Passes names with control characters through PrintableName. Control bytes must come out as a
 * backslash, an x and two upper-case hex digits, and other text unchanged. A C1 control takes two
 * bytes in UTF-8, so C2 9B is escaped as a pair while C2 A0 is kept.
 */
#include "shell/PrintableName.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char* what;
    std::string name;
    std::string printed;
};

TEST(PrintableNameTest, ControlCharactersAreEscapedAndTheRestKept) {
    // Two names are split into adjacent literals because a hex escape takes in every hex digit
    // that follows: unsplit, \x9b2 would be one value. The name with a NUL needs its length of 6,
    // or it would end after the a.
    const NameCase cases[] = {
        {"plain", "docs/read me.txt", "docs/read me.txt"},
        {"Cyrillic and CJK", "папка/文件", "папка/文件"},
        {"ESC sequence that clears the screen", "a\x1b[2Jb", "a\\x1B[2Jb"},
        {"window title", "\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
        {"forged line", "x\r\nPatched successfully", "x\\x0D\\x0APatched successfully"},
        {"NUL, tab and DEL", std::string("a\0b\tc\x7f", 6), "a\\x00b\\x09c\\x7F"},
        {"C1 CSI in UTF-8",
         "a\xc2\x9b"
         "2Jb",
         "a\\xC2\\x9B2Jb"},
        {"no-break space, C2 but not C1",
         "a\xc2\xa0"
         "b",
         "a\xc2\xa0"
         "b"},
        {"lone lead byte at the end", "a\xc2", "a\xc2"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(PrintableName(c.name), c.printed) << c.what;
}

} // namespace
