// Every failure of the system is caught as one type, with the message the user sees.
#include <gtest/gtest.h>

#include <string>

#include "basics/bxex.h"
#include "engine/engine.h"

namespace {
// Catches nothing but Failure, so an exception outside that family escapes and fails the test.
std::string caughtAsFailure(void (*thrower)()) {
    try {
        thrower();
    } catch (const Failure& e) {
        // A handler that knows just std::exception must show the same text as one that asks for
        // getMessage.
        EXPECT_STREQ(e.what(), e.getMessage().c_str());
        return e.getMessage();
    }
    return "nothing thrown";
}
}  // namespace

TEST(Failures, EveryFamilyIsCaughtAsFailureAndAsStandardException) {
    EXPECT_EQ(caughtAsFailure([] { throw EXili("EXili", 7, "Wert 3 ist NULL", "", "", 1, ""); }),
              "Wert 3 ist NULL");
    EXPECT_EQ(caughtAsFailure([] { throw engine::EngineError(engine::kNotFound, "kein <T>"); }),
              "kein <T>");
    // Here the catch names the standard base, the other way a caller may catch it.
    try {
        throw engine::EngineError(engine::kGeneral, "voll");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "voll");
    }
}

TEST(Failures, AnEngineMessageIsCutToTheLimitAndItsDescriptionKept) {
    // Forty characters over the limit: getMessage loses exactly those, description keeps them.
    const std::string longText(kMaxMessageText + 40, 'x');
    engine::EngineError error(engine::kValueRefused, longText);
    EXPECT_EQ(error.getMessage(), longText.substr(0, kMaxMessageText));
    EXPECT_EQ(error.description(), longText);
    EXPECT_EQ(error.number(), engine::kValueRefused);
}
