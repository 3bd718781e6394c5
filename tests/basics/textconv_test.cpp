#include "basics/textconv.h"

#include <gtest/gtest.h>

TEST(TextConversion, Cp1252ToUtf8AndBack) {
    struct Case {
        const char* cp1252;
        const char* utf8;
    } cases[] = {
        {"abc", "abc"},
        {"\xE4\xF6\xFC \xC4\xD6\xDC \xDF",
         "\xC3\xA4\xC3\xB6\xC3\xBC \xC3\x84\xC3\x96\xC3\x9C \xC3\x9F"},
        {"\x80", "\xE2\x82\xAC"},  // the euro sign lives at 0x80 in code page 1252
        {"\x9F", "\xC5\xB8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp1252ToUtf8(c.cp1252), c.utf8);
        EXPECT_EQ(utf8ToCp1252(c.utf8), c.cp1252);
    }
}

TEST(TextConversion, UnmappableAndBrokenUtf8BecomeQuestionMarks) {
    EXPECT_EQ(utf8ToCp1252("\xE4\xB8\xAD"), "?");  // a CJK character
    EXPECT_EQ(utf8ToCp1252("a\xC3"), "a?");        // cut sequence
    EXPECT_EQ(utf8ToCp1252("\xFF"
                           "b"),
              "?b");
}

TEST(TextConversion, OsPathsAreUtf8) {
    EXPECT_EQ(osPath("/tmp/a.itf"), "/tmp/a.itf");
    EXPECT_EQ(osPath("/tmp/\xFC.itf"), "/tmp/\xC3\xBC.itf");
}
