// The PostgreSQL backend on the test server: the same operations, failure numbers, value
// checks and descriptions as the SQLite backend, names that the server keeps whole, and rows
// of several record sets at once that all arrive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "PgQuery.h"
#include "engine/pg_messages.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

using engine::ColumnType;

class PgTest : public EngineFileTest {
protected:
    void SetUp() override {
        if (testServerUri().empty())
            GTEST_SKIP() << "no PostgreSQL test server (KOLVARI_TEST_PG_URI is not set)";
        EngineFileTest::SetUp();
        schema_ = std::make_unique<PgTestSchema>(testServerUri());
    }
    std::unique_ptr<engine::Database> newServerDatabase() {
        auto database = engine::newDatabase(testServerUri(), {schema_->name()});
        database->create();
        return database;
    }
    std::vector<std::string> rows(const std::string& sql) {
        return pgQuery(testServerUri() + "?options=-csearch_path%3D" + schema_->name(), sql);
    }
    std::unique_ptr<PgTestSchema> schema_;
};

const Columns kAllTypes = {{"i", ColumnType::Integer},
                           {"l", ColumnType::Long},
                           {"d", ColumnType::Double},
                           {"t", ColumnType::Date},
                           {"s", ColumnType::Text}};

TEST_F(PgTest, ColumnsAreDeclaredWithTheServersTypes) {
    auto database = newServerDatabase();
    addTable(*database, "P_T", kAllTypes);
    EXPECT_EQ(rows("SELECT attname, format_type(atttypid, atttypmod), attnotnull FROM pg_attribute "
                   "WHERE attrelid = '\"P_T\"'::regclass AND attnum > 0 ORDER BY attnum"),
              (std::vector<std::string>{"i|smallint|f", "l|integer|f", "d|double precision|f",
                                        "t|date|f", "s|text|f"}));
}

// Every value goes to both engines; the answers must be the same, refusals word for word.
TEST_F(PgTest, ValuesAreCheckedAndStoredAsOnSqlite) {
    const struct {
        int column;
        std::string text;
        const char* stored;  // as the server shows it; nullptr: refused
    } cases[] = {
        {0, "32767", "32767"},
        {0, "32768", nullptr},
        {0, "-32768", "-32768"},
        {0, "1.5", nullptr},
        {1, "2147483647", "2147483647"},
        {1, "2147483648", nullptr},
        {1, "abc", nullptr},
        {1, "+7", "7"},
        {2, "600000.123457", "600000.123457"},
        {2, "2.5", "2.5"},
        {2, "-1e300", "-1e+300"},
        {2, "inf", nullptr},
        {2, "1e999", nullptr},
        {2, "", nullptr},
        {3, "2000-02-29", "2000-02-29"},
        {3, "2001-02-29", nullptr},
        {3, "0001-01-01", "0001-01-01"},
        {3, "9999-12-31", "9999-12-31"},
        {3, "20000101", nullptr},
        {4, "Gr\xFCn 'quoted' \"x\"\t\\", "Gr\xC3\xBCn 'quoted' \"x\"\t\\"},
        {4,
         std::string("Art\0"
                     "6",
                     5),
         nullptr},
    };
    Columns columns = kAllTypes;
    columns.emplace_back("k", ColumnType::Long);
    auto server = newServerDatabase();
    auto file = newFile();
    addTable(*server, "V", columns);
    addTable(*file, "V", columns);
    auto serverRows = server->openRecordset("V");
    auto fileRows = file->openRecordset("V");
    int key = 0;
    for (const auto& c : cases) {
        serverRows->addNew();
        fileRows->addNew();
        std::string serverAnswer = "ok", fileAnswer = "ok";
        try {
            serverRows->setValue(c.column, c.text);
        } catch (const engine::EngineError& e) {
            serverAnswer = std::to_string(e.number()) + " " + e.description();
        }
        try {
            fileRows->setValue(c.column, c.text);
        } catch (const engine::EngineError& e) {
            fileAnswer = std::to_string(e.number()) + " " + e.description();
        }
        EXPECT_EQ(serverAnswer, fileAnswer) << c.text;
        EXPECT_EQ(serverAnswer == "ok", c.stored != nullptr) << c.text << ": " << serverAnswer;
        serverRows->setValue(5, std::to_string(++key));
        serverRows->update();
        fileRows->update();
    }
    serverRows->close();
    key = 0;
    const std::string names[] = {"i", "l", "d", "t", "s"};
    for (const auto& c : cases) {
        ++key;
        if (!c.stored) continue;
        EXPECT_EQ(rows("SELECT \"" + names[c.column] +
                       "\"::text FROM \"V\" WHERE k = " + std::to_string(key)),
                  std::vector<std::string>{c.stored})
            << c.text;
    }
    EXPECT_EQ(rows("SELECT count(*) FROM \"V\""), std::vector<std::string>{std::to_string(key)});
}

