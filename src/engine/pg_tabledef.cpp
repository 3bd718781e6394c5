#include "engine/pg_tabledef.h"

#include "engine/pg_postgis.h"
#include "engine/pg_schema.h"

namespace engine::pg {

PgTableDef::PgTableDef(std::shared_ptr<Connection> connection, std::string table, bool existing)
    : GatheredTableDef(std::move(connection), std::move(table), existing, declaredTypeName) {}

void PgTableDef::addGeometryColumn(const GeometryColumn& column) {
    const PostgisInfo* postgis = connection_->postgis();
    if (!postgis) return TableDef::addGeometryColumn(column);
    addDeclaredColumn(column.name, geometryTypeName(*postgis, column));
}

std::string PgTableDef::sqlTable() const { return connection_->qualified(table_); }

std::string PgTableDef::indexStatement(const PendingIndex& index) {
    return pg::indexStatement(*connection_, table_, index.name, index.columns, index.primary,
                              index.unique);
}

std::string indexStatement(Connection& connection, const std::string& table,
                           const std::string& name, const std::vector<std::string>& columns,
                           bool primary, bool unique, bool spatial) {
    const std::string what = indexAction(table, name, columns);
    if (columns.empty()) connection.raise(kGeneral, what + ": keine Spalte angegeben");
    const std::vector<ColumnInfo> known = tableColumns(connection, table);
    bool geometry = false;
    for (const std::string& column : columns) {
        checkName(connection, column, "Spalte");
        bool found = false;
        for (const ColumnInfo& info : known) {
            found = found || info.name == column;
            geometry = geometry || (info.name == column && info.isGeometry);
        }
        if (!found)
            connection.raise(kNoColumn, what + ": die Spalte <" + column + "> gibt es nicht");
    }
    // Index names are per schema in PostgreSQL but per table for our callers: the table's name
    // qualifies them, so that every table can have its own "idx0".
    const std::string indexName = quoteIdentifier(indexNameFor(table, name));
    if (spatial) {
        if (columns.size() != 1 || !geometry || primary || unique)
            connection.raise(kGeneral,
                             what + ": ein r\xE4umlicher Index braucht genau eine Geometriespalte");
        return "CREATE INDEX " + indexName + " ON " + connection.qualified(table) +
               " USING gist (" + quotedNames(columns) + ")";
    }
    if (primary) {
        // The key is added after the rows, as a primary key the server knows as such; its index
        // is built once over all rows.
        return "ALTER TABLE " + connection.qualified(table) + " ADD CONSTRAINT " + indexName +
               " PRIMARY KEY (" + quotedNames(columns) + ")";
    }
    return std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " + indexName + " ON " +
           connection.qualified(table) + " (" + quotedNames(columns, " ASC") + ")";
}

}  // namespace engine::pg
