#include <gtest/gtest.h>

#include "opengis/shortenName.h"

TEST(ShortenName, VowelsFromTheBackThenTheMiddle) {
    struct Case {
        const char* name;
        int max;
        const char* expected;
    } cases[] = {
        {"Liegenschaften_und_Grundstuecke", 23, "Liegnschftnnd_Grndstcke"},
        {"Grundstueck", 8, "Grunteck"},
        {"Kurz", 18, "Kurz"},
        {"Genau18Zeichen_abc", 18, "Genau18Zeichen_abc"},
        // Only the middle is left when there are no vowels inside.
        {"BCDFGHJKLMNPQRSTVWXZ", 10, "BCDFGTVWXZ"},
        // y and letters with diacritics are no vowels; the first and last three stay.
        {"AAAyyy\xE4\xE4\xE4yyyAAA", 12, "AAAyyyyyyAAA"},
        {"AEIOUxAEIOU", 8, "AEIOxIOU"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortenName(c.name, c.max), c.expected) << c.name;
}
