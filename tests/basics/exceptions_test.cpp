#include <gtest/gtest.h>

#include "basics/bxex.h"

TEST(Exceptions, NullTextsBecomeEmptyAndCopiesOwnTheirTexts) {
    EXili original("EXili", 7, "Wert 3 ist NULL", nullptr, nullptr, 12, nullptr);
    EXili copy = original;
    original.message = "changed";
    EXPECT_EQ(copy.getMessage(), "Wert 3 ist NULL");
    EXPECT_EQ(copy.className, "");
    EXPECT_EQ(copy.methodName, "");
    EXPECT_EQ(copy.file, "");
    EXPECT_EQ(copy.optText1, "");
    EXPECT_EQ(copy.optValue, 0);
    EXPECT_EQ(copy.number, 7);
    EXPECT_EQ(copy.line, 12);
}

TEST(Exceptions, MessageIsExactlyTheThrownTextAndCaughtThroughTheRoot) {
    try {
        throw EXattrkonvert("EXattrkonvert", 5, "already a form attached", "Linientyp",
                            "attach_form", 1, "interlis/iliDatDef");
    } catch (const EXkolvari& e) {  // EXattrkonvert belongs to the shell's family
        EXPECT_EQ(e.getMessage(), "already a form attached");
        EXPECT_EQ(e.exName, "EXattrkonvert");
        const EXroot& root = e;
        EXPECT_EQ(root.getMessage(), "already a form attached");
    }
}
