#include "engine/pg_tabledef.h"

#include "engine/pg_schema.h"

namespace engine::pg {

PgTableDef::PgTableDef(std::shared_ptr<Connection> connection, std::string table, bool existing)
    : GatheredTableDef(std::move(connection), std::move(table), existing, declaredTypeName) {}

std::string PgTableDef::sqlTable() const { return connection_->qualified(table_); }

std::string PgTableDef::indexStatement(const PendingIndex& index) {
    return pg::indexStatement(*connection_, table_, index.name, index.columns, index.primary,
                              index.unique);
}

std::string indexStatement(Connection& connection, const std::string& table,
                           const std::string& name, const std::vector<std::string>& columns,
                           bool primary, bool unique) {
    const std::string what = indexAction(table, name, columns);
    if (columns.empty()) connection.raise(kGeneral, what + ": keine Spalte angegeben");
    const std::vector<ColumnInfo> known = tableColumns(connection, table);
    for (const std::string& column : columns) {
        checkName(connection, column, "Spalte");
        bool found = false;
        for (const ColumnInfo& info : known) found = found || info.name == column;
        if (!found)
            connection.raise(kNoColumn, what + ": die Spalte <" + column + "> gibt es nicht");
    }
    // Index names are per schema in PostgreSQL but per table for our callers: the table's name
    // qualifies them, so that every table can have its own "idx0".
    const std::string indexName = quoteIdentifier(indexNameFor(table, name));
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
