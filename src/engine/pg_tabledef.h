// A table definition of the PostgreSQL backend.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/gathered_tabledef.h"
#include "engine/pg_connection.h"

namespace engine::pg {

class PgTableDef : public GatheredTableDef<Connection> {
public:
    PgTableDef(std::shared_ptr<Connection> connection, std::string table, bool existing);

protected:
    std::string sqlTable() const override;
    std::string indexStatement(const PendingIndex& index) override;
};

// The statement that makes the index `name` of the table, after the checks createIndex makes
// (columns given, known and of fitting names); its failures are raised through the connection.
std::string indexStatement(Connection& connection, const std::string& table,
                           const std::string& name, const std::vector<std::string>& columns,
                           bool primary, bool unique);

}  // namespace engine::pg
