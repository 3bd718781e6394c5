// A new file's schema of many tables and indexes, made in one transaction: the schema table
// that is committed is the one plain SQLite writes, whatever happens on the way.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/sqlite_parked_schema.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

using engine::ColumnType;

// Enough objects for the rows of the schema table to be parked several times over.
constexpr int kTables = 45;

const Columns kData = {{"id", ColumnType::Long}, {"Name", ColumnType::Text}};

std::string tableName(int k) { return "T" + std::to_string(k); }

class ManyObjectsTest : public EngineFileTest {
protected:
    void TearDown() override {
        if (std::ifstream(path()).good()) {
            EXPECT_EQ(queryOne(path(), "PRAGMA integrity_check"), "ok");
        }
        EngineFileTest::TearDown();
    }
    // Tables from..to-1, each with its key made with it.
    static void addKeyedTables(engine::Database& database, int from, int to) {
        for (int k = from; k < to; ++k) {
            auto definition = database.createTableDef(tableName(k));
            for (const auto& [column, type] : kData) definition->addColumn(column, type);
            definition->createIndex("pk", {"id"}, true, true);
            definition->append();
            definition->close();
        }
    }
    std::string count(const char* type) const {
        return queryOne(
            path(), std::string("SELECT count(*) FROM sqlite_master WHERE type = '") + type + "'");
    }
};

TEST_F(ManyObjectsTest, AreCommittedInTheOrderMadeAsPlainSqliteWritesThem) {
    auto database = newFile();
    database->beginSchema();
    addKeyedTables(*database, 0, kTables);
    database->endSchema();
    // The indexes after the rows, in the load's one transaction; the rows of one table refuse
    // theirs, and the others are made all the same.
    database->beginWholeLoad();
    std::vector<engine::IndexRequest> requests;
    for (int k = 0; k < kTables; ++k) {
        addRows(*database, tableName(k), {{"1", "a"}, {"2", k == 20 ? "a" : "b"}});
        requests.push_back({tableName(k), "byName", {"Name"}, false, true});
    }
    const engine::IndexOutcomes outcomes = database->createIndexes(requests);
    database->commitWholeLoad();
    database->close();

    for (int k = 0; k < kTables; ++k) {
        EXPECT_EQ(outcomes[k].has_value(), k == 20) << k;
        if (k == 20) {
            EXPECT_EQ(outcomes[k]->number(), engine::kDuplicateKey);
        }
    }
    std::vector<std::string> expected;
    int rowid = 0;
    for (int k = 0; k < kTables; ++k) {
        expected.push_back(std::to_string(++rowid) + "|table|" + tableName(k) + "|" + tableName(k));
        expected.push_back(std::to_string(++rowid) + "|index|" + tableName(k) + ".pk|" +
                           tableName(k));
    }
    for (int k = 0; k < kTables; ++k)
        if (k != 20)
            expected.push_back(std::to_string(++rowid) + "|index|" + tableName(k) + ".byName|" +
                               tableName(k));
    EXPECT_EQ(query(path(), "SELECT rowid, type, name, tbl_name FROM sqlite_master ORDER BY rowid"),
              expected);
    EXPECT_EQ(
        query(path(), "SELECT sql FROM sqlite_master WHERE tbl_name = 'T7' ORDER BY rowid"),
        (std::vector<std::string>{"CREATE TABLE \"T7\" (\"id\" INTEGER, \"Name\" TEXT)",
                                  "CREATE UNIQUE INDEX \"T7.pk\" ON \"T7\" (\"id\" ASC)",
                                  "CREATE UNIQUE INDEX \"T7.byName\" ON \"T7\" (\"Name\" ASC)"}));
    // Every table's root page is its own and in use.
    EXPECT_EQ(queryOne(path(), "SELECT count(DISTINCT rootpage) FROM sqlite_master"),
              std::to_string(rowid));
    EXPECT_EQ(
        queryOne(path(), "SELECT count(*) FROM T44 INDEXED BY \"T44.byName\" WHERE Name = 'b'"),
        "1");
}

TEST_F(ManyObjectsTest, AreSeenWholeByReadsInsideTheBatch) {
    auto database = newFile();
    // Made by another program: the layer learns its spelling by reading the schema table.
    executeRaw(path(), "CREATE TABLE Fremd (a INTEGER)");
    database->beginSchema();
    addKeyedTables(*database, 0, kTables);
    EXPECT_TRUE(database->hasTable("FREMD"));
    EXPECT_EQ(database->columnsOf("FREMD").size(), 1u);
    EXPECT_EQ(database->columnsOf(tableName(3)).size(), 2u);
    addKeyedTables(*database, kTables, 2 * kTables);
    database->endSchema();
    EXPECT_EQ(count("table"), std::to_string(2 * kTables + 1));
    EXPECT_EQ(count("index"), std::to_string(2 * kTables));
}

