#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "basics/ftools.h"
#include "basics/qmxstr.h"

TEST(FileNames, Base) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"C:\\daten\\bsp.itf", "C:\\daten\\bsp"},
        {"C:\\daten\\bsp.teil1.itf", "C:\\daten\\bsp"},
        {"D:\\x.y\\daten", "D:\\x.y\\daten"},
        {"/home/u/x.y/daten", "/home/u/x.y/daten"},
        {"/home/u/bsp.itf", "/home/u/bsp"},
        {"bsp", "bsp"},
        {"bsp.", "bsp"},
        {".hidden", ""},
        {"a/b\\c.d/e.f", "a/b\\c.d/e"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FTfname::base(c.path), c.expected) << c.path;
}

TEST(FileNames, DirAndJoin) {
    EXPECT_EQ(FTfname::dir("C:\\daten\\bsp.itf"), "C:\\daten");
    EXPECT_EQ(FTfname::dir("/data/in/bsp.itf"), "/data/in");
    EXPECT_EQ(FTfname::dir("bsp.itf"), "");
    EXPECT_EQ(FTfname::dir("/bsp.itf"), "");  // the only separator stands first
    EXPECT_EQ(FTfname::join("", "bsp.ili"), "bsp.ili");
    EXPECT_EQ(FTfname::join("C:\\daten\\", "m.ili"), "C:\\daten\\m.ili");
    EXPECT_EQ(FTfname::join("C:/daten/", "m.ili"), "C:/daten/m.ili");
    EXPECT_EQ(FTfname::join("C:/daten", "m.ili"), "C:/daten/m.ili");
    EXPECT_EQ(FTfname::join("/data/in", "M"), "/data/in/M");
}

TEST(FileStatus, ExistsAndSize) {
    char dir[] = "/tmp/kvftXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string file = std::string(dir) + "/f.txt";
    EXPECT_TRUE(FTfstatus::exists(dir));  // a directory exists too
    EXPECT_FALSE(FTfstatus::exists(file));
    EXPECT_EQ(FTfstatus::size(file), 0);
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fputs("12345", f);
    std::fclose(f);
    EXPECT_TRUE(FTfstatus::exists(file));
    EXPECT_EQ(FTfstatus::size(file), 5);
    std::remove(file.c_str());
    rmdir(dir);
}

TEST(NumberText, Integers) {
    struct Case {
        int value, radix, width;
        const char* expected;
    } cases[] = {
        {-42, 10, 0, "-42"},
        {-5, 10, 3, "-005"},
        {7, 2, 0, "111"},
        {42, 10, 5, "00042"},
        {0, 10, 0, "0"},
        {255, 16, 0, "ff"},
        {-2147483647 - 1, 10, 0, "-2147483648"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(STRcnv::toString(c.value, c.radix, c.width), c.expected) << c.value;
}

TEST(NumberText, DoublesHaveSixDecimals) {
    EXPECT_EQ(STRcnv::toString(600000.5), "600000.500000");
    EXPECT_EQ(STRcnv::toString(12.0), "12.000000");
    EXPECT_EQ(STRcnv::toString(0.1), "0.100000");
    EXPECT_EQ(STRcnv::toString(600000.1234567), "600000.123457");
    EXPECT_EQ(STRcnv::toString(-2.5), "-2.500000");
}
