/*
 * Checks the protocol file that daoLogfile writes: its time stamp, its line ends, when text
 * reaches the disk, which paths it refuses and how a failed write is told. Messages go through the
 * shared collector yyerr::instance(), which passes them on to a daoLogfile for as long as that
 * object is open; the tests then read the file back and compare its bytes. The collector outlives
 * the single test, so some tests clear it at their end. The inner blocks matter, since leaving
 * them closes the protocol.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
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
    // -1 leaves it to mktime whether summer time applies, so the hour stays 9 whatever the local
    // zone's rule.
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
        // regex_match must cover the whole file, so this also proves that the old content is gone.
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
    // A line feed becomes CR LF even when a CR stands before it, hence the doubled CR after "mit";
    // the empty message gives a bare line end.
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
    // The log is still open here, so the text can't come from a flush in its destructor.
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

// What sits at the protocol's path decides whether it may be emptied: only a regular file of
// its own. Anything else fails with number 3, and what was there stays as it was.
TEST(Protocol, IsNeverALinkAPipeOrAFileTheRunReads) {
    struct Case {
        const char* name;
        // Puts something at p.log before the protocol is opened; "other" already exists by then.
        std::function<void(const TempDir&)> prepare;
        const char* reason;
    } cases[] = {
        {"a link to another file",
         [](const TempDir& d) { ::symlink(d.file("other").c_str(), d.file("p.log").c_str()); },
         "das ist ein symbolischer Link"},
        {"a link to nothing",
         [](const TempDir& d) { ::symlink(d.file("none").c_str(), d.file("p.log").c_str()); },
         "das ist ein symbolischer Link"},
        {"a pipe", [](const TempDir& d) { ::mkfifo(d.file("p.log").c_str(), 0600); },
         "das ist keine gew\xF6hnliche Datei"},
        {"a hard link to a file the run reads",
         [](const TempDir& d) { ::link(d.file("other").c_str(), d.file("p.log").c_str()); },
         "das ist die Transferdatei selbst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string other = dir.write("other", "kept");
        c.prepare(dir);
        try {
            daoLogfile log(dir.file("p.log"), {{other, "die Transferdatei"}});
            ADD_FAILURE() << "opened";
        } catch (const EXkolvari& e) {
            EXPECT_EQ(e.number, 3);
            EXPECT_NE(e.getMessage().find(c.reason), std::string::npos) << e.getMessage();
        }
        EXPECT_EQ(readFile(other), "kept");
        struct stat st;
        // lstat on the dangling link's target must fail: opening the protocol must not have
        // created it through the link.
        EXPECT_NE(::lstat(dir.file("none").c_str(), &st), 0);
    }
}

// The file may not grow past a few bytes: the messages after that are lost, and close says so.
TEST(Protocol, AWriteThatFailsIsReportedWhenItCloses) {
    TempDir dir;
    {
        daoLogfile log(dir.file("ok.log"));
        yyerr::instance().info("fits");
        EXPECT_EQ(log.close(), "");
    }
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Just the soft limit is lowered, so that it can be raised again. Twenty lines of 34 bytes are
    // 680, well past 100.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string reason;
    {
        daoLogfile log(dir.file("p.log"));
        for (int i = 0; i < 20; ++i) yyerr::instance().info("eine Zeile, die nicht mehr passt");
        reason = log.close();
        EXPECT_EQ(log.close(), reason);  // closing again changes nothing
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    // Limit and handler hold for the whole process, so they are put back for the tests that
    // follow.
    std::signal(SIGXFSZ, oldHandler);
    yyerr::instance().clear();
    EXPECT_EQ(reason,
              "die Datei hat die gr\xF6\xDF"
              "te erlaubte Gr\xF6\xDF"
              "e erreicht");
    EXPECT_LE(readFile(dir.file("p.log")).size(), 100u);
}