TEST_F(ManyObjectsTest, AFailedOrAbortedBatchLeavesTheFileAsBeforeAndTheNextIsWhole) {
    const struct {
        const char* what;
        std::function<void(engine::Database&)> end;
    } cases[] = {
        {"aborted", [](engine::Database& database) { database.abortSchema(); }},
        {"failed",
         [](engine::Database& database) {
             auto twice = database.createTableDef("Twice");
             twice->addColumn("a", ColumnType::Long);
             twice->addColumn("A", ColumnType::Text);
             EXPECT_EQ(failureOf([&] { twice->append(); }).number(), engine::kGeneral);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto database = newFile();
        addTable(*database, "before", kData);
        database->beginSchema();
        addKeyedTables(*database, 0, kTables);
        c.end(*database);
        EXPECT_EQ(query(path(), "SELECT name FROM sqlite_master"),
                  std::vector<std::string>{"before"});
        database->beginSchema();
        addKeyedTables(*database, 0, kTables);
        database->endSchema();
        database->close();
        EXPECT_EQ(count("table"), std::to_string(kTables + 1));
        EXPECT_EQ(count("index"), std::to_string(kTables));
        EXPECT_EQ(queryOne(path(), "PRAGMA integrity_check"), "ok");
        std::remove(path().c_str());
    }
}

// Changes to objects made before in the batch (a table dropped, a column added) find them in the
// schema table.
TEST_F(ManyObjectsTest, ChangesOfEarlierObjectsInTheBatchAreCommitted) {
    auto database = newFile();
    database->beginSchema();
    addKeyedTables(*database, 0, kTables);
    database->deleteTable(tableName(1));
    database->openTableDef(tableName(2))->addColumn("more", ColumnType::Text);
    addKeyedTables(*database, kTables, 2 * kTables);
    database->deleteTable(tableName(3));
    database->endSchema();
    database->close();
    EXPECT_EQ(count("table"), std::to_string(2 * kTables - 2));
    EXPECT_EQ(count("index"), std::to_string(2 * kTables - 2));
    EXPECT_EQ(queryOne(path(), "SELECT count(*) FROM sqlite_master WHERE tbl_name IN ('T1', 'T3')"),
              "0");
    EXPECT_EQ(queryOne(path(), "SELECT sql FROM sqlite_master WHERE name = 'T2'"),
              "CREATE TABLE \"T2\" (\"id\" INTEGER, \"Name\" TEXT, \"more\" TEXT)");
}

// Past the engine layer: SQLite re-reads its schema while rows are parked, as it does after some
// failures; the rows go back before the next change, and SQLite knows every table again.
TEST(ParkedSchemaRows, SqliteReadingItsSchemaMeanwhileGetsTheWholeTable) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    auto run = [&](const std::string& sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        std::string text = message ? message : "";
        sqlite3_free(message);
        return rc == SQLITE_OK ? std::string("ok") : text;
    };
    auto count = [&] {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &statement, nullptr);
        sqlite3_step(statement);
        const int n = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        return n;
    };
    {
        engine::sqlite::ParkedSchemaRows parked;
        parked.enable(db);
        ASSERT_EQ(run("BEGIN"), "ok");
        for (int k = 0; k < kTables; ++k) {
            ASSERT_EQ(parked.beforeChange(), SQLITE_OK);
            ASSERT_EQ(run("CREATE TABLE " + tableName(k) + " (a)"), "ok");
            parked.afterChange();
        }
        ASSERT_TRUE(parked.any());
        EXPECT_LT(count(), kTables);
        ASSERT_EQ(run("PRAGMA writable_schema=RESET"), "ok");
        EXPECT_NE(run("SELECT * FROM T0"), "ok");  // SQLite's picture lacks the parked tables
        ASSERT_EQ(parked.beforeChange(), SQLITE_OK);
        EXPECT_FALSE(parked.any());
        EXPECT_EQ(run("SELECT * FROM T0"), "ok");
        ASSERT_EQ(run("CREATE TABLE Last (a)"), "ok");
        ASSERT_EQ(parked.restore(), SQLITE_OK);
        EXPECT_EQ(run("COMMIT"), "ok");
        EXPECT_EQ(count(), kTables + 1);
        EXPECT_EQ(run("PRAGMA integrity_check"), "ok");

        // A commit with rows parked is turned into a rollback.
        ASSERT_EQ(run("BEGIN"), "ok");
        for (int k = 0; k < kTables; ++k) {
            ASSERT_EQ(parked.beforeChange(), SQLITE_OK);
            ASSERT_EQ(run("CREATE TABLE U" + std::to_string(k) + " (a)"), "ok");
            parked.afterChange();
        }
        ASSERT_TRUE(parked.any());
        EXPECT_NE(run("COMMIT"), "ok");
        EXPECT_EQ(parked.restore(), SQLITE_OK);  // nothing left to put back
        EXPECT_FALSE(parked.any());
        EXPECT_EQ(count(), kTables + 1);
    }
    sqlite3_close(db);
}

}  // namespace
}  // namespace enginetest
