#include <gtest/gtest.h>

#include <regex>

#include "TempDir.h"
#include "basics/bxex.h"
#include "interlis/yyerr.h"
#include "opengis/daoLogfile.h"

TEST(Protocol, TimeStampIsEnglishInTheCLocale) {
    std::tm t{};
    t.tm_year = 101;
    t.tm_mon = 5;
    t.tm_mday = 21;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    t.tm_isdst = -1;
    EXPECT_EQ(daoLogfile::timeStamp(std::mktime(&t)), "21. June 2001 09:05:07");
}

TEST(Protocol, LinesEndInCrLfAndTextStaysCodePage1252) {
    TempDir dir;
    std::string path = dir.write("p.log", "old content that must go");
    yyerr& collector = yyerr::instance();
    {
        daoLogfile log(path);
        std::string afterOpen = readFile(path);
        EXPECT_TRUE(std::regex_match(afterOpen, std::regex("\\d\\d\\. [A-Z][a-z]+ \\d{4} "
                                                           "\\d\\d:\\d\\d:\\d\\d\r\n")))
            << afterOpen;
        collector.info("abc");
        collector.error("H\xF6he\n");  // ends in a line feed: no further line end
        collector.info("");
        collector.error("zwei\nZeilen");
        collector.info("mit\r\nCR");
    }
    std::string content = readFile(path);
    std::string body = content.substr(content.find("\r\n") + 2);
    EXPECT_EQ(body, "abc\r\nH\xF6he\r\n\r\nzwei\r\nZeilen\r\nmit\r\r\nCR\r\n");
    collector.info("after the protocol closed");  // unsubscribed: not written
    EXPECT_EQ(readFile(path), content);
    collector.clear();
}

TEST(Protocol, AMessageWithoutLineFeedIsOnDiskAtOnce) {
    TempDir dir;
    std::string path = dir.file("p.log");
    daoLogfile log(path);
    yyerr::instance().info("visible while the run goes on");
    EXPECT_NE(readFile(path).find("visible while the run goes on\r\n"), std::string::npos);
}

TEST(Protocol, AnUnwritableFileFailsWithNumber3AndSubscribesNothing) {
    TempDir dir;
    std::string path = dir.file("missing-folder/p.log");
    try {
        daoLogfile log(path);
        FAIL();
    } catch (const EXkolvari& e) {
        EXPECT_EQ(e.number, 3);
        EXPECT_EQ(e.getMessage(), "kann Protokolldatei <" + path +
                                      "> nicht zum schreiben oeffnen (die Datei oder ein Ordner "
                                      "des Pfads existiert nicht)");
    }
}
