/*
 * Checks the string helpers at their edges: copy limits, null arguments, letter case and the end
 * of a text.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/winbase.h"

namespace {

TEST(KernelStrings, CopyWithLimitAlwaysEndsTheText) {
    struct Case {
        const char* source;
        int length;
        const char* expected;
    };
    // The limit counts the terminator: "abcdef" limited to 4 keeps three characters, and a limit
    // of 1 leaves an empty text.
    const Case cases[] = {{"abcdef", 4, "abc"}, {"abc", 4, "abc"}, {"abc", 10, "abc"}, {"abc", 1, ""}, {"", 5, ""}};
    for (const Case& c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(lstrcpynA(buffer, c.source, c.length), buffer);
        EXPECT_STREQ(buffer, c.expected) << "'" << c.source << "' limited to " << c.length;
    }
    char untouched[4] = "xyz";
    lstrcpynA(untouched, "abc", 0);
    EXPECT_STREQ(untouched, "xyz") << "expected a zero length to write nothing";
}

TEST(KernelStrings, CompareCatAndLength) {
    EXPECT_EQ(lstrcmpiA("ReadMe.TXT", "readme.txt"), 0);
    EXPECT_LT(lstrcmpiA("a", "B"), 0);
    EXPECT_GT(lstrcmpA("b", "a"), 0);
    // The order expected here is that of the character codes, 'B' being 0x42 and 'a' 0x61; with
    // case ignored, "a" comes before "B".
    EXPECT_LT(lstrcmpA("B", "a"), 0);
    EXPECT_EQ(lstrcmpA(nullptr, ""), 0);
    char text[16] = "a:";
    EXPECT_STREQ(lstrcatA(text, "*.$$8"), "a:*.$$8");
    EXPECT_EQ(lstrlenA(text), 7);
    EXPECT_EQ(lstrlenA(nullptr), 0);
    const char* end = text + 7;
    EXPECT_EQ(CharNextA(end), end) << "expected CharNext to stay on the end";
    EXPECT_EQ(CharNextA(text), text + 1);
    EXPECT_FALSE(IsDBCSLeadByte(0x81));
}

}  // namespace
