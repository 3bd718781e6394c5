// A temporary folder with an engine session for tests on real SQLite files, and a look into
// those files with plain SQLite, past the engine layer.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"

namespace enginetest {

using Columns = std::vector<std::pair<std::string, engine::ColumnType>>;

class EngineFileTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string file(const std::string& name) const { return folder_ + "/" + name; }
    // A new database file "test.sqlite", open.
    std::unique_ptr<engine::Database> newFile();
    std::string path() const { return file("test.sqlite"); }

    engine::EngineSession session_;
    std::string folder_;
};

void addTable(engine::Database& database, const std::string& name, const Columns& columns);
// Appends one row per entry, each a text per column in column order; nullptr leaves it empty.
void addRows(engine::Database& database, const std::string& table,
             const std::vector<std::vector<const char*>>& rows);

// The rows of a query run by plain SQLite on the file, read-only: the values of a row joined by
// "|", an empty cell as "NULL", texts as their UTF-8 bytes.
std::vector<std::string> query(const std::string& path, const std::string& sql);
std::string queryOne(const std::string& path, const std::string& sql);
// Runs statements with plain SQLite, as another program would.
void executeRaw(const std::string& path, const std::string& sql);

// Several indexes made at once through Database::createIndexes on an open database of any
// engine: made, refused for duplicates, and cut off by a missing table, in the order given.
// indexNames(table) lists the engine's own names of the indexes of a table, sorted.
void checkIndexBatch(engine::Database& database,
                     const std::function<std::vector<std::string>(const std::string&)>& indexNames);

// Numbers handed over typed (setWhole, setReal) on an open database of any engine: each is
// refused or stored exactly as the text of the number would be. same(column, k) tells whether
// rows k and k + 1 of table "N" hold the same value in that column (both empty counts).
void checkTypedNumbers(engine::Database& database,
                       const std::function<bool(const std::string&, int)>& same);

// Runs the call and returns the engine failure it must throw.
template <typename Call>
engine::EngineError failureOf(Call&& call) {
    try {
        call();
    } catch (const engine::EngineError& error) {
        return error;
    }
    ADD_FAILURE() << "no engine failure";
    return engine::EngineError(0, "");
}

}  // namespace enginetest
