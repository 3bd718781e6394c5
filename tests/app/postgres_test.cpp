// What only a server target has: the password and where it must never show, the schema's name,
// a run killed or cut off from its server in the middle of its rows.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "EngineConversion.h"
#include "FedPipe.h"
#include "RunningProgram.h"

namespace {

class Postgres : public ::testing::Test {
protected:
    void SetUp() override {
        if (!engineAvailable(EngineKind::Postgres))
            GTEST_SKIP() << "no PostgreSQL test server (KOLVARI_TEST_PG_URI is not set)";
        dir.write("M.ili", readFile(dataFile("e2e/M.ili")));
        itf = dir.write("sample.itf", readFile(dataFile("e2e/sample.itf")));
    }
    static std::string password() {
        const char* p = std::getenv("PGPASSWORD");
        return p ? p : "";
    }
    // The test server's URI with the password written into it.
    static std::string uriWithPassword(const std::string& secret) {
        std::string uri = testServerUri();
        const size_t at = uri.find('@');
        return at == std::string::npos ? uri : uri.substr(0, at) + ":" + secret + uri.substr(at);
    }
    TempDir dir;
    std::string itf;
};

TEST_F(Postgres, APasswordInTheUriNeverShows) {
    const std::string secret = password();
    if (secret.empty()) GTEST_SKIP() << "the test server takes no password";
    PgTestSchema schema(testServerUri());
    const std::string uri = uriWithPassword(secret);
    const std::string trace = dir.file("trace.txt");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"a conversion", {"--yes", "--trace=" + trace}, 0},
        {"the question before replacing", {"--trace=" + trace}, 3},
        {"a refused password", {"--trace=" + trace}, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        std::string target = uri;
        if (c.status == 2) target = uriWithPassword(secret + "x");
        args.insert(args.end(), {"--schema", schema.name(), itf, target});
        // Without PGPASSWORD: the URI is the only source of the password.
        RunResult r =
            runProgram(KOLVARI_PROGRAM, args, "", {"PGPASSWORD=", "PGPASSFILE=/nonexistent"});
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        for (const std::string& text :
             {r.out, r.err, readFile(dir.file("sample.log")), readFile(trace)}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << c.name << ":\n" << text;
        }
        if (c.status == 3) {
            EXPECT_NE(r.err.find("erseten? " + testServerUri() + " (Schema " + schema.name() + ")"),
                      std::string::npos)
                << r.err;
        }
        if (c.status == 2) {
            EXPECT_NE(r.err.find("kann nicht verbunden werden"), std::string::npos) << r.err;
        }
    }
}

// libpq knows the scheme in lower case only and would take the whole URI for a database name
// on the default server; the run reads it in any case and goes where it says.
TEST_F(Postgres, TheSchemeInAnyCaseNamesTheServerItSays) {
    const std::string uri = testServerUri();
    const std::string rest = uri.substr(uri.find("://"));
    PgTestSchema schema(uri);
    RunResult r =
        runProgram(KOLVARI_PROGRAM, {"--yes", "--schema", schema.name(), itf, "POSTGRESQL" + rest});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pgQueryOne(uri,
                         "SELECT count(*) FROM pg_tables WHERE schemaname = $1 AND tablename = "
                         "'T_Strasse'",
                         {schema.name()}),
              "1");

    // With the test server as the default one, a password meant for another server must not
    // reach it, not even as a database name.
    const size_t hostStart = uri.find('@') + 1, colon = uri.find(':', hostStart),
                 slash = uri.find('/', hostStart);
    const std::string user = uri.substr(uri.find("://") + 3, hostStart - 1 - uri.find("://") - 3);
    r = runProgram(KOLVARI_PROGRAM,
                   {"--yes", itf, "POSTGRESQL://" + user + ":hunter2@127.0.0.1:1/kv"}, "",
                   {"PGHOST=" + uri.substr(hostStart, colon - hostStart),
                    "PGPORT=" + uri.substr(colon + 1, slash - colon - 1), "PGUSER=" + user,
                    "PGDATABASE=" + uri.substr(slash + 1)});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("der Server nimmt keine Verbindungen an"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("hunter2"), std::string::npos) << r.err;
}

