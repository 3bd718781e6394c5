#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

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

TEST(Exceptions, TheStandardLibrarysFailuresAreToldInGerman) {
    EXPECT_EQ(failureText(EXili("EXili", 1, "Tabelle <A> ist nicht definiert", "", "", 0, "")),
              "Tabelle <A> ist nicht definiert");
    EXPECT_EQ(failureText(std::bad_alloc()), "zu wenig Arbeitsspeicher");
    EXPECT_EQ(failureText(std::length_error("basic_string::_M_create")),
              "ein Wert ist zu gro\xDF f\xFCr den Arbeitsspeicher");
    EXPECT_EQ(failureText(std::runtime_error("x")), "interner Fehler (x)");
}
