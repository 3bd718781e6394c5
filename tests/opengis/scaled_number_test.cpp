// The scale factor of the transfer file's numbers: the plain decimal a scaled number means,
// exactly, and what is no scaled number.
#include <gtest/gtest.h>

#include <string>

#include "opengis/scaledNumber.h"

TEST(ScaledNumber, ThePointMovesByTheExponent) {
    const struct {
        const char* token;
        std::string plain;
    } cases[] = {
        {"2S10", "20000000000"},   {"1S0", "1"},
        {"1S+3", "1000"},          {"+3S2", "300"},
        {"-15S-1", "-1.5"},        {"1.5S1", "15"},
        {"1.25S-2", "0.0125"},     {"12.34S-5", "0.0001234"},
        {"007S1", "70"},           {"0.5S0", "0.5"},
        {"1.50S1", "15.0"},        {"2.6S6", "2600000"},
        {"26001S-2", "260.01"},    {"1S400", "1" + std::string(400, '0')},
        {"1S0010", "10000000000"},
    };
    for (const auto& c : cases) {
        std::string plain;
        EXPECT_TRUE(unscaleNumber(c.token, plain)) << c.token;
        EXPECT_EQ(plain, c.plain) << c.token;
    }
}

TEST(ScaledNumber, WhatIsNoScaledNumberIsLeftAlone) {
    // 1S400 is still read in the test above, so 1S401 is just past the largest exponent taken.
    for (const char* token :
         {"",      "2",     "2.5",   "-2.5",          "2e10", "2s10",  "S10",
          "2S",    "2S-",   "2S+",   "2.S1",          ".5S1", "2S1.5", "2S1x",
          "--1S1", "+-1S1", "1S401", "1S99999999999", "2SS1", "a2S1",  "2S-1-"}) {
        // A refusal must leave the output as it was; the preset value would show a partial write.
        std::string plain = "unchanged";
        EXPECT_FALSE(unscaleNumber(token, plain)) << token;
        EXPECT_EQ(plain, "unchanged") << token;
    }
}