// A role that may hold one connection only: the keys, built on several connections at once
// where the server allows it, are all built on the run's own connection.
TEST_F(Postgres, ARoleWithOneConnectionGetsEveryKey) {
    const std::string uri = testServerUri();
    const size_t user = uri.find("://") + 3, at = uri.find('@');
    if (at == std::string::npos ||
        pgQueryOne(uri,
                   "SELECT count(*) FROM pg_roles WHERE rolname = 'kolvari_single' AND "
                   "rolconnlimit = 1") != "1")
        GTEST_SKIP() << "the test server has no role kolvari_single";
    const std::string single = uri.substr(0, user) + "kolvari_single" + uri.substr(at);
    PgTestSchema limited(uri), usual(uri);
    for (const auto& [target, schema] : {std::pair{single, &limited}, std::pair{uri, &usual}}) {
        RunResult r =
            runProgram(KOLVARI_PROGRAM, {"--yes", "--schema", schema->name(), itf, target});
        EXPECT_EQ(r.status, 0) << target << "\n" << r.err;
    }
    const std::string keys =
        "SELECT string_agg(tablename || ' ' || indexname, ', ' ORDER BY tablename, indexname) "
        "FROM pg_indexes WHERE schemaname = $1";
    const std::string expected = pgQueryOne(uri, keys, {usual.name()});
    EXPECT_NE(expected.find("gid_pk"), std::string::npos) << expected;
    EXPECT_EQ(pgQueryOne(uri, keys, {limited.name()}), expected);
}

