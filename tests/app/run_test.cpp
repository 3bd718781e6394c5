// How a run ends: each failure kind reported three times (trace, protocol, message), the
// replace question, the exit status.
#include "Conversion.h"

namespace {
struct Folder {
    TempDir dir;
    std::string itf, db, log;
    Folder() {
        dir.write("M.ili", readFile(dataFile("e2e/M.ili")));
        itf = dir.write("sample.itf", readFile(dataFile("e2e/sample.itf")));
        db = dir.file("sample.sqlite");
        log = dir.file("sample.log");
    }
};
}  // namespace

TEST(Run, WithoutTransferFileWarnsAndTouchesNothing) {
    RunResult r = kolvari({});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("Kolvari: Sie m\xC3\xBCssen eine Interlis-Transferdatei ausw\xC3\xA4hlen"),
              std::string::npos)
        << r.err;
}

TEST(Run, DecliningTheReplaceLeavesTheDatabaseAndATwoLineProtocol) {
    Folder f;
    f.dir.write("sample.sqlite", "");  // any existing file counts
    RunResult r = kolvari({f.itf});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("Daten in dieser Datei erseten? " + f.db), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--yes"), std::string::npos);
    EXPECT_EQ(readFile(f.db), "");
    auto lines = protocolLines(f.log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Interlis-Transferdatei <" + f.itf + ">");
}

TEST(Run, YesReplacesTheTablesOfTheTransferAndKeepsOthers) {
    Folder f;
    ASSERT_EQ(kolvari({f.itf}).status, 0);
    ASSERT_EQ(runProgram("/usr/bin/sqlite3", {f.db, "CREATE TABLE Fremd(a); INSERT INTO Fremd "
                                                    "VALUES (42); INSERT INTO T_Zone(id) VALUES (99);"})
                  .status,
              0);
    RunResult r = kolvari({"--yes", f.itf});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(queryOne(f.db, "SELECT a FROM Fremd"), "42");
    EXPECT_EQ(queryOne(f.db, "SELECT count(*) FROM T_Zone"), "1");
    EXPECT_EQ(integrity(f.db), "ok");
}

TEST(Run, AFailureIsTracedProtocolledAndShown) {
    Folder f;
    std::string missing = f.dir.file("gone.itf");
    std::string trace = f.dir.file("trace.txt");
    RunResult r = kolvari({"--trace=" + trace, missing, f.db});
    const std::string message = "kann Transfer Datei <" + missing + "> nicht zum lesen \xF6" "ffnen";
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Kolvari: kann Transfer Datei <" + missing + "> nicht zum lesen \xC3\xB6" "ffnen"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(protocolLines(f.dir.file("gone.log")).back(), message);
    EXPECT_NE(readFile(trace).find("Argumente.doit() " + message + "\n"), std::string::npos);
    // The database was created before the transfer file was opened.
    EXPECT_EQ(integrity(f.db), "ok");
}

TEST(Run, AnEngineFailureEndsTheRunWithItsDescription) {
    Folder f;
    RunResult r = kolvari({"--yes", f.itf, f.dir.path()});  // the target is a folder
    EXPECT_EQ(r.status, 2) << r.err;
    auto lines = protocolLines(f.log);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(r.err.find(lines.back().substr(0, 20)), std::string::npos);
}

TEST(Run, CountedErrorsEndWithStatusOneAndNameTheProtocol) {
    Folder f;
    std::string itf = readFile(f.itf);
    itf.replace(itf.find("OBJE 20 5.000 5.000 101"), 23, "OBJE 20 5.000 @ 101");
    f.dir.write("sample.itf", itf);
    RunResult r = kolvari({f.itf});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Protokolldatei <" + f.log + ">"), std::string::npos) << r.err;
    auto lines = protocolLines(f.log);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Objekt <20> Attribut <Flaeche> Ostwert ist nicht NULL, Nordwert ist NULL"),
              lines.end());
    EXPECT_EQ(queryOne(f.db, "SELECT Flaeche_re, Flaeche_ho, Strasse FROM T_Zone"), "5.0|NULL|0");
}

TEST(Run, UsageErrorsAndVersion) {
    EXPECT_EQ(kolvari({"--bogus"}).status, 64);
    EXPECT_EQ(kolvari({"a", "b", "c"}).status, 64);
    RunResult v = kolvari({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("kolvari ", 0), 0u);
    EXPECT_EQ(kolvari({"--help"}).status, 0);
}
