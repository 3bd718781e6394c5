#include "engine/sqlite_tabledef.h"

#include "engine/sqlite_schema.h"

namespace engine::sqlite {

SqliteTableDef::SqliteTableDef(std::shared_ptr<Connection> connection, std::string table,
                               bool existing)
    : GatheredTableDef(std::move(connection), std::move(table), existing, declaredTypeName) {}

std::string SqliteTableDef::sqlTable() const { return quoteIdentifier(table_); }

std::string SqliteTableDef::indexStatement(const PendingIndex& index) {
    const std::string what = indexAction(table_, index.name, index.columns);
    if (index.columns.empty()) connection_->raise(kGeneral, what + ": keine Spalte angegeben");
    for (const std::string& column : index.columns) {
        checkName(*connection_, column, "Spalte");
        if (!hasColumn(*connection_, table_, column))
            connection_->raise(kNoColumn, what + ": die Spalte <" + column + "> gibt es nicht");
    }
    // Index names are per database in SQLite but per table for our callers: the table's name
    // qualifies them, so that every table can have its own "idx0". SQLite has no primary key
    // to add after the rows; a unique index keeps the same promise.
    return std::string("CREATE ") + (index.unique ? "UNIQUE " : "") + "INDEX " +
           quoteIdentifier(table_ + "." + index.name) + " ON " + quoteIdentifier(table_) + " (" +
           quotedNames(index.columns, " ASC") + ")";
}

}  // namespace engine::sqlite
