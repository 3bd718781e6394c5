/*
 * Gives each engine test a temporary folder of its own, fills databases through the engine layer
 * and reads or changes the files through the SQLite C API, so that a second reader judges what the
 * engine wrote. A test builds tables with addTable and addRows, or through the engine directly,
 * and compares the strings that query returns. Two longer checks, for index batches and for typed
 * numbers, take an open database and a callback that looks into it, so one set of expectations can
 * serve several engines.
 */
#include "engine_fixture.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>

namespace enginetest {

void EngineFileTest::SetUp() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the folder would be made directly under the root.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kv-engine-XXXXXX";
    // mkdtemp writes the real name over the six X in place, so the pattern must be a writable
    // string and is copied to folder_ only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
}

void EngineFileTest::TearDown() {
    // With an error code remove_all reports a failure instead of throwing, so a file that cannot
    // be removed does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::unique_ptr<engine::Database> EngineFileTest::newFile() {
    auto database = engine::newDatabase(path());
    database->create();
    return database;
}

void addTable(engine::Database& database, const std::string& name, const Columns& columns) {
    auto definition = database.createTableDef(name);
    for (const auto& [column, type] : columns) definition->addColumn(column, type);
    definition->append();
    definition->close();
}

void addRows(engine::Database& database, const std::string& table,
             const std::vector<std::vector<const char*>>& rows) {
    auto records = database.openRecordset(table);
    for (const auto& row : rows) {
        records->addNew();
        // The position in the row is the column index, so a row shorter than the table leaves its
        // last columns unset.
        for (size_t i = 0; i < row.size(); ++i)
            if (row[i]) records->setValue(static_cast<int>(i), row[i]);
        records->update();
    }
    records->close();
}

std::vector<std::string> query(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    // Without the create flag a missing file is an error here, not a new empty database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
        // SQLite usually hands out a handle even when opening fails, and it has to be closed as
        // well.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    } else {
        int rc;
        // The last code is kept after the loop: SQLITE_DONE is the normal end, anything else an
        // error midway, reported while the rows read so far are still returned.
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // SQLite converts numbers to text here and gives a null pointer for NULL: the
                // cells 1, NULL and 'a' become "1|NULL|a". An empty text stays empty between the
                // bars.
                const unsigned char* text = sqlite3_column_text(statement, i);
                row += (i ? "|" : "") +
                       std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            rows.push_back(row);
        }
        if (rc != SQLITE_DONE) ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    }
    // Finalizing a null statement does nothing, so this also serves the path where prepare failed.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

std::string queryOne(const std::string& path, const std::string& sql) {
    std::vector<std::string> rows = query(path, sql);
    // An ASSERT would need a void function, so a wrong row count is recorded and the first row, or
    // an empty string, is returned.
    EXPECT_EQ(rows.size(), 1u) << sql;
    return rows.empty() ? std::string() : rows.front();
}

