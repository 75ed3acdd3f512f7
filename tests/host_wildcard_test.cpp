#include <gtest/gtest.h>

#include "platform/host/wildcard.h"

namespace {

struct WildcardCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(Wildcard, FollowsDosRules) {
    const WildcardCase cases[] = {
        {"*", "README", true},
        {"*", "a.b", true},
        {"*.*", "a.txt", true},
        // DOS quirk, pinned on purpose: "*.*" matches names without any dot.
        {"*.*", "README", true},
        {"*.TXT", "readme.txt", true},
        {"*.txt", "a.b.txt", true},
        {"*.txt", "a.txt.bak", false},
        {"read*", "README.TXT", true},
        {"?.c", "a.c", true},
        {"?.c", "ab.c", false},
        {"?.c", ".c", false},
        {"a?c", "abc", true},
        {"a*c", "ac", true},
        {"a*c", "abcd", false},
        {"*a*b", "xxaxxb", true},
        {"*a*b", "xxaxxbx", false},
        // "X.*" matches X itself: the extension may be missing.
        {"README.*", "README", true},
        {"README.*", "READMEX", false},
        // DOS quirk, pinned on purpose: "*." matches only names without an extension.
        {"*.", "README", true},
        {"*.", "a.txt", false},
        {"*.", ".", true},
        {"*.", "..", true},
        {"abc.", "ABC", true},
        {"abc.", "abc.d", false},
        {"*.*", ".", true},
        {"a*", ".", false},
        {"exact", "EXACT", true},
        {"exact", "exactly", false},
        {"\xe9t\xe9", "\xc9T\xc9", false},  // single-byte code page: no folding above ASCII
    };
    for (const WildcardCase& c : cases)
        EXPECT_EQ(host::matchesWildcard(c.pattern, c.name), c.matches)
            << "pattern '" << c.pattern << "' against '" << c.name << "': expected " << c.matches;
}

}  // namespace
