/*
 * Answers questions about the tables, columns and state of one PostgreSQL schema, guards the
 * schema with an advisory lock, and builds index names that fit the server's limit. Table lookups
 * go through catalogTable(), which asks the connection's memory first and fills it from
 * readCatalog() when it has no answer; hasTable() and tableColumns() both rest on it. hasSchema()
 * and schemaHoldsTables() ask the server each time. Names are code page 1252 inside the program
 * and are converted to UTF-8 for the server, so byte limits and comparisons with server names are
 * worked out in UTF-8.
 */
#include "engine/pg_schema.h"

#include <cstdio>

#include "basics/textconv.h"
#include "engine/pg_postgis.h"

namespace engine::pg {
namespace {

// The built-in type numbers of PostgreSQL's catalog (they never change).
constexpr Oid kInt2 = 21, kInt4 = 23, kInt8 = 20, kFloat4 = 700, kFloat8 = 701, kDate = 1082,
              kText = 25, kVarchar = 1043, kBpchar = 1042;

// Sorts a column by how its values are converted, not by its width: int4 and int8 both become
// Long, and the exact width stays in ColumnInfo::typeOid for the binary COPY. On false, type is
// left as it was.
bool columnTypeOf(Oid oid, ColumnType& type) {
    switch (oid) {
        case kInt2:
            type = ColumnType::Integer;
            return true;
        case kInt4:
        case kInt8:
            type = ColumnType::Long;
            return true;
        case kFloat4:
        case kFloat8:
            type = ColumnType::Double;
            return true;
        case kDate:
            type = ColumnType::Date;
            return true;
        case kText:
        case kVarchar:
        case kBpchar:
            type = ColumnType::Text;
            return true;
        default:
            return false;
    }
}

std::string text(const PGresult* result, int row, int column) {
    return utf8ToCp1252(PQgetvalue(result, row, column));
}

// 64-bit FNV-1a: small, fixed and the same on every machine.
std::uint64_t checkNumber(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    // Read as unsigned char, since a signed char would extend its sign into the upper bits and
    // give names with umlauts another number on some machines. Changing anything in this
    // calculation would rename the shortened indexes that databases already hold.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

namespace {

// The tables (all of the schema's, or the one named) with their columns in their order, as
// table name (code page 1252) and columns; a table without columns has one row of nulls.
std::map<std::string, std::optional<CatalogTable>> readCatalog(Connection& connection,
                                                               const std::string* name) {
    std::vector<std::string> values = {cp1252ToUtf8(connection.schema())};
    if (name) values.push_back(cp1252ToUtf8(*name));
    // The conditions on attnum and attisdropped stand in the join, not in WHERE, where they would
    // drop a table without columns from the answer. They leave out system columns and dropped
    // ones. Only ordinary and partitioned tables are read, no views.
    Result result = connection.run(
        std::string("SELECT c.relname, a.attname, a.atttypid, pg_catalog.format_type(a.atttypid, "
                    "a.atttypmod) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON "
                    "n.oid = c.relnamespace LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = "
                    "c.oid AND a.attnum > 0 AND NOT a.attisdropped WHERE n.nspname = $1 AND "
                    "c.relkind IN ('r', 'p')") +
            (name ? " AND c.relname = $2" : "") + " ORDER BY c.relname, a.attnum",
        values,
        name ? "Tabelle <" + *name + "> suchen"
             : "Tabellen des Schemas <" + connection.schema() + "> lesen");
    std::map<std::string, std::optional<CatalogTable>> tables;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        const std::string utf8 = PQgetvalue(result.get(), row, 0);
        const std::string relation = utf8ToCp1252(utf8);
        // A name of another program's that code page 1252 cannot spell is none of ours.
        if (cp1252ToUtf8(relation) != utf8) continue;
        std::optional<CatalogTable>& table = tables[relation];
        // A table that exists holds a list, even an empty one; an empty optional is kept for names
        // that have no table.
        if (!table) table.emplace();
        // The single row of a table without columns: the table is entered, but there is nothing to
        // add.
        if (PQgetisnull(result.get(), row, 1)) continue;
        table->push_back({PQgetvalue(result.get(), row, 1),
                          static_cast<Oid>(std::stoul(PQgetvalue(result.get(), row, 2))),
                          PQgetvalue(result.get(), row, 3)});
    }
    return tables;
}

// The table and its columns, from the catalog once, then from what the connection keeps; null
// when there is no table of that name. The first look reads the whole schema: a run looks at
// most of its tables, and one answer costs one round trip.
const std::optional<CatalogTable>& catalogTable(Connection& connection, const std::string& name) {
    // A null pointer means that nothing is known yet; a pointer to an empty optional means the
    // table is known to be missing, which is an answer too and needs no query.
    if (const std::optional<CatalogTable>* known = connection.knownTable(name)) return *known;
    if (!connection.knowsSchema()) {
        connection.rememberSchema(readCatalog(connection, nullptr));
    } else {
        auto read = readCatalog(connection, &name);
        auto found = read.find(name);
        // A missing table is remembered as well, so that asking for it again costs no round trip.
        connection.rememberTable(name,
                                 found == read.end() ? std::nullopt : std::move(found->second));
    }
    // Relies on knownTable() giving a non-null answer after either branch, also for a name the
    // schema does not have.
    return *connection.knownTable(name);
}

}  // namespace

bool hasTable(Connection& connection, const std::string& name) {
    checkName(connection, name, "Tabelle");
    return catalogTable(connection, name).has_value();
}

bool hasSchema(Connection& connection) {
    Result result = connection.run("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = $1",
                                   {cp1252ToUtf8(connection.schema())},
                                   "Schema <" + connection.schema() + "> suchen");
    return PQntuples(result.get()) > 0;
}

// Looks at more kinds than readCatalog(): views, materialized views and foreign tables count too,
// so a schema can hold something here while hasTable() finds none of it.
bool schemaHoldsTables(Connection& connection, bool besideExtensions) {
    // PostGIS in the schema brings tables and views of its own (spatial_ref_sys, ...).
    const std::string ownTables =
        besideExtensions ? " AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend d WHERE d.classid "
                           "= 'pg_catalog.pg_class'::pg_catalog.regclass AND d.objid = c.oid AND "
                           "d.deptype = 'e')"
                         : "";
    Result result = connection.run(
        "SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = "
        "c.relnamespace WHERE n.nspname = $1 AND c.relkind IN ('r', 'p', 'v', 'm', 'f')" +
            ownTables + " LIMIT 1",
        {cp1252ToUtf8(connection.schema())},
        "Tabellen im Schema <" + connection.schema() + "> suchen");
    return PQntuples(result.get()) > 0;
}

std::vector<ColumnInfo> tableColumns(Connection& connection, const std::string& table) {
    const std::string what = "Spalten der Tabelle <" + table + "> lesen";
    // A copy: a refusal below may end a schema batch, which forgets what was read.
    const std::optional<CatalogTable> found = catalogTable(connection, table);
    std::vector<ColumnInfo> columns;
    // A missing table gives an empty list, not a failure, just like a table without columns;
    // hasTable() tells the two apart.
    if (!found) return columns;
    const PostgisInfo* postgis = connection.postgis();
    for (const CatalogColumn& column : *found) {
        ColumnInfo info;
        info.name = utf8ToCp1252(column.name);
        info.typeOid = column.type;
        // A geometry column whose declared type parseGeometryType cannot read falls through to
        // columnTypeOf, which does not know its number, and is refused there. The same happens to
        // geometry columns on a connection without PostGIS.
        if (postgis && info.typeOid == postgis->geometryOid &&
            parseGeometryType(column.declared, info.geometry)) {
            info.isGeometry = true;
            info.type = ColumnType::Text;  // what no text, number or date is written into
        } else if (!columnTypeOf(info.typeOid, info.type))
            connection.raise(kGeneral, what + ": die Spalte <" + info.name + "> hat den Typ " +
                                           utf8ToCp1252(column.declared) +
                                           ", in den keine Werte geschrieben werden k\xF6nnen");
        columns.push_back(std::move(info));
    }
    return columns;
}

namespace {

// The advisory lock's first key marks the locks of this program; the second is the schema's.
constexpr const char* kLockClass = "1263488086";  // "KOLV"
// Locking, unlocking and the search in holderOf() must use the same pair of keys, or they would
// speak of different locks.
constexpr const char* kLockKeys = "$1::int4, pg_catalog.hashtext($2)";

// Who holds the schema's lock, as the server knows the session.
std::string holderOf(Connection& connection) {
    // Run with attempt() because this only adds detail to a refusal already being written; a
    // failed query must not replace it. objsubid 2 marks locks taken with two keys. pg_locks shows
    // the keys as unsigned numbers while hashtext can be negative, hence the mask: -1 becomes
    // 4294967295.
    Result result = connection.attempt(
        "SELECT a.pid, coalesce(a.usename, '?'), coalesce(nullif(a.application_name, ''), '?'), "
        "coalesce(host(a.client_addr), 'diesem Rechner'), "
        "coalesce(to_char(a.backend_start, 'YYYY-MM-DD HH24:MI:SS'), '?') "
        "FROM pg_catalog.pg_locks l JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid "
        "WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 2 AND "
        "l.classid = $1::int4::oid AND "
        "l.objid = (pg_catalog.hashtext($2)::int8 & 4294967295)::oid LIMIT 1",
        {kLockClass, cp1252ToUtf8(connection.schema())},
        "Sperre des Schemas pr\xFC"
        "fen");
    // No row means that the holder let go between the timeout and this query.
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) == 0)
        return "ein anderer Lauf, der sie inzwischen freigegeben hat";
    return "Serverprozess " + text(result.get(), 0, 0) + ", Benutzer " + text(result.get(), 0, 1) +
           ", Programm " + text(result.get(), 0, 2) + ", von " + text(result.get(), 0, 3) +
           ", verbunden seit " + text(result.get(), 0, 4);
}

}  // namespace

