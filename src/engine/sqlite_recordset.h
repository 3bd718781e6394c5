// A record set that appends rows to one table through one prepared INSERT, reused for every row
// and bound by column number; the rows go into the connection's grouped transaction.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/cell_recordset.h"
#include "engine/engine.h"
#include "engine/sqlite_connection.h"
#include "engine/sqlite_schema.h"
#include "engine/value_conversion.h"

namespace engine::sqlite {

class SqliteRecordset : public CellRecordset<Connection, ColumnInfo> {
public:
    // table is the name as the schema spells it.
    SqliteRecordset(std::shared_ptr<Connection> connection, std::string table);
    ~SqliteRecordset() override;

    void update() override;
    void close() override;

private:
    const char* declaredType(const ColumnInfo& column) const override;

    Statement insert_;
};

}  // namespace engine::sqlite
