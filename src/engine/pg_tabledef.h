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
    // A PostGIS geometry column typed by kind, Z and reference system, so that geometry_columns
    // lists the table as a layer.
    void addGeometryColumn(const GeometryColumn& column) override;

protected:
    std::string sqlTable() const override;
    std::string indexStatement(const PendingIndex& index) override;
};

// The statement that makes the index `name` of the table, after the checks createIndex makes
// (columns given, known and of fitting names); its failures are raised through the connection.
// A spatial index is a GiST index on the one geometry column given.
std::string indexStatement(Connection& connection, const std::string& table,
                           const std::string& name, const std::vector<std::string>& columns,
                           bool primary, bool unique, bool spatial = false);

}  // namespace engine::pg
