// A table definition of the PostgreSQL backend: a new table (columns gathered, created by
// append) or an existing one (indexes and further columns added at once).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/pg_connection.h"

namespace engine::pg {

class PgTableDef : public TableDef {
public:
    PgTableDef(std::shared_ptr<Connection> connection, std::string table, bool existing);

    void addColumn(const std::string& name, ColumnType type) override;
    void append() override;
    void createIndex(const std::string& name, const std::vector<std::string>& columns, bool primary,
                     bool unique) override;
    void close() override {}

private:
    struct PendingIndex {
        std::string name;
        std::vector<std::string> columns;
        bool primary;
        bool unique;
    };
    void makeIndex(const PendingIndex& index);

    std::shared_ptr<Connection> connection_;
    std::string table_;
    bool inDatabase_;
    std::vector<std::pair<std::string, ColumnType>> columns_;
    std::vector<PendingIndex> pendingIndexes_;
};

// The statement that makes the index `name` of the table, after the checks createIndex makes
// (columns given, known and of fitting names); its failures are raised through the connection.
std::string indexStatement(Connection& connection, const std::string& table,
                           const std::string& name, const std::vector<std::string>& columns,
                           bool primary, bool unique);

}  // namespace engine::pg
