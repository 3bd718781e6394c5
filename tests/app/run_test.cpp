// How a run ends: each failure kind reported three times (trace, protocol, message), the
// replace question, the exit status.
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>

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
    ASSERT_EQ(runProgram("/usr/bin/sqlite3", {f.db,
                                              "CREATE TABLE Fremd(a); INSERT INTO Fremd "
                                              "VALUES (42); INSERT INTO T_Zone(id) VALUES (99);"})
                  .status,
              0);
    RunResult r = kolvari({"--yes", f.itf});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(queryOne(f.db, "SELECT a FROM Fremd"), "42");
    EXPECT_EQ(queryOne(f.db, "SELECT count(*) FROM T_Zone"), "1");
    EXPECT_EQ(integrity(f.db), "ok");
}

// The PostgreSQL client and PROJ are loaded only by runs that need them; at the start of every
// run they would cost more processor time than a small conversion into SQLite itself.
TEST(Run, AnSqliteConversionLoadsNeitherThePostgresClientNorProj) {
    Folder f;
    const std::string loaderLog = f.dir.file("loader");
    RunResult r = runProgram(KOLVARI_PROGRAM, {f.itf, f.db}, "",
                             {"LD_DEBUG=libs", "LD_DEBUG_OUTPUT=" + loaderLog});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string loaded;
    for (const auto& entry : std::filesystem::directory_iterator(f.dir.path()))
        if (entry.path().filename().string().rfind("loader.", 0) == 0)
            loaded += readFile(entry.path().string());
    ASSERT_NE(loaded.find("libsqlite3.so"), std::string::npos) << "no loader protocol";
    EXPECT_EQ(loaded.find("libpq.so"), std::string::npos);
    EXPECT_EQ(loaded.find("libproj.so"), std::string::npos);
}