void executeRaw(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    // sqlite3_exec runs the statements in turn and stops at the first error. The message stays
    // null on success, which sqlite3_free accepts.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

void checkIndexBatch(
    engine::Database& database,
    const std::function<std::vector<std::string>(const std::string&)>& indexNames) {
    const Columns columns = {{"id", engine::ColumnType::Long}, {"Name", engine::ColumnType::Text}};
    for (const char* table : {"B_1", "B_2", "B_3", "B_4"}) addTable(database, table, columns);
    std::vector<std::vector<const char*>> rows;
    for (int i = 0; i < 3000; ++i) rows.push_back({nullptr, "n"});
    std::vector<std::string> ids(rows.size());
    // The rows hold bare pointers into ids, which therefore gets its full size beforehand and must
    // outlive the addRows calls; growing it would move the strings.
    for (size_t i = 0; i < rows.size(); ++i) rows[i][0] = (ids[i] = std::to_string(i)).c_str();
    for (const char* table : {"B_1", "B_3", "B_4"}) addRows(database, table, rows);
    // The repeated id refuses the unique idx0, while idx1 on Name can still be made.
    addRows(database, "B_2", {{"1", "a"}, {"1", "b"}});
    // The duplicate at position 1 must not stop the batch, but the missing table at position 5
    // must, so the request for B_4 at position 6 is not carried out.
    const std::vector<engine::IndexRequest> requests = {
        {"B_1", "idx0", {"id"}, true, true},           {"B_2", "idx0", {"id"}, true, true},
        {"B_2", "idx1", {"Name"}, false, true},        {"B_3", "idx0", {"id"}, true, true},
        {"B_3", "idx1", {"id", "Name"}, false, false}, {"Nix", "idx0", {"id"}, true, true},
        {"B_4", "idx0", {"id"}, true, true},
    };
    const engine::IndexOutcomes outcomes = database.createIndexes(requests);
    ASSERT_EQ(outcomes.size(), requests.size());
    for (size_t i : {0u, 2u, 3u, 4u})
        EXPECT_FALSE(outcomes[i]) << i << ": " << outcomes[i]->description();
    ASSERT_TRUE(outcomes[1]);
    EXPECT_EQ(outcomes[1]->number(), engine::kDuplicateKey);
    EXPECT_EQ(outcomes[1]->description(),
              "Index <idx0> nicht erstellt: die Spalten (id) haben doppelte Werte");
    ASSERT_TRUE(outcomes[5]);
    EXPECT_EQ(outcomes[5]->number(), engine::kNotFound);
    EXPECT_EQ(indexNames("B_1").size(), 1u);
    EXPECT_EQ(indexNames("B_2").size(), 1u);  // idx1 only
    EXPECT_EQ(indexNames("B_3").size(), 2u);
    EXPECT_TRUE(indexNames("B_4").empty());  // after the missing table
}

void checkTypedNumbers(engine::Database& database,
                       const std::function<bool(const std::string&, int)>& same) {
    // Column k comes first because the loop below writes the row number to index 0.
    addTable(database, "N",
             {{"k", engine::ColumnType::Long},
              {"i", engine::ColumnType::Integer},
              {"l", engine::ColumnType::Long},
              {"d", engine::ColumnType::Double},
              {"t", engine::ColumnType::Date},
              {"x", engine::ColumnType::Text}});
    const double inf = std::numeric_limits<double>::infinity();
    // The flag whole decides whether w or r counts. The values sit at limits: 40000 is beyond
    // signed 16 bits, 2147483648 is one above the largest signed 32-bit number, and
    // 9007199254740993 is 2^53 + 1, which no double holds.
    const struct {
        const char* column;
        bool whole;
        std::int64_t w;
        double r;
    } cases[] = {
        {"i", true, 7, 0},
        {"i", true, 40000, 0},
        {"l", true, 2147483647, 0},
        {"l", true, 2147483648, 0},
        {"l", true, -2147483649, 0},
        {"d", true, 9007199254740993, 0},
        {"d", true, -5, 0},
        {"x", true, 42, 0},
        {"t", true, 20000101, 0},
        {"d", false, 0, 600000.1234567},
        {"d", false, 0, 1e300},
        {"d", false, 0, inf},
        {"d", false, 0, std::nan("")},
        {"l", false, 0, 1.5},
        {"l", false, 0, 3.0},
        {"x", false, 0, 0.1},
        {"i", false, 0, 1e10},
    };
    auto records = database.openRecordset("N");
    int k = 0;
    std::vector<std::pair<std::string, int>> pairs;
    for (const auto& c : cases) {
        const int column = records->columnIndex(c.column);
        std::string answers[2];
        // Way 0 hands the number over typed, way 1 as text, each in a row of its own. The first
        // case fills rows 1 and 2, the second rows 3 and 4.
        for (int way = 0; way < 2; ++way) {
            records->addNew();
            records->setWhole(0, ++k);
            // A refusal is caught for each value and the row is written regardless, so the
            // numbering stays in pairs.
            try {
                if (way == 0 && c.whole) records->setWhole(column, c.w);
                if (way == 0 && !c.whole) records->setReal(column, c.r);
                if (way == 1) {
                    // to_chars writes no terminator, so the length comes from the end pointer.
                    char text[400];
                    auto end = c.whole ? std::to_chars(text, text + sizeof text, c.w).ptr
                                       : std::to_chars(text, text + sizeof text, c.r).ptr;
                    records->setValue(column,
                                      std::string_view(text, static_cast<size_t>(end - text)));
                }
                answers[way] = "stored";
            } catch (const engine::EngineError& e) {
                // Number and description both go into the answer, so the two ways must refuse with
                // the same error and the same words.
                answers[way] = std::to_string(e.number()) + " " + e.description();
            }
            records->update();
        }
        EXPECT_EQ(answers[0], answers[1]) << c.column << " " << (c.whole ? c.w : c.r);
        // k already counts the second row, so k - 1 names the first of the pair.
        pairs.emplace_back(c.column, k - 1);
    }
    records->close();
    for (const auto& [column, row] : pairs)
        EXPECT_TRUE(same(column, row)) << column << " row " << row;
}

}  // namespace enginetest