TEST_F(Postgres, SchemaNamesAreNamesOnly) {
    const std::string name = "x\"; DROP SCHEMA public CASCADE; -- " + std::to_string(getpid());
    RunResult r = runProgram(KOLVARI_PROGRAM, {"--schema", name, itf, testServerUri()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        pgQueryOne(testServerUri(), "SELECT count(*) FROM pg_tables WHERE schemaname = $1", {name}),
        "9");  // six data and geometry tables, two lookup tables, the enumeration columns
    EXPECT_EQ(
        pgQueryOne(testServerUri(), "SELECT count(*) FROM pg_namespace WHERE nspname = 'public'"),
        "1");
    pgQuery(testServerUri(), "SELECT 1");
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    pgQuery(testServerUri(), "DROP SCHEMA " + quoted + "\" CASCADE");
}

// A database without PostGIS whose role may not create it ends the run before anything is
// written, with the reason, and the same run without map layers goes on as ever.
TEST_F(Postgres, MapLayersWithoutPostgisEndTheRunBeforeAnythingIsWritten) {
    const char* nogis = std::getenv("KOLVARI_TEST_PG_NOGIS_URI");
    if (!nogis) GTEST_SKIP() << "no database without PostGIS (KOLVARI_TEST_PG_NOGIS_URI)";
    PgTestSchema schema(nogis);
    RunResult r = runProgram(KOLVARI_PROGRAM, {"--postgis", "--schema", schema.name(), itf, nogis});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("Kartenebenen brauchen PostGIS, doch die Erweiterung postgis ist in "
                         "dieser Datenbank nicht eingerichtet"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(
        pgQueryOne(nogis, "SELECT count(*) FROM pg_namespace WHERE nspname = $1", {schema.name()}),
        "0");
    r = runProgram(KOLVARI_PROGRAM, {"--schema", schema.name(), itf, nogis});
    EXPECT_EQ(r.status, 0) << r.err;
}

// Map layers are an addition: without --postgis a PostgreSQL target holds not one geometry
// column, even where the database has PostGIS; with it, every table is there with the same
// columns in the same order, and only layer columns and layer tables are added.
TEST_F(Postgres, MapLayersOnlyAddColumnsAndTables) {
    PgTestSchema plain(testServerUri()), layers(testServerUri());
    RunResult r = runProgram(KOLVARI_PROGRAM, {"--schema", plain.name(), itf, testServerUri()});
    ASSERT_EQ(r.status, 0) << r.err;
    r = runProgram(KOLVARI_PROGRAM, {"--postgis", "--schema", layers.name(), itf, testServerUri()});
    ASSERT_LE(r.status, 1) << r.err;
    const std::string columns =
        "SELECT table_name, string_agg(column_name || ' ' || data_type, ', ' ORDER BY "
        "ordinal_position) FROM information_schema.columns WHERE table_schema = $1 GROUP BY 1 "
        "ORDER BY 1";
    const std::string geometry =
        "SELECT count(*) FROM information_schema.columns WHERE table_schema = $1 AND udt_name = "
        "'geometry'";
    EXPECT_EQ(pgQueryOne(testServerUri(), geometry, {plain.name()}), "0");
    EXPECT_NE(pgQueryOne(testServerUri(), geometry, {layers.name()}), "0");
    const std::vector<std::string> before = pgQuery(testServerUri(), columns, {plain.name()});
    std::vector<std::string> after = pgQuery(testServerUri(), columns, {layers.name()});
    ASSERT_FALSE(before.empty());
    size_t matched = 0;
    for (const std::string& table : before) {
        const std::string name = table.substr(0, table.find('|'));
        bool found = false;
        for (const std::string& other : after) {
            if (other.substr(0, other.find('|')) != name) continue;
            found = true;
            // The table's own columns first, as before; then at most its layer's.
            EXPECT_EQ(other.substr(0, table.size()), table);
            const std::string added = other.substr(table.size());
            EXPECT_TRUE(added.empty() || added.find("USER-DEFINED") != std::string::npos) << other;
            ++matched;
        }
        EXPECT_TRUE(found) << name;
    }
    EXPECT_EQ(pgQueryOne(testServerUri(),
                         "SELECT count(*) FROM information_schema.tables t WHERE table_schema = $1 "
                         "AND NOT EXISTS (SELECT 1 FROM information_schema.tables p WHERE "
                         "p.table_schema = $2 AND p.table_name = t.table_name) AND NOT EXISTS "
                         "(SELECT 1 FROM geometry_columns g WHERE g.f_table_schema = $1 AND "
                         "g.f_table_name = t.table_name)",
                         {layers.name(), plain.name()}),
              "0");
    EXPECT_EQ(matched, before.size());
}

// Needs no server: a file has no schema and no PostGIS, and saying either is a wrong call.
TEST(ServerOptions, TheSchemaAndPostgisOptionsAreRefusedForAFile) {
    TempDir dir;
    const std::string itf = dir.write("sample.itf", readFile(dataFile("e2e/sample.itf")));
    EXPECT_EQ(kolvari({"--schema", "s", itf, dir.file("x.sqlite")}).status, 64);
    EXPECT_EQ(kolvari({"--schema", "s", itf}).status, 64);
    EXPECT_EQ(kolvari({"--schema", "", itf, "postgresql://localhost/db"}).status, 64);
    RunResult r = kolvari({"--postgis", itf, dir.file("x.sqlite")});
    EXPECT_EQ(r.status, 64);
    EXPECT_NE(r.err.find("--postgis gilt nur f\xC3\xBCr ein PostgreSQL-Ziel"), std::string::npos)
        << r.err;
    EXPECT_NE(::access(dir.file("x.sqlite").c_str(), F_OK), 0);
}

// A transfer file that the test writes while kolvari reads it: through a named pipe, so the
// test decides when rows come and can act between them.
class FedTransfer {
public:
    explicit FedTransfer(const TempDir& dir) : pipe_(dir.file("fed.itf")) {}
    const std::string& path() const { return pipe_.path(); }
    // Waits until the reader has opened the pipe.
    bool connect() { return pipe_.connect(); }
    void write(const std::string& text) { pipe_.write(text); }
    void writeObjects(int count) {
        std::string text;
        for (int i = 0; i < count; ++i, ++next_) {
            const std::string n = std::to_string(next_);
            text += "OBJE " + n + " S" + n +
                    " 1.5\nSTPT 600000 200000\nLIPT 600001 200001\n"
                    "LIPT 600002 200002\nELIN\n";
        }
        write(text);
    }
    void finish() {
        write("ETAB\nETOP\nEMOD\nENDE\n");
        pipe_.close();
    }
    int written() const { return next_ - 1; }
    // The reader takes the file in blocks of a mebibyte and waits for each to be full: objects
    // up to the next such boundary and a little past it are what it works through now.
    void writeBlock() {
        const size_t boundary = (pipe_.bytes() / kBlock + 1) * kBlock;
        while (pipe_.bytes() < boundary) writeObjects(100);
    }

private:
    static constexpr size_t kBlock = 1 << 20;
    FedPipe pipe_;
    int next_ = 1;
};

// Polls until the query answers something else than "0"; false after a minute.
bool waitForRows(const EngineTarget& target, const std::string& sql) {
    for (int i = 0; i < 600; ++i) {
        try {
            if (target.queryOne(sql) != "0") return true;
        } catch (const std::exception&) {
            // The table is not there yet.
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

const char* const kFedHeader = "SCNT\nTest\n////\nMTID M\nMODL M\nTOPI T\nTABL Strasse\n";

// Rows of groups committed before the kill stay; the open group is gone as a whole.
TEST_F(Postgres, AKilledRunLeavesItsCommittedGroupsWhole) {
    EngineTarget target(EngineKind::Postgres, dir, "fed");
    FedTransfer feed(dir);
    RunningProgram run(KOLVARI_PROGRAM, {"--model", dir.file("M.ili"), "--schema", target.schema(),
                                         feed.path(), target.target()});
    ASSERT_TRUE(feed.connect());
    feed.write(kFedHeader);
    feed.writeBlock();
    // A group is committed once it is a second old, at its next rows.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    feed.writeBlock();
    ASSERT_TRUE(waitForRows(target, "SELECT count(*) FROM \"T_Strasse_Achse\""));
    feed.writeBlock();  // rows of a group that is open or committed when the kill comes
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run.signal(SIGKILL);
    RunResult r = run.wait();
    EXPECT_EQ(r.status, 128 + SIGKILL);

    const std::string data = target.queryOne(
        "SELECT count(*), min(\"id\"), max(\"id\"), count(DISTINCT \"Achse\") FROM \"T_Strasse\"");
    const int rows = std::stoi(data);
    EXPECT_GE(rows, 1000);
    EXPECT_LT(rows, feed.written());  // the last, partial block was never read
    // Whole: the rows are the first objects without a gap, and so are their segments; a group
    // may end between an object's row and its line, or inside the line.
    EXPECT_EQ(data,
              std::to_string(rows) + "|0|" + std::to_string(rows - 1) + "|" + std::to_string(rows));
    const std::string segments =
        target.queryOne("SELECT count(*), min(\"gid\"), max(\"gid\") FROM \"T_Strasse_Achse\"");
    const int count = std::stoi(segments);
    EXPECT_GE(count, 2 * (rows - 1));
    EXPECT_LE(count, 2 * rows);
    EXPECT_EQ(segments, std::to_string(count) + "|1|" + std::to_string((count + 1) / 2));
}

// Ends the run's server session as a failing server would, feeds the run more objects and
// waits for it: it ends with status 2 and says that the connection is lost.
RunResult loseTheConnection(RunningProgram& run, FedTransfer& feed,
                            const std::string& application) {
    EXPECT_EQ(pgQueryOne(testServerUri(),
                         "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE "
                         "application_name = $1",
                         {application}),
              "1");
    feed.writeObjects(500);
    feed.finish();
    RunResult r = run.wait();
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("die Verbindung ist abgebrochen"), std::string::npos) << r.err;
    return r;
}

TEST_F(Postgres, ALostConnectionEndsTheRunWithAClearDescription) {
    EngineTarget target(EngineKind::Postgres, dir, "fed");
    FedTransfer feed(dir);
    const std::string application = "kolvari-lost-" + std::to_string(getpid());
    RunningProgram run(
        KOLVARI_PROGRAM,
        {"--model", dir.file("M.ili"), "--schema", target.schema(), feed.path(), target.target()},
        {"PGAPPNAME=" + application});
    ASSERT_TRUE(feed.connect());
    feed.write(kFedHeader);
    // A group is committed once it is a second old, at its next rows; how many rows the first
    // one holds depends on the machine's load. The file is fed block by block until a thousand
    // objects are committed, so the loss comes after whole groups of them.
    const std::string committed = "SELECT count(*) FROM \"T_Strasse\"";
    int before = 0;
    for (int blocks = 0; before < 1000 && blocks < 60; ++blocks) {
        feed.writeBlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        try {
            before = std::stoi(target.queryOne(committed));
        } catch (const std::exception&) {
            // The table is not there yet.
        }
    }
    ASSERT_GE(before, 1000);
    RunResult r = loseTheConnection(run, feed, application);
    auto lines = protocolLines(dir.file("fed.log"));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("die Verbindung ist abgebrochen"), std::string::npos)
        << lines.back();
    // Every row committed before the loss is still there.
    EXPECT_GE(std::stoi(target.queryOne(committed)), before);
}

// A dataset is loaded in one transaction: after a lost connection none of its rows stay, and
// the description says so instead of promising committed groups.
TEST_F(Postgres, ALostConnectionInADatasetLoadSaysTheDatasetIsAsBefore) {
    EngineTarget target(EngineKind::Postgres, dir, "fed");
    FedTransfer feed(dir);
    const std::string application = "kolvari-lost-dataset-" + std::to_string(getpid());
    RunningProgram run(KOLVARI_PROGRAM,
                       {"--model", dir.file("M.ili"), "--schema", target.schema(), "--dataset",
                        "Ort", feed.path(), target.target()},
                       {"PGAPPNAME=" + application});
    ASSERT_TRUE(feed.connect());
    feed.write(kFedHeader);
    // The tables are made and committed before the rows; then a few blocks of rows go in.
    bool made = false;
    for (int i = 0; i < 600 && !made; ++i) {
        feed.writeBlock();
        try {
            target.queryOne("SELECT count(*) FROM \"T_Strasse\"");
            made = true;
        } catch (const std::exception&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_TRUE(made);
    for (int blocks = 0; blocks < 3; ++blocks) {
        feed.writeBlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    RunResult r = loseTheConnection(run, feed, application);
    EXPECT_NE(r.err.find("der Datensatz ist wie zuvor"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("festgeschriebenen Gruppen"), std::string::npos) << r.err;
    EXPECT_EQ(target.queryOne("SELECT count(*) FROM \"T_Strasse\""), "0");
}

}  // namespace

namespace {

// Polls until the condition holds; false after a minute.
bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 600; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Advisory locks the sessions of an application name hold (granted) or wait for.
std::string advisoryLocks(const std::string& application, bool granted) {
    return pgQueryOne(testServerUri(),
                      "SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                      "WHERE l.locktype = 'advisory' AND a.application_name = $1 AND l.granted = "
                      "$2",
                      {application, granted ? "true" : "false"});
}

// A run that writes the schema holds it: a second run on the same schema waits for it and then
// replaces its tables whole; one that may wait only a moment says who holds it.
TEST_F(Postgres, TwoRunsOnOneSchemaTakeTurns) {
    EngineTarget target(EngineKind::Postgres, dir, "fed");
    FedTransfer feed(dir);
    const std::string first = "kolvari-first-" + std::to_string(getpid());
    const std::string second = "kolvari-second-" + std::to_string(getpid());
    RunningProgram writing(
        KOLVARI_PROGRAM,
        {"--model", dir.file("M.ili"), "--schema", target.schema(), feed.path(), target.target()},
        {"PGAPPNAME=" + first});
    ASSERT_TRUE(feed.connect());
    feed.write(kFedHeader);
    feed.writeObjects(50);
    ASSERT_TRUE(eventually([&] { return advisoryLocks(first, true) == "1"; }));

    RunResult impatient = runProgram(KOLVARI_PROGRAM,
                                     {"--yes", "--schema", target.schema(), itf,
                                      target.target() + "?options=-c%20lock_timeout%3D200"},
                                     "", {"PGAPPNAME=" + second});
    EXPECT_EQ(impatient.status, 2) << impatient.err;
    EXPECT_NE(impatient.err.find("wird gerade von einem anderen Lauf beschrieben"),
              std::string::npos)
        << impatient.err;
    EXPECT_NE(impatient.err.find("Programm " + first), std::string::npos) << impatient.err;

    RunningProgram waiting(KOLVARI_PROGRAM,
                           {"--yes", "--schema", target.schema(), itf, target.target()},
                           {"PGAPPNAME=" + second});
    EXPECT_TRUE(eventually([&] { return advisoryLocks(second, false) == "1"; }));
    feed.writeObjects(50);
    feed.finish();
    RunResult a = writing.wait();
    EXPECT_EQ(a.status, 0) << a.err;
    RunResult b = waiting.wait();
    EXPECT_EQ(b.status, 0) << b.err;
    // The second run's rows alone, with every key.
    EXPECT_EQ(target.queryOne("SELECT count(*) FROM \"T_Strasse\""), "2");
    EXPECT_EQ(target.indexes("T_Strasse").size(), 2u);
    EXPECT_FALSE(target.indexes("T_Strasse_Achse").empty());
}

// A view of another program on one table stops its replacement: the replacement is one
// transaction, so every old table stays with its rows and keys.
TEST_F(Postgres, AReplaceThatFailsLeavesEveryOldTableWhole) {
    EngineTarget target(EngineKind::Postgres, dir, "sample");
    ASSERT_EQ(kolvariInto(target, itf, {"--yes"}).status, 0);
    auto snapshot = [&] {
        std::vector<std::string> state;
        for (const std::string& table : target.tables()) {
            state.push_back(table + " " +
                            target.queryOne("SELECT count(*) FROM \"" + table + "\""));
            for (const std::string& index : target.indexes(table)) state.push_back(index);
        }
        return state;
    };
    target.execute("CREATE VIEW \"Zonen\" AS SELECT * FROM \"T_Zone\"");
    const std::vector<std::string> before = snapshot();
    RunResult r = kolvariInto(target, itf, {"--yes"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("keine \xC3\x84nderung am Schema ist geblieben"), std::string::npos)
        << r.err;
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