TEST_F(PgTest, TypedNumbersAreCheckedAndStoredLikeTheirText) {
    auto database = newServerDatabase();
    checkTypedNumbers(*database, [&](const std::string& column, int k) {
        return rows("SELECT count(*) FROM (SELECT DISTINCT \"" + column +
                    "\" FROM \"N\" WHERE k IN (" + std::to_string(k) + ", " +
                    std::to_string(k + 1) + ")) d") == std::vector<std::string>{"1"};
    });
}

TEST_F(PgTest, FailureNumbersAreTheLayers) {
    auto database = newServerDatabase();
    addTable(*database, "P_T", {{"id", ColumnType::Long}, {"Name", ColumnType::Text}});
    addRows(*database, "P_T", {{"1", "a"}, {"1", "b"}});
    EXPECT_EQ(failureOf([&] { database->openTableDef("p_t"); }).number(), engine::kNotFound);
    EXPECT_EQ(failureOf([&] { database->deleteTable("Nix"); }).number(), engine::kNotFound);
    EXPECT_EQ(failureOf([&] { database->openRecordset("Nix"); }).number(), engine::kNotFound);
    auto records = database->openRecordset("P_T");
    EXPECT_EQ(failureOf([&] { records->columnIndex("Nix"); }).number(), engine::kNoColumn);
    records->close();
    auto definition = database->openTableDef("P_T");
    engine::EngineError duplicate =
        failureOf([&] { definition->createIndex("idx0", {"id"}, true, true); });
    EXPECT_EQ(duplicate.number(), engine::kDuplicateKey);
    EXPECT_EQ(duplicate.description(),
              "Index <idx0> nicht erstellt: die Spalten (id) haben doppelte Werte");
    EXPECT_EQ(failureOf([&] { definition->createIndex("idx1", {"Nix"}, false, true); }).number(),
              engine::kNoColumn);
    definition->createIndex("idx1", {"Name"}, false, true);
    // The rows stay after the refused key.
    EXPECT_EQ(rows("SELECT count(*) FROM \"P_T\""), std::vector<std::string>{"2"});
    auto twice = database->createTableDef("P_T");
    twice->addColumn("id", ColumnType::Long);
    EXPECT_EQ(failureOf([&] { twice->append(); }).number(), engine::kGeneral);
    auto same = database->createTableDef("P_U");
    same->addColumn("a", ColumnType::Long);
    same->addColumn("a", ColumnType::Long);
    EXPECT_EQ(failureOf([&] { same->append(); }).number(), engine::kGeneral);
}

TEST_F(PgTest, ASchemaWithTablesIsAnExistingTarget) {
    const std::string uri = testServerUri();
    auto database = engine::newDatabase(uri, {schema_->name()});
    EXPECT_FALSE(database->exists());
    EXPECT_EQ(database->displayName(), uri + " (Schema " + schema_->name() + ")");
    EXPECT_EQ(database->maxNameBytes(), 63);
    EXPECT_EQ(failureOf([&] { database->open(); }).number(), engine::kCannotOpen);
    database->create();  // creates the schema
    EXPECT_FALSE(database->exists());
    addTable(*database, "P_T", kAllTypes);
    database->close();
    EXPECT_TRUE(database->exists());
    EXPECT_EQ(failureOf([&] { database->create(); }).number(), engine::kCannotOpen);
    database->open();
    EXPECT_TRUE(database->isOpen());
    database->deleteTable("P_T");
    EXPECT_EQ(failureOf([&] { database->openTableDef("P_T"); }).number(), engine::kNotFound);
}

TEST_F(PgTest, NamesKeepTheirCaseAndQuotesAndAreNeverCut) {
    auto database = newServerDatabase();
    const std::string odd = "Ta\"b'le; DROP TABLE x --";
    addTable(*database, odd, {{"Co\"l", ColumnType::Text}});
    addTable(*database, "ta\"b'le; drop table x --", {{"c", ColumnType::Text}});
    addRows(*database, odd, {{"v"}});
    EXPECT_EQ(rows("SELECT \"Co\"\"l\" FROM \"Ta\"\"b'le; DROP TABLE x --\""),
              std::vector<std::string>{"v"});
    database->openTableDef(odd)->createIndex("idx0", {"Co\"l"}, true, true);

    const std::string fits(63, 'n');
    addTable(*database, fits, {{fits, ColumnType::Long}});
    const std::string umlauts(32, '\xFC');  // 64 bytes in UTF-8
    for (auto call : {std::function<void()>([&] {
                          addTable(*database, umlauts, {{"a", ColumnType::Long}});
                      }),
                      std::function<void()>([&] {
                          addTable(*database, "P_V", {{umlauts, ColumnType::Long}});
                      }),
                      std::function<void()>([&] {
                          addTable(*database, fits + "x", {{"a", ColumnType::Long}});
                      })}) {
        engine::EngineError error = failureOf(call);
        EXPECT_EQ(error.number(), engine::kGeneral);
        EXPECT_NE(error.description().find("Bytes"), std::string::npos) << error.description();
    }
    EXPECT_EQ(rows("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()"),
              std::vector<std::string>{"3"});
}

