#include "engine/sqlite_tabledef.h"

#include <strings.h>

#include "engine/sqlite_schema.h"

namespace engine::sqlite {

SqliteTableDef::SqliteTableDef(std::shared_ptr<Connection> connection, std::string table,
                               bool existing)
    : connection_(std::move(connection)), table_(std::move(table)), inDatabase_(existing) {}

void SqliteTableDef::addColumn(const std::string& name, ColumnType type) {
    checkName(*connection_, name, "Spalte");
    const std::string column = quoteIdentifier(name) + " " + declaredTypeName(type);
    if (inDatabase_) {
        connection_->runSchemaChange(
            "ALTER TABLE " + quoteIdentifier(table_) + " ADD COLUMN " + column,
            "Spalte <" + name + "> an Tabelle <" + table_ + "> anf\xFCgen");
        return;
    }
    columns_.emplace_back(name, type);
}

void SqliteTableDef::append() {
    const std::string what = "Tabelle <" + table_ + "> erstellen";
    if (inDatabase_) connection_->raise(kGeneral, what + ": sie ist schon in der Datenbank");
    if (columns_.empty()) connection_->raise(kGeneral, what + ": sie hat keine Spalte");
    connection_->runSchemaChange(
        createTableStatement(quoteIdentifier(table_), columns_, declaredTypeName), what);
    inDatabase_ = true;
    std::vector<PendingIndex> indexes = std::move(pendingIndexes_);
    for (const PendingIndex& index : indexes) makeIndex(index);
}

void SqliteTableDef::createIndex(const std::string& name, const std::vector<std::string>& columns,
                                 bool primary, bool unique) {
    checkName(*connection_, name, "Index");
    // SQLite has no primary key to add after the rows; a unique index keeps the same promise.
    PendingIndex index{name, columns, primary || unique};
    if (inDatabase_)
        makeIndex(index);
    else
        pendingIndexes_.push_back(std::move(index));
}

void SqliteTableDef::makeIndex(const PendingIndex& index) {
    const std::string what = indexAction(table_, index.name, index.columns);
    if (index.columns.empty()) connection_->raise(kGeneral, what + ": keine Spalte angegeben");
    const std::vector<ColumnInfo> known = tableColumns(*connection_, table_);
    for (const std::string& column : index.columns) {
        checkName(*connection_, column, "Spalte");
        bool found = false;
        for (const ColumnInfo& info : known)
            found = found || strcasecmp(info.name.c_str(), column.c_str()) == 0;
        if (!found)
            connection_->raise(kNoColumn, what + ": die Spalte <" + column + "> gibt es nicht");
    }
    // Index names are per database in SQLite but per table for our callers: the table's name
    // qualifies them, so that every table can have its own "idx0".
    const std::string sql = std::string("CREATE ") + (index.unique ? "UNIQUE " : "") +
                            "INDEX " + quoteIdentifier(table_ + "." + index.name) + " ON " +
                            quoteIdentifier(table_) + " (" + quotedNames(index.columns, " ASC") +
                            ")";
    try {
        connection_->runSchemaChange(sql, what);
    } catch (const EngineError& error) {
        throw indexFailure(error, index.name, index.columns);
    }
}

}  // namespace engine::sqlite