void lockSchema(Connection& connection) {
    const std::string what = "Schema <" + connection.schema() + "> sperren";
    Result timeout = connection.run("SELECT pg_catalog.current_setting('lock_timeout')", {}, what);
    std::string wait = PQgetvalue(timeout.get(), 0, 0);
    // "0" means no limit, so a second run would wait forever; only then is our own limit set. A
    // value from elsewhere, such as "5s", stays in force and is the one named in the message.
    const bool ours = wait == "0";
    if (ours) {
        connection.run(std::string("SET lock_timeout = '") + kSchemaLockWait + "'", {}, what);
        wait = kSchemaLockWait;
    }
    // attempt() leaves the failure to the code below, which tells a timeout from other faults.
    Result locked =
        connection.attempt(std::string("SELECT pg_catalog.pg_advisory_lock(") + kLockKeys + ")",
                           {kLockClass, cp1252ToUtf8(connection.schema())}, what);
    if (PQresultStatus(locked.get()) != PGRES_TUPLES_OK) {
        const char* state = PQresultErrorField(locked.get(), PG_DIAG_SQLSTATE);
        // 55P03 is the server's state for a lock not obtained in time. The field can be null, for
        // instance when the connection broke; that case goes to raiseServer.
        if (state && std::string(state) == "55P03")
            connection.raise(kCannotOpen,
                             "Das Schema <" + connection.schema() + "> der Datenbank <" +
                                 connection.shownName() +
                                 "> wird gerade von einem anderen Lauf beschrieben (" +
                                 holderOf(connection) + "); nach " + wait +
                                 " Warten abgebrochen. Bitte wiederholen, wenn jener Lauf fertig "
                                 "ist");
        connection.raiseServer(locked.get(), what);
    }
    // Back to no limit, so that later statements of the session do not fail on this timeout.
    if (ours) connection.run("SET lock_timeout = 0", {}, what);
}

