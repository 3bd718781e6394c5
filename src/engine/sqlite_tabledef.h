// A table definition of the SQLite backend: a new table (columns gathered, created by append)
// or an existing one (indexes and further columns added at once).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/sqlite_connection.h"

namespace engine::sqlite {

class SqliteTableDef : public TableDef {
public:
    // existing: the table is in the database already (name spelt as in the schema).
    SqliteTableDef(std::shared_ptr<Connection> connection, std::string table, bool existing);

    void addColumn(const std::string& name, ColumnType type) override;
    void append() override;
    void createIndex(const std::string& name, const std::vector<std::string>& columns, bool primary,
                     bool unique) override;
    void close() override {}

private:
    struct PendingIndex {
        std::string name;
        std::vector<std::string> columns;
        bool unique;
    };
    void makeIndex(const PendingIndex& index);

    std::shared_ptr<Connection> connection_;
    std::string table_;
    bool inDatabase_;
    std::vector<std::pair<std::string, ColumnType>> columns_;
    // Indexes asked for before append are made right after the table.
    std::vector<PendingIndex> pendingIndexes_;
};

}  // namespace engine::sqlite