// A conversion syncs the disk a constant number of times, not once per table, index or group of
// rows: a municipality's file of 191 model tables, counted by the system's tracer. The file it
// leaves is one plain database, without a log or journal beside it.
TEST(Run, AConversionIntoANewFileSyncsTheDiskAFewTimesAndLeavesOnePlainFile) {
    TempDir dir;
    const std::string itf = dir.write("2463.itf", readFile(dataFile("itf/2463.itf")));
    const std::string db = dir.file("2463.sqlite");
    const std::string counts = dir.file("syncs.txt");
    RunResult r = runProgram("/usr/bin/strace", {"-f", "-c", "-o", counts, "-e",
                                                 "trace=fsync,fdatasync", KOLVARI_PROGRAM, "-m",
                                                 dataFile("interlis/dm01avso24lv95.ili"), itf, db});
    if (r.status != 0 && r.err.find("ptrace") != std::string::npos)
        GTEST_SKIP() << "the tracer may not trace here: " << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    // strace -c: "% time, seconds, usecs/call, calls, errors, syscall"; errors may be empty.
    int syncs = 0;
    std::istringstream table(readFile(counts));
    for (std::string line; std::getline(table, line);) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        if (w.size() >= 5 && (w.back() == "fsync" || w.back() == "fdatasync"))
            syncs += std::stoi(w[3]);
    }
    EXPECT_GT(syncs, 0) << readFile(counts);
    EXPECT_LE(syncs, 10) << readFile(counts);
    for (const char* side : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(std::filesystem::exists(db + side)) << side;
    EXPECT_EQ(queryOne(db, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(integrity(db), "ok");
    EXPECT_EQ(queryOne(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), "264");
}

// The size of the transfer file sets the pages of a new file, for an SQLite file and a
// GeoPackage alike; a file that is there keeps its pages. The large transfer is the small one
// with a hole of zeros after its end, which makes the file large without writing it (the reader
// stops at the end of the transfer).
TEST(Run, ANewFileHasPagesAsLargeAsTheTransferFile) {
    TempDir dir;
    dir.write("Region.ili", readFile(dataFile("region/Region.ili")));
    const std::string small = dir.write("small.itf", readFile(dataFile("region/254900.itf")));
    const std::string large = dir.write("large.itf", readFile(small));
    std::filesystem::resize_file(large, 200'000'000);
    struct Case {
        std::string transfer;
        std::string target;
        const char* pageSize;
    };
    const Case cases[] = {
        {small, dir.file("small.sqlite"), "4096"},
        {small, dir.file("small.gpkg"), "4096"},
        {large, dir.file("large.sqlite"), "32768"},
        {large, dir.file("large.gpkg"), "32768"},
        // Made by the small transfer above: the large one replaces its tables, not its pages.
        {large, dir.file("small.sqlite"), "4096"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transfer + " -> " + c.target);
        RunResult r = kolvari({"--yes", c.transfer, c.target});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(queryOne(c.target, "PRAGMA page_size"), c.pageSize);
        EXPECT_EQ(queryOne(c.target, "SELECT count(*) FROM Liegenschaften_Grundstueck"), "6");
        EXPECT_EQ(integrity(c.target), "ok");
    }
}

TEST(Run, AFailureIsTracedProtocolledAndShown) {
    Folder f;
    std::string missing = f.dir.file("gone.itf");
    std::string trace = f.dir.file("trace.txt");
    RunResult r = kolvari({"--trace=" + trace, missing, f.db});
    const std::string message = "kann Transfer Datei <" + missing +
                                "> nicht zum lesen \xF6"
                                "ffnen"
                                " (die Datei oder ein Ordner des Pfads existiert nicht)";
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Kolvari: kann Transfer Datei <" + missing +
                         "> nicht zum lesen \xC3\xB6"
                         "ffnen"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(protocolLines(f.dir.file("gone.log")).back(), message);
    EXPECT_NE(readFile(trace).find("Argumente.doit() " + message + "\n"), std::string::npos);
    // The database was created before the transfer file was opened.
    EXPECT_EQ(integrity(f.db), "ok");
}

TEST(Run, AnEngineFailureEndsTheRunWithItsDescription) {
    Folder f;
    std::string trace = f.dir.file("trace.txt");
    RunResult r = kolvari({"--yes", "--trace=" + trace, f.itf, f.dir.path()});  // a folder
    EXPECT_EQ(r.status, 2) << r.err;
    auto lines = protocolLines(f.log);
    ASSERT_EQ(lines.size(), 3u);
    const std::string& description = lines.back();
    EXPECT_EQ(description.rfind("Datenbank <" + f.dir.path() + ">", 0), 0u) << description;
    // The protocol is code page 1252, the terminal UTF-8; the description names the reason in
    // German, so it may hold umlauts.
    std::string utf8;
    for (unsigned char c : description) {
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else {
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    EXPECT_NE(r.err.find("Kolvari: " + utf8), std::string::npos) << r.err;
    EXPECT_NE(readFile(trace).find("Argumente.doit() " + description + "\n"), std::string::npos);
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

// The options of the map layers: refused with their reason before anything is written.
TEST(Run, LayerOptionsAreCheckedBeforeTheRun) {
    Folder f;
    const std::string gpkg = f.dir.file("karte.gpkg");
    struct Refused {
        std::vector<std::string> args;
        const char* reason;
    };
    const Refused cases[] = {
        {{"--srs", "LV95", f.itf, gpkg},
         "--srs erwartet EPSG:N, zum Beispiel EPSG:2056, nicht <LV95>"},
        {{"--srs=EPSG:0", f.itf, gpkg}, "--srs erwartet EPSG:N"},
        {{"--srs", "EPSG:99999", f.itf, gpkg},
         "EPSG:99999 ist in der PROJ-Datenbank nicht bekannt"},
        {{"--srs", f.itf, gpkg}, "--srs erwartet EPSG:N"},
        {{"--arc-tolerance", "0", f.itf, gpkg},
         "--arc-tolerance erwartet Meter von 0.0001 bis 1000"},
        {{"--arc-tolerance=1e-3", f.itf, gpkg}, "--arc-tolerance erwartet Meter"},
        {{"--arc-tolerance", "0,001", f.itf, gpkg}, "--arc-tolerance erwartet Meter"},
        {{"--arc-tolerance", "5000", f.itf, gpkg}, "--arc-tolerance erwartet Meter"},
        {{f.itf, gpkg, "--arc-tolerance"}, "--arc-tolerance braucht eine Zahl (Meter)"},
        // Only a target with map layers takes them.
        {{"--srs", "EPSG:2056", f.itf}, "--srs gilt nur f\xC3\xBCr ein Ziel mit Kartenebenen"},
        {{"--arc-tolerance", "0.01", f.itf, f.dir.file("x.sqlite")},
         "--arc-tolerance gilt nur f\xC3\xBCr ein Ziel mit Kartenebenen (.gpkg oder --postgis)"},
    };
    for (const Refused& c : cases) {
        RunResult r = kolvari(c.args);
        EXPECT_EQ(r.status, 64) << c.reason;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(gpkg));
    EXPECT_FALSE(std::filesystem::exists(f.log));
    f.dir.write("Topo.ili", readFile(dataFile("gis/Topo.ili")));
    const std::string topo = f.dir.write("topo.itf", readFile(dataFile("gis/topo_ok.itf")));
    RunResult ok = kolvari({"--srs", "EPSG:21781", "--arc-tolerance", "0.01", topo, gpkg});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(queryOne(gpkg, "SELECT DISTINCT srs_id FROM gpkg_geometry_columns"), "21781");
}

TEST(Run, PathsWithUmlautsWork) {
    Folder f;
    std::string itf = f.dir.write("Gr\xC3\xBCnde.itf", readFile(f.itf));  // UTF-8 on disk
    RunResult r = kolvari({itf});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(integrity(f.dir.file("Gr\xC3\xBCnde.sqlite")), "ok");
    // Inside the protocol the path is code page 1252, like every text of it.
    auto lines = protocolLines(f.dir.file("Gr\xC3\xBCnde.log"));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Interlis-Transferdatei <" + f.dir.path() + "/Gr\xFCnde.itf>");
}

TEST(Run, InfoShowsTheHeaderOnly) {
    Folder f;
    RunResult r = kolvari({"--info", f.itf});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Beschreibung: Testdaten f\xC3\xBCr Kolvarizweite Zeile\nModell: M\n");
    EXPECT_FALSE(std::ifstream(f.db).good());  // nothing converted
    std::string embedded =
        f.dir.write("e.itf", "SCNT\n////\nMOTR\nTRANSFER X;\n!! Kommentar\n////\n");
    r = kolvari({"--info", embedded});
    EXPECT_EQ(r.out, "Beschreibung: \nModell in der Datei:\nTRANSFER X;\n!! Kommentar\n");
    r = kolvari({"--info", f.dir.file("missing.itf")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("open <" + f.dir.file("missing.itf") + "> failed"), std::string::npos);
}

// A logical line longer than 16 MiB is not held: an object line loses its object and the run
// goes on, any other line ends the run; either is named with file and line.
TEST(Run, ALineLongerThanTheLimitLosesItsObjectOrEndsTheRun) {
    const std::string huge((1 << 24) + 1, 'x');
    const std::string part(6 << 20, 'y');
    const std::string header = "SCNT\nTest\n////\nMTID M\nMODL M\nTOPI T\nTABL Strasse\n";
    const std::string first = "OBJE 100 Eins 1\nSTPT 1 1\nLIPT 2 2\nELIN\n";
    const std::string last = "OBJE 102 Drei 3\nSTPT 5 5\nLIPT 6 6\nELIN\nETAB\nETOP\nEMOD\nENDE\n";
    const std::string tooLong =
        " Zeile l\xE4nger als 16777216 Zeichen (mit ihren Fortsetzungszeilen); ";
    struct Case {
        const char* what;
        std::string content;
        int status;
        std::string message;  // after "Transferdatei <...>, "
        const char* rows;     // names in T_Strasse, joined by ";" (nullptr: no target to look at)
        const char* lines;    // rows of T_Strasse_Achse
    } cases[] = {
        {"an object line by its continuation lines",
         header + first + "OBJE 101 \\\nCONT " + part + "\\\nCONT " + part + "\\\nCONT " + part +
             " 2\nSTPT 3 3\nLIPT 4 4\nELIN\n" + last,
         1,
         "Zeile 12:" + tooLong +
             "Objekt <101> in Tabelle <Strasse> \xFC"
             "bersprungen",
         "Eins;Drei", "2"},
        {"a line point",
         header + first + "OBJE 101 Zwei 2\nSTPT 3 3\nLIPT " + huge + " 4\nELIN\n" + last, 2,
         "Zeile 14:" + tooLong + "die Konvertierung bricht hier ab.", "Eins;Zwei", "1"},
        {"a file without line feeds", "SCNT\rTest\r////\r" + huge, 2,
         "Zeile 1:" + tooLong + "die Konvertierung bricht hier ab.", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("M.ili", readFile(dataFile("e2e/M.ili")));
        const std::string itf = dir.write("t.itf", c.content);
        RunResult r = kolvari({"--yes", "--model", dir.file("M.ili"), itf});
        EXPECT_EQ(r.status, c.status) << r.err;
        const std::vector<std::string> protocol = protocolLines(dir.file("t.log"));
        const std::string line = "Transferdatei <" + itf + ">, " + c.message;
        EXPECT_NE(std::find(protocol.begin(), protocol.end(), line), protocol.end()) << line;
        if (c.status == 2) {
            EXPECT_NE(r.err.find("Zeile l\xC3\xA4nger als 16777216 Zeichen"), std::string::npos)
                << r.err;
        }
        const std::string db = dir.file("t.sqlite");
        if (c.rows != nullptr) {
            std::string names;
            for (const std::string& n : query(db, "SELECT Name FROM T_Strasse ORDER BY id"))
                names += (names.empty() ? "" : ";") + n;
            EXPECT_EQ(names, c.rows);
            EXPECT_EQ(queryOne(db, "SELECT count(*) FROM T_Strasse_Achse"), c.lines);
        }
    }
}