// The indexes of different tables are built on several connections at once; the outcomes are
// those of one after the other.
TEST_F(PgTest, SeveralIndexesAtOnceAreMadeInOrderUpToAFailure) {
    auto database = newServerDatabase();
    checkIndexBatch(*database, [&](const std::string& table) {
        return rows(
            "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() AND "
            "tablename = '" +
            table + "' ORDER BY 1");
    });
}

// A data table and two geometry tables filled at once, past the size at which rows are handed
// over, and past a commit; all rows arrive, each where it belongs.
TEST_F(PgTest, RowsOfSeveralRecordSetsAtOnceAllArrive) {
    auto database = newServerDatabase();
    const Columns columns = {
        {"n", ColumnType::Long}, {"x", ColumnType::Double}, {"s", ColumnType::Text}};
    for (const char* t : {"A", "B", "C"}) addTable(*database, t, columns);
    std::vector<std::unique_ptr<engine::Recordset>> sets;
    for (const char* t : {"A", "B", "C"}) sets.push_back(database->openRecordset(t));
    constexpr int kRows = 120000;
    const std::string text(30, 's');
    for (int n = 1; n <= kRows; ++n) {
        for (size_t k = 0; k < sets.size(); ++k) {
            if (k == 2 && n % 3 != 0) continue;
            sets[k]->addNew();
            sets[k]->setValue(0, std::to_string(n));
            sets[k]->setValue(1, std::to_string(n) + ".25");
            sets[k]->setValue(2, text);
            sets[k]->update();
        }
    }
    for (auto& s : sets) s->close();
    // A table filled alone: its pieces go into one COPY that stays open.
    auto alone = database->openRecordset("C");
    for (int n = kRows + 1; n <= 2 * kRows; ++n) {
        alone->addNew();
        alone->setValue(0, std::to_string(n));
        alone->setValue(2, text);
        alone->update();
    }
    alone->close();
    database->close();
    const std::string full = std::to_string(kRows) + "|" +
                             std::to_string(static_cast<long long>(kRows) * (kRows + 1) / 2);
    EXPECT_EQ(rows("SELECT count(*), sum(n) FROM \"A\" WHERE x = n + 0.25 AND s = '" + text + "'"),
              std::vector<std::string>{full});
    EXPECT_EQ(rows("SELECT count(*), sum(n) FROM \"B\""), std::vector<std::string>{full});
    EXPECT_EQ(rows("SELECT count(*), min(n), max(n) FROM \"C\""),
              std::vector<std::string>{std::to_string(kRows / 3 + kRows) + "|3|" +
                                       std::to_string(2 * kRows)});
}

// A group the server refuses (here a check another program put on a table) is lost whole: the
// rows of it that other record sets still gathered do not come later with the next group.
TEST_F(PgTest, ARefusedGroupLeavesNoRowsOfItBehind) {
    auto database = newServerDatabase();
    const Columns columns = {{"s", ColumnType::Text}};
    for (const char* t : {"A", "B", "C"}) addTable(*database, t, columns);
    rows("ALTER TABLE \"A\" ADD CHECK (s <> 'bad')");
    auto a = database->openRecordset("A");
    auto b = database->openRecordset("B");
    auto c = database->openRecordset("C");
    auto put = [](engine::Recordset& set, const char* value) {
        set.addNew();
        set.setValue(0, value);
        set.update();
    };
    put(*c, "early");
    put(*b, "b");
    put(*a, "bad");
    engine::EngineError error = failureOf([&] { addTable(*database, "D", columns); });
    EXPECT_EQ(error.number(), engine::kGeneral);
    EXPECT_NE(error.description().find("verloren"), std::string::npos) << error.description();
    put(*c, "after");
    c->close();
    database->close();
    EXPECT_EQ(rows("SELECT s FROM \"C\""), std::vector<std::string>{"after"});
    EXPECT_EQ(rows("SELECT (SELECT count(*) FROM \"A\") + (SELECT count(*) FROM \"B\")"),
              std::vector<std::string>{"0"});
}

