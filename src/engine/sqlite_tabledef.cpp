#include "engine/sqlite_tabledef.h"

#include "basics/textconv.h"
#include "engine/gpkg_metadata.h"
#include "engine/sqlite_schema.h"

namespace engine::sqlite {

SqliteTableDef::SqliteTableDef(std::shared_ptr<Connection> connection, std::string table,
                               bool existing, bool geoPackage)
    : GatheredTableDef(std::move(connection), std::move(table), existing, declaredTypeName),
      existing_(existing),
      geoPackage_(geoPackage) {}

void SqliteTableDef::addColumn(const std::string& name, ColumnType type) {
    GatheredTableDef::addColumn(name, type);
    columnNames_.insert(asciiLower(name));
    // The name as SQLite will give it back.
    if (!existing_)
        declared_.emplace_back(utf8ToCp1252(cp1252ToUtf8(name)), declaredTypeName(type));
}

void SqliteTableDef::addGeometryColumn(const GeometryColumn& column) {
    const std::string what = "Geometriespalte <" + column.name + "> an Tabelle <" + table_ + ">";
    if (!geoPackage_) TableDef::addGeometryColumn(column);
    if (existing_ || geometry_)
        connection_->raise(kGeneral, what +
                                         ": eine Kartenebene bekommt ihre eine "
                                         "Geometriespalte, bevor sie erstellt wird");
    addDeclaredColumn(column.name, gpkg::geometryTypeName(column.kind));
    columnNames_.insert(asciiLower(column.name));
    // A layer's rows need an integer primary key; the numbers SQLite gives are the row ids
    // readers show as feature ids.
    std::string key = "fid";
    for (int k = 2; columnNames_.count(asciiLower(key)); ++k) key = "fid_" + std::to_string(k);
    addDeclaredColumn(key, "INTEGER PRIMARY KEY");
    columnNames_.insert(key);
    geometry_ = column;
}

void SqliteTableDef::append() {
    GatheredTableDef::append();
    if (!geometry_) {
        connection_->columnsMade(table_, std::move(declared_));
        return;
    }
    gpkg::registerLayer(*connection_, table_, *geometry_);
    // A new, empty layer: its rows' envelopes are followed from here on.
    connection_->startEnvelopeLog(table_);
}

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