// Session-level advisory locks are counted: each successful lockSchema() needs an unlock of its
// own before another session gets the lock.
void unlockSchema(Connection& connection) {
    connection.run(std::string("SELECT pg_catalog.pg_advisory_unlock(") + kLockKeys + ")",
                   {kLockClass, cp1252ToUtf8(connection.schema())},
                   "Sperre des Schemas <" + connection.schema() + "> freigeben");
}

void raiseNoTable(Connection& connection, const std::string& name) {
    connection.raise(kNotFound, "Tabelle <" + name + "> nicht gefunden im Schema <" +
                                    connection.schema() + "> der Datenbank <" +
                                    connection.shownName() + ">");
}

std::string indexNameFor(const std::string& table, const std::string& index) {
    const std::string whole = table + "." + index;
    if (cp1252ToUtf8(whole).size() <= static_cast<size_t>(kMaxNameBytes)) return whole;
    char check[24];
    // The mask keeps 40 bits, which are exactly ten hexadecimal digits with leading zeros. With
    // "~" and "." the check part is always 12 characters long and fits the buffer.
    std::snprintf(
        check, sizeof check, "~%010llx.",
        static_cast<unsigned long long>(checkNumber(cp1252ToUtf8(whole)) & 0xFFFFFFFFFFull));
    // The index name is not shortened, so it must be short enough to fit the limit together with
    // the check part. With a limit of 63 bytes, "idx0" makes a tail of 16 bytes and leaves 47 for
    // the table name.
    const std::string tail = check + index;
    // Characters of the table name as long as the whole stays within the limit.
    std::string head;
    size_t bytes = cp1252ToUtf8(tail).size();
    for (char c : table) {
        // Counted in UTF-8 bytes, as the server does: "a" takes one, an umlaut two, the euro sign
        // three.
        const size_t size =
            static_cast<unsigned char>(c) < 0x80 ? 1 : cp1252ToUtf8(std::string(1, c)).size();
        // Stops at the first character that does not fit, even if a shorter one follows, so that
        // the head stays a true beginning of the table name.
        if (bytes + size > static_cast<size_t>(kMaxNameBytes)) break;
        head.push_back(c);
        bytes += size;
    }
    return head + tail;
}

}  // namespace engine::pg