// The backend keeps what the catalog said of its tables; every change of the schema, its own or
// a batch rolled back, must show in what it writes and finds afterwards.
TEST_F(PgTest, WhatIsKnownOfTheTablesFollowsEveryChange) {
    auto database = newServerDatabase();
    addTable(*database, "T", {{"id", ColumnType::Long}, {"s", ColumnType::Text}});
    addRows(*database, "T", {{"1", "eins"}});
    database->deleteTable("T");
    EXPECT_FALSE(database->hasTable("T"));
    // The new table of the same name has other columns: a date where the text was.
    addTable(*database, "T", {{"d", ColumnType::Date}, {"id", ColumnType::Long}});
    addRows(*database, "T", {{"2024-02-29", "7"}});
    EXPECT_EQ(rows("SELECT d || '/' || id FROM \"T\""), std::vector<std::string>{"2024-02-29/7"});
    // A column added to a table written before takes values at once.
    database->openTableDef("T")->addColumn("z", ColumnType::Double);
    addRows(*database, "T", {{"2024-03-01", "9", "0.5"}});
    EXPECT_EQ(rows("SELECT z FROM \"T\" WHERE id = 9"), std::vector<std::string>{"0.5"});
    // A table of an undone batch is gone again, also where it had been looked at.
    EXPECT_FALSE(database->hasTable("U"));
    database->beginSchema();
    addTable(*database, "U", {{"n", ColumnType::Integer}});
    EXPECT_TRUE(database->hasTable("U"));
    database->openRecordset("U")->close();
    database->abortSchema();
    EXPECT_FALSE(database->hasTable("U"));
    EXPECT_EQ(failureOf([&] { database->openRecordset("U"); }).number(), engine::kNotFound);
    // A table dropped in a batch is there again once the batch is undone.
    database->beginSchema();
    database->deleteTable("T");
    EXPECT_FALSE(database->hasTable("T"));
    database->abortSchema();
    addRows(*database, "T", {{"2000-01-01", "8", nullptr}});
    EXPECT_EQ(rows("SELECT count(*) FROM \"T\""), std::vector<std::string>{"3"});
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

// The sentence of a failure without its quoted detail, the server's own words.
std::string withoutDetail(std::string text) {
    const std::string open = " (PostgreSQL meldet: \x84";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open)) {
        const size_t close = text.find("\x93)", at);
        text.erase(at, close == std::string::npos ? std::string::npos : close + 2 - at);
    }
    return text;
}

