// What the PostgreSQL backend reads back from the catalog of its schema, and the names it
// gives indexes there.
#pragma once

#include <libpq-fe.h>

#include <string>
#include <vector>

#include "engine/pg_connection.h"

namespace engine::pg {

// What a PostGIS geometry column takes.
struct GeometryColumnType {
    bool anyKind = false;  // declared without a kind: every kind fits
    geometry::Kind kind = geometry::Kind::Point;
    bool anyZ = false;  // declared without a modifier: with or without Z
    bool hasZ = false;
    int srid = 0;
};

struct ColumnInfo {
    std::string name;  // code page 1252
    Oid typeOid = 0;   // how a value is sent in binary COPY
    ColumnType type = ColumnType::Text;
    bool isGeometry = false;  // a PostGIS geometry column (of a target with map layers)
    GeometryColumnType geometry;
};

// Names match exactly: quoted PostgreSQL names keep their case, and a table of another case
// is another program's table, which stays as it is.
bool hasTable(Connection& connection, const std::string& name);
// Whether the schema exists, and whether it holds any table or view; besideExtensions: any
// but those of an extension (PostGIS's own tables in the schema it was created in).
bool hasSchema(Connection& connection);
bool schemaHoldsTables(Connection& connection, bool besideExtensions = false);
// Two runs must not write one schema at once (both would replace the same tables). A run takes
// this lock of the schema (a session-level advisory lock, which the server also ends when the
// connection goes) before it looks at the schema, and holds it until it closes; unlockSchema
// lets it go earlier. A second run waits for it as long as the session's lock_timeout says
// (kSchemaLockWait unless the URI's options or the server set one), then fails naming the
// run that holds it.
constexpr const char* kSchemaLockWait = "60s";
void lockSchema(Connection& connection);
void unlockSchema(Connection& connection);

// The columns in their order. A column of a type no value of the layer converts to fails;
// geometry columns count only on a connection with PostGIS.
std::vector<ColumnInfo> tableColumns(Connection& connection, const std::string& table);
// The "Tabelle <name> nicht gefunden" failure, number kNotFound.
[[noreturn]] void raiseNoTable(Connection& connection, const std::string& name);

// The schema-wide name of the index `index` of table `table`: "table.index" when that fits the
// server's limit; otherwise the table part is cut (at a character) and a check number of the
// whole name added, so that different tables never share a name and the same table and
// index always get the same one.
std::string indexNameFor(const std::string& table, const std::string& index);

}  // namespace engine::pg
