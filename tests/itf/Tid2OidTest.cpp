/*
 * Checks Tid2Oid as a map from TID text to a number: entering, overwriting, looking up with and
 * without a default, and the exception for a missing key. The later tests load it with many
 * thousands of keys of mixed length, so that growth of the table and both ways of storing a key
 * are exercised.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basics/bxex.h"
#include "itf/Tid2Oid.h"

namespace {

TEST(Tid2Oid, AddHasGet) {
    Tid2Oid map;
    EXPECT_FALSE(map.has("17"));
    map.add("17", 0);
    map.add("abc 1", 1);
    EXPECT_TRUE(map.has("17"));
    EXPECT_EQ(map.get("17"), 0);
    EXPECT_EQ(map.get("abc 1"), 1);
}

TEST(Tid2Oid, AddingATidAgainKeepsTheSecondNumber) {
    Tid2Oid map;
    map.add("406", 3);
    map.add("406", 7);
    EXPECT_EQ(map.get("406"), 7);
    EXPECT_EQ(map.size(), 1u);
}

TEST(Tid2Oid, FindOrAddEntersOnlyANewTid) {
    Tid2Oid map;
    // 40 characters, too long for a slot, while "406" fits into one; findOrAdd has to recognise
    // both kinds when they come again.
    const std::string longTid(40, 'x');
    EXPECT_EQ(map.findOrAdd("406", 3), 3);
    EXPECT_EQ(map.findOrAdd("406", 8), 3);
    EXPECT_EQ(map.findOrAdd(longTid, 4), 4);
    EXPECT_EQ(map.findOrAdd(longTid, 9), 4);
    EXPECT_EQ(map.get(longTid), 4);
    EXPECT_EQ(map.size(), 2u);
}

TEST(Tid2Oid, KeysAreCaseSensitiveAndExact) {
    Tid2Oid map;
    map.add("Abc", 1);
    for (const char* other : {"abc", "ABC", "Abc ", " Abc", "Ab"}) {
        EXPECT_FALSE(map.has(other)) << other;
        EXPECT_THROW(map.get(other), EXili) << other;
    }
}

TEST(Tid2Oid, GetOfAMissingTidNamesIt) {
    Tid2Oid map;
    try {
        map.get("x7");
        FAIL() << "no exception";
    } catch (const EXili& e) {
        EXPECT_EQ(e.number, 1);
        EXPECT_EQ(e.getMessage(), "kein Eintrag mit dieser TID 'x7'");
        EXPECT_EQ(e.className, "Tid2Oid");
        EXPECT_EQ(e.methodName, "get");
    }
}

TEST(Tid2Oid, HoldsManyEntries) {
    Tid2Oid map;
    for (int i = 0; i < 100000; ++i) map.add("TID" + std::to_string(i), i);
    EXPECT_EQ(map.size(), 100000u);
    EXPECT_EQ(map.get("TID99999"), 99999);
    EXPECT_EQ(map.get("TID0"), 0);
}

}  // namespace

namespace {
TEST(Tid2Oid, ShortLongAndOddTidsSurviveGrowth) {
    // Up to eight bytes a TID lives in its slot, longer ones in the arena; both must be found
    // again after the table has grown many times, and differ from their prefixes.
    Tid2Oid map;
    std::vector<std::string> tids;
    for (int i = 0; i < 20000; ++i) {
        std::string tid = std::to_string(i);
        if (i % 3 == 1) tid = "lang-" + tid + std::string(static_cast<size_t>(i % 40), 'x');
        // A zero byte inside the key: for i = 0 the TID is "0\0n", three bytes long. Code that
        // stopped at the zero would lose the end.
        if (i % 7 == 0) tid += std::string(1, '\0') + "n";
        tids.push_back(tid);
        map.add(tid, i);
    }
    std::string huge(1000, 'T');
    map.add(huge, -5);
    map.add(std::string(3 << 20, 'B'), 9);  // bigger than an arena chunk
    // The 20000 TIDs of the loop are all different, plus the two long ones.
    EXPECT_EQ(map.size(), 20002u);
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(map.get(tids[static_cast<size_t>(i)]), i) << i;
    EXPECT_EQ(map.get(huge), -5);
    EXPECT_FALSE(map.has(huge.substr(1)));
    // Nine bytes, one more than a slot holds, and never entered.
    EXPECT_FALSE(
        map.has("12345678"
                "9"));
    // find returns the given default for a missing TID, where get throws.
    EXPECT_EQ(map.find("nope", 42), 42);
    EXPECT_EQ(map.get(std::string(3 << 20, 'B')), 9);
}
}  // namespace
