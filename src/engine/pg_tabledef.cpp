#include "engine/pg_tabledef.h"

#include "engine/pg_schema.h"

namespace engine::pg {

PgTableDef::PgTableDef(std::shared_ptr<Connection> connection, std::string table, bool existing)
    : connection_(std::move(connection)), table_(std::move(table)), inDatabase_(existing) {}

void PgTableDef::addColumn(const std::string& name, ColumnType type) {
    checkName(*connection_, name, "Spalte");
    const std::string column = quoteIdentifier(name) + " " + declaredTypeName(type);
    if (inDatabase_) {
        connection_->runSchemaChange(
            "ALTER TABLE " + connection_->qualified(table_) + " ADD COLUMN " + column,
            "Spalte <" + name + "> an Tabelle <" + table_ + "> anf\xFCgen");
        return;
    }
    columns_.emplace_back(name, type);
}

void PgTableDef::append() {
    const std::string what = "Tabelle <" + table_ + "> erstellen";
    if (inDatabase_) connection_->raise(kGeneral, what + ": sie ist schon in der Datenbank");
    if (columns_.empty()) connection_->raise(kGeneral, what + ": sie hat keine Spalte");
    connection_->runSchemaChange(
        createTableStatement(connection_->qualified(table_), columns_, declaredTypeName), what);
    inDatabase_ = true;
    std::vector<PendingIndex> indexes = std::move(pendingIndexes_);
    for (const PendingIndex& index : indexes) makeIndex(index);
}

void PgTableDef::createIndex(const std::string& name, const std::vector<std::string>& columns,
                             bool primary, bool unique) {
    checkName(*connection_, name, "Index");
    PendingIndex index{name, columns, primary, primary || unique};
    if (inDatabase_)
        makeIndex(index);
    else
        pendingIndexes_.push_back(std::move(index));
}

void PgTableDef::makeIndex(const PendingIndex& index) {
    const std::string sql = indexStatement(*connection_, table_, index.name, index.columns,
                                           index.primary, index.unique);
    try {
        connection_->runSchemaChange(sql, indexAction(table_, index.name, index.columns));
    } catch (const EngineError& error) {
        throw indexFailure(error, index.name, index.columns);
    }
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
