// What the SQLite backend reads back from a database's schema.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/sqlite_connection.h"

namespace engine::sqlite {

struct ColumnInfo {
    std::string name;      // code page 1252
    std::string declared;  // the declared type as SQLite keeps it, e.g. "SMALLINT"
    ColumnType type;
    bool primaryKey = false;  // the table's integer primary key (a GeoPackage layer's row id)
};

// The table's name as the schema spells it (SQLite matches names regardless of ASCII case), or
// nothing when there is no table of that name.
std::optional<std::string> findTable(Connection& connection, const std::string& name);
std::vector<ColumnInfo> tableColumns(Connection& connection, const std::string& table);
// Whether the table has a column of that name (regardless of ASCII case).
bool hasColumn(Connection& connection, const std::string& table, const std::string& column);
// The "Tabelle <name> nicht gefunden" failure, number kNotFound.
[[noreturn]] void raiseNoTable(Connection& connection, const std::string& name);

}  // namespace engine::sqlite
