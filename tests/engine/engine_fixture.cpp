#include "engine_fixture.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>

namespace enginetest {

void EngineFileTest::SetUp() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kv-engine-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
}

void EngineFileTest::TearDown() {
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
        for (size_t i = 0; i < row.size(); ++i)
            if (row[i]) records->setValue(static_cast<int>(i), row[i]);
        records->update();
    }
    records->close();
}

std::vector<std::string> query(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    } else {
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const unsigned char* text = sqlite3_column_text(statement, i);
                row += (i ? "|" : "") +
                       std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            rows.push_back(row);
        }
        if (rc != SQLITE_DONE) ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

std::string queryOne(const std::string& path, const std::string& sql) {
    std::vector<std::string> rows = query(path, sql);
    EXPECT_EQ(rows.size(), 1u) << sql;
    return rows.empty() ? std::string() : rows.front();
}

void executeRaw(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

void checkIndexBatch(engine::Database& database,
                     const std::function<std::vector<std::string>(const std::string&)>& indexNames) {
    const Columns columns = {{"id", engine::ColumnType::Long}, {"Name", engine::ColumnType::Text}};
    for (const char* table : {"B_1", "B_2", "B_3", "B_4"}) addTable(database, table, columns);
    std::vector<std::vector<const char*>> rows;
    for (int i = 0; i < 3000; ++i) rows.push_back({nullptr, "n"});
    std::vector<std::string> ids(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) rows[i][0] = (ids[i] = std::to_string(i)).c_str();
    for (const char* table : {"B_1", "B_3", "B_4"}) addRows(database, table, rows);
    addRows(database, "B_2", {{"1", "a"}, {"1", "b"}});
    const std::vector<engine::IndexRequest> requests = {
        {"B_1", "idx0", {"id"}, true, true},    {"B_2", "idx0", {"id"}, true, true},
        {"B_2", "idx1", {"Name"}, false, true}, {"B_3", "idx0", {"id"}, true, true},
        {"B_3", "idx1", {"id", "Name"}, false, false},
        {"Nix", "idx0", {"id"}, true, true},    {"B_4", "idx0", {"id"}, true, true},
    };
    const engine::IndexOutcomes outcomes = database.createIndexes(requests);
    ASSERT_EQ(outcomes.size(), requests.size());
    for (size_t i : {0u, 2u, 3u, 4u}) EXPECT_FALSE(outcomes[i]) << i << ": " << outcomes[i]->description();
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

}  // namespace enginetest
