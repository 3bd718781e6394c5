// A table definition of the SQLite backend.
#pragma once

#include <memory>
#include <string>

#include "engine/gathered_tabledef.h"
#include "engine/sqlite_connection.h"

namespace engine::sqlite {

class SqliteTableDef : public GatheredTableDef<Connection> {
public:
    // existing: the table is in the database already (name spelt as in the schema).
    SqliteTableDef(std::shared_ptr<Connection> connection, std::string table, bool existing);

protected:
    std::string sqlTable() const override;
    std::string indexStatement(const PendingIndex& index) override;
};

}  // namespace engine::sqlite