TEST(PgFailureText, ASentenceOfOurOwnWithTheServersWordsQuoted) {
    const struct {
        const char* state;
        const char* words;
        const char* text;
    } cases[] = {
        {"42P07", "relation \"T\" already exists",
         "eine Tabelle dieses Namens gibt es schon (PostgreSQL meldet: \x84relation \"T\" already "
         "exists\x93)"},
        // A state not told apart is told by its class.
        {"42P99", "x", "der Server lehnt die Anweisung ab (PostgreSQL meldet: \x84x\x93)"},
        {"ZZ000", "x", "der Server meldet einen Fehler (PostgreSQL meldet: \x84x\x93)"},
        // libpq's own failures have no state.
        {"", "no connection to the server",
         "die Verbindung zum Server meldet einen Fehler (PostgreSQL meldet: \x84no connection to "
         "the server\x93)"},
        {"42501", "", "der Benutzer hat daf\xFCr nicht die n\xF6tigen Rechte"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::pg::failureText(c.state, c.words), c.text);
}

// A case that cannot run on this test server.
constexpr const char* kSkipped =
    "(ohne Superuser des Testservers nicht gepr\xFC"
    "ft)";

// Every way the server or libpq can fail a conversion, walked on the test server: each is told
// by a German sentence, the English words only in the quoted detail.
TEST_F(PgTest, ServerFailuresAreToldInGermanWithTheServersWordsAsADetail) {
    const std::string uri = testServerUri();
    const size_t at = uri.find('@'), colon = uri.find(':', at), slash = uri.find('/', at);
    const std::string application = "kv-failures-" + std::to_string(getpid());
    auto database = newServerDatabase();
    addTable(*database, "P_T", {{"s", ColumnType::Text}});
    rows("ALTER TABLE \"P_T\" ADD CHECK (s <> 'bad')");
    auto connect = [&](const std::string& target) {
        engine::newDatabase(target, {schema_->name()})->open();
    };
    // A session of its own, in a schema of its own (a schema has one writer at a time).
    PgTestSchema endedSchema(uri);
    std::unique_ptr<engine::Database> ended;
    const struct {
        const char* what;
        std::function<void()> action;
        const char* sentence;
    } cases[] = {
        {"a table made twice",
         [&] {
             addTable(*database, "P_T", {{"s", ColumnType::Text}});
         },
         ": eine Tabelle dieses Namens gibt es schon (PostgreSQL meldet: \x84"},
        {"a row the table refuses",
         [&] {
             addRows(*database, "P_T", {{"bad"}});
             addTable(*database, "P_U", {{"s", ColumnType::Text}});
         },
         ": eine Zeile verletzt eine Pr\xFC"
         "fbedingung der Tabelle (PostgreSQL meldet: \x84"},
        {"a port without a server",
         [&] { connect(uri.substr(0, colon) + ":1" + uri.substr(slash)); },
         "kann nicht verbunden werden: der Server nimmt keine Verbindungen an (l\xE4uft er, "
         "stimmt der Port?) (PostgreSQL meldet: \x84"},
        {"a database the server does not have",
         [&] { connect(uri.substr(0, slash) + "/kv_keine_datenbank"); },
         "kann nicht verbunden werden: die Datenbank gibt es auf dem Server nicht (PostgreSQL "
         "meldet: \x84"},
        {"a wrong password", [&] { connect(uri.substr(0, at) + ":falsch" + uri.substr(at)); },
         "kann nicht verbunden werden: die Anmeldung wurde abgelehnt (Benutzer oder Passwort) "
         "(PostgreSQL meldet: \x84"},
        {"a role past its limit of connections",
         [&] {
             // A role of its own that may hold no connection, made by the server's superuser.
             const char* admin = std::getenv("KOLVARI_TEST_PG_ADMIN_URI");
             const char* password = std::getenv("PGPASSWORD");
             if (!admin || !*admin || !password) throw engine::EngineError(0, kSkipped);
             const std::string role = "kv_limit_" + std::to_string(getpid());
             pgQuery(admin, pgQueryOne(admin,
                                       "SELECT format('CREATE ROLE %I LOGIN CONNECTION LIMIT 0 "
                                       "PASSWORD %L', $1::text, $2::text)",
                                       {role, password}));
             struct Drop {
                 std::string admin, role;
                 ~Drop() { pgQuery(admin, "DROP ROLE IF EXISTS \"" + role + "\""); }
             } drop{admin, role};
             connect(uri.substr(0, uri.find("://") + 3) + role + uri.substr(at));
         },
         "kann nicht verbunden werden: der Server nimmt keine weiteren Verbindungen an (zu viele "
         "Verbindungen) (PostgreSQL meldet: \x84"},
        {"a session the server ends",
         [&] {
             ended = engine::newDatabase(uri + "?application_name=" + application,
                                         {endedSchema.name()});
             ended->create();
             addTable(*ended, "P_V", {{"s", ColumnType::Text}});
             pgQuery(uri,
                     "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                     "application_name = $1",
                     {application});
             addTable(*ended, "P_W", {{"s", ColumnType::Text}});
         },
         ": die Verbindung ist abgebrochen ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = failureOf(c.action).description();
        if (text == kSkipped) continue;
        EXPECT_NE(text.find(c.sentence), std::string::npos) << text;
        const std::string own = withoutDetail(text);
        for (const char* english : {"does not exist", "failed", "violates", "relation",
                                    "connection", "server", "terminat", "denied", "password"})
            EXPECT_EQ(own.find(english), std::string::npos) << english << " in " << own;
    }
}

}  // namespace

// The rows of many values go in one statement; no value changes what it deletes, whatever
// marks of the server's list syntax it holds.
TEST_F(PgTest, RowsOfManyValuesAreDeletedInOneGo) {
    auto database = newServerDatabase();
    addTable(*database, "T", {{"s", ColumnType::Text}});
    const std::vector<const char*> gone = {"a\"b", "c\\d", "e,f", "{g}", " h ", "NULL", "\xE4", ""};
    std::vector<std::vector<const char*>> all;
    for (const char* value : gone) all.push_back({value});
    for (const char* kept : {"keep", "a", "b", "NULL "}) all.push_back({kept});
    addRows(*database, "T", all);
    database->deleteRows("T", "s", std::vector<std::string>(gone.begin(), gone.end()));
    database->deleteRows("T", "s", std::vector<std::string>{});
    database->close();
    EXPECT_EQ(rows("SELECT s FROM \"T\" ORDER BY s"),
              (std::vector<std::string>{"NULL ", "a", "b", "keep"}));
}

}  // namespace enginetest
