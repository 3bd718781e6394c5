#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "basics/bxtrace.h"

namespace {
std::string line(const char* cls, const char* method, const char* text) {
    char buffer[512];
    int n = bxtraceFormat(buffer, cls, method, text);
    return std::string(buffer, static_cast<size_t>(n));
}
}  // namespace

TEST(Trace, LineFormat) {
    struct Case {
        const char* cls;
        const char* method;
        const char* text;
        const char* expected;
    } cases[] = {
        {"daoAttribut", "getGeomRs", "kein Recordset fuer Geometrie definiert",
         "daoAttribut.getGeomRs() kein Recordset fuer Geometrie definiert\n"},
        {"", "start", "begin", "::start() begin\n"},
        {nullptr, "start", "begin", "::start() begin\n"},
        {"A", "m", "a\nb", "A.m() a b\n"},
        {"A", "m", "t\tu\rv", "A.m() t u v\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(line(c.cls, c.method, c.text), c.expected) << c.text;
}

TEST(Trace, LongTextIsCutAt510Characters) {
    std::string text(600, 'x');
    std::string result = line("Argumente", "doit", text.c_str());
    ASSERT_EQ(result.size(), 511u);
    EXPECT_EQ(result.back(), '\n');
    EXPECT_EQ(result.substr(0, 17), "Argumente.doit() ");
}

TEST(Trace, OffByDefaultAndWritesOneLinePerCallToTheSink) {
    EXPECT_EQ(bxtraceSink(), nullptr);
    bxtrace("A", "m", "f", 1, 0, "not written");  // no sink: nothing happens
    std::FILE* sink = std::tmpfile();
    bxtraceSetSink(sink);
    bxtrace("A", "m", "f", 1, 0, "one");
    bxtrace(nullptr, "n", "f", 1, 0, "two\nlines");
    bxtraceSetSink(nullptr);
    std::rewind(sink);
    char buffer[200] = {};
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, sink);
    std::fclose(sink);
    EXPECT_EQ(std::string(buffer, n), "A.m() one\n::n() two lines\n");
}
