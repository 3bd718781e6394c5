// A table definition of the SQLite backend.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/gathered_tabledef.h"
#include "engine/sqlite_connection.h"

namespace engine::sqlite {

class SqliteTableDef : public GatheredTableDef<Connection> {
public:
    // existing: the table is in the database already (name spelt as in the schema). In a
    // GeoPackage (geoPackage) a new table may get a geometry column and becomes a layer.
    SqliteTableDef(std::shared_ptr<Connection> connection, std::string table, bool existing,
                   bool geoPackage = false);

    void addColumn(const std::string& name, ColumnType type) override;
    void addGeometryColumn(const GeometryColumn& column) override;
    void append() override;

protected:
    std::string sqlTable() const override;
    std::string indexStatement(const PendingIndex& index) override;

private:
    bool existing_;
    bool geoPackage_;
    std::set<std::string> columnNames_;     // ASCII lower case, of a new table
    Connection::DeclaredColumns declared_;  // of a new table without geometry, as made
    std::optional<GeometryColumn> geometry_;
};

}  // namespace engine::sqlite
