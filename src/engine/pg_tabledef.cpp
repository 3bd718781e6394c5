#include "engine/pg_tabledef.h"

#include "engine/pg_schema.h"

namespace engine::pg {
namespace {

std::string columnList(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + quoteIdentifier(names[i]);
    return text;
}

}  // namespace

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
    std::string sql = "CREATE TABLE " + connection_->qualified(table_) + " (";
    for (size_t i = 0; i < columns_.size(); ++i)
        sql += (i ? ", " : "") + quoteIdentifier(columns_[i].first) + " " +
               declaredTypeName(columns_[i].second);
    sql += ")";
    connection_->runSchemaChange(sql, what);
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
    const std::string what = "Index <" + index.name + "> der Tabelle <" + table_ + "> (" +
                             joinedNames(index.columns) + ") erstellen";
    if (index.columns.empty()) connection_->raise(kGeneral, what + ": keine Spalte angegeben");
    const std::vector<ColumnInfo> known = tableColumns(*connection_, table_);
    for (const std::string& column : index.columns) {
        checkName(*connection_, column, "Spalte");
        bool found = false;
        for (const ColumnInfo& info : known) found = found || info.name == column;
        if (!found)
            connection_->raise(kNoColumn, what + ": die Spalte <" + column + "> gibt es nicht");
    }
    // Index names are per schema in PostgreSQL but per table for our callers: the table's name
    // qualifies them, so that every table can have its own "idx0".
    const std::string indexName = quoteIdentifier(indexNameFor(table_, index.name));
    std::string sql;
    if (index.primary) {
        // The key is added after the rows, as a primary key the server knows as such; its index
        // is built once over all rows.
        sql = "ALTER TABLE " + connection_->qualified(table_) + " ADD CONSTRAINT " + indexName +
              " PRIMARY KEY (" + columnList(index.columns) + ")";
    } else {
        sql = std::string("CREATE ") + (index.unique ? "UNIQUE " : "") + "INDEX " + indexName +
              " ON " + connection_->qualified(table_) + " (";
        for (size_t i = 0; i < index.columns.size(); ++i)
            sql += (i ? ", " : "") + quoteIdentifier(index.columns[i]) + " ASC";
        sql += ")";
    }
    try {
        connection_->runSchemaChange(sql, what);
    } catch (const EngineError& error) {
        if (error.number() != kDuplicateKey) throw;
        throw EngineError(kDuplicateKey, duplicateKeyDescription(index.name, index.columns));
    }
}

}  // namespace engine::pg
