/*
 * Keeps the gpkg_ tables of a GeoPackage in step with the layers stored in it, through SQL on the
 * Connection passed in. initialize or adopt comes first, since the other functions read or fill
 * the tables those two make. A layer needs its reference system before registerLayer;
 * createSpatialIndex then indexes the rows present and adds triggers for later changes. The
 * triggers and refreshExtents call SQL functions that registerFunctions must have added to the
 * connection. Failures leave through the connection's raise and raiseSqlite, and only initialize
 * and adopt call commit here.
 */
#include "engine/gpkg_metadata.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "basics/textconv.h"
#include "engine/gpkg_rtree.h"
#include "engine/identifiers.h"
#include "engine/reference_systems.h"

namespace engine::sqlite::gpkg {
namespace {

// "GPKG" as the file header's application id, and version 1.3.0.
constexpr std::int32_t kApplicationId = 0x47504B47;
constexpr int kUserVersion = 10300;

// The metadata tables exactly as the GeoPackage standard declares them, so that readers that
// check their layout find what they expect.
const char* const kMetadataTables[] = {
    "CREATE TABLE IF NOT EXISTS gpkg_spatial_ref_sys (srs_name TEXT NOT NULL, srs_id INTEGER "
    "NOT NULL PRIMARY KEY, organization TEXT NOT NULL, organization_coordsys_id INTEGER NOT "
    "NULL, definition TEXT NOT NULL, description TEXT)",
    "CREATE TABLE IF NOT EXISTS gpkg_contents (table_name TEXT NOT NULL PRIMARY KEY, data_type "
    "TEXT NOT NULL, identifier TEXT UNIQUE, description TEXT DEFAULT '', last_change DATETIME "
    "NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')), min_x DOUBLE, min_y DOUBLE, max_x "
    "DOUBLE, max_y DOUBLE, srs_id INTEGER, CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) "
    "REFERENCES gpkg_spatial_ref_sys(srs_id))",
    "CREATE TABLE IF NOT EXISTS gpkg_geometry_columns (table_name TEXT NOT NULL, column_name "
    "TEXT NOT NULL, geometry_type_name TEXT NOT NULL, srs_id INTEGER NOT NULL, z TINYINT NOT "
    "NULL, m TINYINT NOT NULL, CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name), "
    "CONSTRAINT uk_gc_table_name UNIQUE (table_name), CONSTRAINT fk_gc_tn FOREIGN KEY "
    "(table_name) REFERENCES gpkg_contents(table_name), CONSTRAINT fk_gc_srs FOREIGN KEY "
    "(srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id))",
    "CREATE TABLE IF NOT EXISTS gpkg_extensions (table_name TEXT, column_name TEXT, "
    "extension_name TEXT NOT NULL, definition TEXT NOT NULL, scope TEXT NOT NULL, CONSTRAINT "
    "ge_tce UNIQUE (table_name, column_name, extension_name))",
};

const std::string kWhat = "GeoPackage einrichten";

// Binds a code page 1252 text as UTF-8. Slots count from 1, as in ?1, whereas the result columns
// that columnText reads count from 0.
void bindText(Connection& connection, sqlite3_stmt* statement, int slot, const std::string& text,
              const std::string& what) {
    const std::string utf8 = cp1252ToUtf8(text);
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once. That is needed because utf8 ends with
    // this function, while the statement is stepped later.
    int rc = sqlite3_bind_text(statement, slot, utf8.data(), static_cast<int>(utf8.size()),
                               SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) connection.raiseSqlite(rc, what);
}

void bindInt(Connection& connection, sqlite3_stmt* statement, int slot, std::int64_t value,
             const std::string& what) {
    int rc = sqlite3_bind_int64(statement, slot, value);
    if (rc != SQLITE_OK) connection.raiseSqlite(rc, what);
}

void bindReal(Connection& connection, sqlite3_stmt* statement, int slot, double value,
              const std::string& what) {
    int rc = sqlite3_bind_double(statement, slot, value);
    if (rc != SQLITE_OK) connection.raiseSqlite(rc, what);
}

// Runs a statement that returns no rows, inside the open transaction.
void finish(Connection& connection, Statement& statement, const std::string& what) {
    connection.beforeRow();
    int rc = sqlite3_step(statement.get());
    // A returned row counts as success too, and its content is ignored. The statement is not reset
    // here, so callers that loop prepare a new one for each pass.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) connection.raiseSqlite(rc, what);
}

std::int64_t pragmaValue(Connection& connection, const char* pragma, const std::string& what) {
    Statement statement = connection.prepare(std::string("PRAGMA ") + pragma, what);
    int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) return sqlite3_column_int64(statement.get(), 0);
    if (rc != SQLITE_DONE) connection.raiseSqlite(rc, what);
    return 0;
}

// The text of a result column in code page 1252. SQL NULL becomes an empty string, so callers
// cannot tell the two apart.
std::string columnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? utf8ToCp1252(reinterpret_cast<const char*>(text)) : std::string();
}

// Writes the row without looking for an existing one. srs_id is the primary key, so a second
// insert of the same id fails; callers ask hasSpatialReference first. The id is passed beside the
// reference because it may differ from reference.srid: a srid of 0 is stored as -1 (see srsIdOf).
void insertSpatialReference(Connection& connection, const SpatialReference& reference, int srsId) {
    const std::string what = "Bezugssystem <" + reference.name + "> eintragen";
    Statement statement = connection.prepare(
        "INSERT INTO gpkg_spatial_ref_sys (srs_name, srs_id, organization, "
        "organization_coordsys_id, definition, description) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        what);
    bindText(connection, statement.get(), 1, reference.name, what);
    bindInt(connection, statement.get(), 2, srsId, what);
    bindText(connection, statement.get(), 3, reference.organization, what);
    bindInt(connection, statement.get(), 4, reference.organizationCode, what);
    bindText(connection, statement.get(), 5, reference.definition, what);
    bindText(connection, statement.get(), 6, reference.description, what);
    finish(connection, statement, what);
}

// The GeoPackage standard requires the rows -1, 0 and 4326 in each file. Each is tested on its
// own, so a file that holds some of them gets just the missing ones and keeps its own wording for
// the others.
void addRequiredReferences(Connection& connection) {
    if (!hasSpatialReference(connection, -1))
        insertSpatialReference(connection,
                               {-1, "Undefined cartesian SRS", "NONE", -1, "undefined",
                                "undefined cartesian coordinate reference system"},
                               -1);
    if (!hasSpatialReference(connection, 0))
        insertSpatialReference(connection,
                               {0, "Undefined geographic SRS", "NONE", 0, "undefined",
                                "undefined geographic coordinate reference system"},
                               0);
    if (!hasSpatialReference(connection, 4326)) {
        // The definition of 4326 is looked up rather than spelt out here, so setting up a file
        // that lacks this row fails when the lookup finds nothing.
        std::optional<SpatialReference> wgs84 = epsgReference(4326);
        if (!wgs84)
            connection.raise(kGeneral, "Datenbank <" + connection.path() +
                                           ">: GeoPackage einrichten: das Bezugssystem EPSG:4326 "
                                           "fehlt in der PROJ-Datenbank");
        insertSpatialReference(connection, *wgs84, 4326);
    }
}

// Can run on a file that has some or all of the tables: IF NOT EXISTS keeps those that are there,
// with their rows. The reference rows come last because their table must exist by then.
void createMetadata(Connection& connection) {
    for (const char* sql : kMetadataTables) connection.runSchemaChange(sql, kWhat);
    addRequiredReferences(connection);
}

// The name the GeoPackage standard prescribes for the index, by which readers find it: table
// "parcel" with column "geom" gives rtree_parcel_geom. The result is unquoted; callers quote it
// where it enters SQL text, and the trigger names are built from it as well.
std::string rtreeName(const std::string& table, const std::string& column) {
    return "rtree_" + table + "_" + column;
}

// Whether the file has the schema extension's table of column descriptions.
bool hasDataColumns(Connection& connection, const std::string& what) {
    Statement statement = connection.prepare(
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'gpkg_data_columns'", what);
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) connection.raiseSqlite(rc, what);
    return rc == SQLITE_ROW;
}

}  // namespace

// Maps 0, the srid for "none known", and negative values to -1, the undefined Cartesian system;
// 2056 stays 2056. Storing 0 unchanged would be wrong, since in a GeoPackage that id means an
// undefined geographic system.
int srsIdOf(int srid) { return srid > 0 ? srid : -1; }

const char* geometryTypeName(geometry::Kind kind) {
    switch (kind) {
        case geometry::Kind::Point:
            return "POINT";
        case geometry::Kind::LineString:
            return "LINESTRING";
        case geometry::Kind::Polygon:
            return "POLYGON";
    }
    // Reached only by a value outside the three enumerators. A new kind needs a case above and its
    // counterpart in geometryKindOf, or layerColumn will not recognize the columns made with it.
    return "GEOMETRY";
}

// The reverse of geometryTypeName, whatever the case of the letters: "Polygon" and "POLYGON" both
// give Polygon. Other types, such as MULTIPOLYGON, give nothing.
std::optional<geometry::Kind> geometryKindOf(const std::string& declared) {
    const std::string lower = asciiLower(declared);
    if (lower == "point") return geometry::Kind::Point;
    if (lower == "linestring") return geometry::Kind::LineString;
    if (lower == "polygon") return geometry::Kind::Polygon;
    return std::nullopt;
}

// Returns the reason why the value may not go into the column, as a piece of a message in code
// page 1252, or an empty string when it fits. The kind must match even for an empty geometry.
std::string geometryProblem(const LayerColumn& column, const geometry::Geometry& value) {
    if (value.kind != column.kind)
        return std::string("eine Geometrie des Typs ") + geometryTypeName(value.kind) +
               " passt nicht in eine Spalte des Typs " + geometryTypeName(column.kind);
    // The dimension of an empty geometry does not matter, because encode gives it that of the
    // column. An empty 2D polygon therefore fits a column with heights, while a 2D polygon with
    // points does not.
    if (!value.isEmpty() && value.hasZ != column.hasZ)
        return column.hasZ ? "der Geometrie fehlt die H\xF6he" : "die Geometrie hat eine H\xF6he";
    return {};
}

// Relies on geometryProblem having found nothing. It does not check again: a geometry with points
// but the wrong dimension would merely have its hasZ flag switched before it is written.
void encode(const LayerColumn& column, const geometry::Geometry& value, std::string& blob) {
    if (value.hasZ == column.hasZ) {
        geometry::writeGpkgBlob(value, column.srsId, blob);
        return;
    }
    // An empty geometry takes the column's dimension.
    geometry::Geometry same = value;
    // The flag is changed on a copy, as the caller's geometry is const. The copy is made only in
    // this case, so values that match the column are written without one.
    same.hasZ = column.hasZ;
    geometry::writeGpkgBlob(same, column.srsId, blob);
}

// Sets up a newly created database. Unlike adopt, it does not look at the application id that is
// there but overwrites it, so it must not be used on an existing file.
void initialize(Connection& connection) {
    const std::string what = "Datenbank <" + connection.path() + ">: " + kWhat;
    connection.runSchemaChange("PRAGMA application_id = " + std::to_string(kApplicationId), what);
    connection.runSchemaChange("PRAGMA user_version = " + std::to_string(kUserVersion), what);
    createMetadata(connection);
    connection.commit();
}

// Prepares an existing file for layers. A file that already has the GeoPackage id keeps its
// user_version, and createMetadata adds what is missing. The id is tested before the first change,
// so a refused file is left as it was.
void adopt(Connection& connection) {
    const std::string what = "Datenbank <" + connection.path() + ">: " + kWhat;
    const std::int64_t application = pragmaValue(connection, "application_id", what);
    if (application != kApplicationId) {
        // 0 is what SQLite reports when no application id was ever set. Such a file is taken over
        // and gets both the id and the version; with another id it is refused as kNotADatabase.
        if (application != 0)
            connection.raise(kNotADatabase, "Datenbank <" + connection.path() +
                                                ">: die Datei geh\xF6rt einem anderen Programm und "
                                                "ist kein GeoPackage");
        // An SQLite file without an application id holds no other program's promise.
        connection.runSchemaChange("PRAGMA application_id = " + std::to_string(kApplicationId),
                                   what);
        connection.runSchemaChange("PRAGMA user_version = " + std::to_string(kUserVersion), what);
    }
    createMetadata(connection);
    connection.commit();
}

// Expects an id as stored in srs_id, that is, after srsIdOf. Fails if gpkg_spatial_ref_sys does
// not exist yet.
bool hasSpatialReference(Connection& connection, int srsId) {
    const std::string what = "Bezugssystem " + std::to_string(srsId) + " suchen";
    Statement statement =
        connection.prepare("SELECT 1 FROM gpkg_spatial_ref_sys WHERE srs_id = ?1", what);
    bindInt(connection, statement.get(), 1, srsId, what);
    int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) connection.raiseSqlite(rc, what);
    return false;
}

void addSpatialReference(Connection& connection, const SpatialReference& reference) {
    const int srsId = srsIdOf(reference.srid);
    // An entry already there is kept even if its name or definition differs. For a srid of 0 the
    // id is -1, which initialize and adopt have entered, so the function ends here.
    if (hasSpatialReference(connection, srsId)) return;
    // The column's NOT NULL would let an empty string pass, so a missing definition has to be
    // refused here.
    if (reference.definition.empty())
        connection.raise(
            kGeneral, "Bezugssystem <" + reference.name + "> eintragen: es hat keine Definition");
    insertSpatialReference(connection, reference, srsId);
}

// Enters a table as a features layer, in gpkg_contents and in gpkg_geometry_columns. The table's
// earlier entries must be gone (see unregisterTable): table_name is unique in both tables, so a
// second registration fails.
void registerLayer(Connection& connection, const std::string& table, const GeometryColumn& column) {
    const std::string what = "Tabelle <" + table + "> als Kartenebene eintragen";
    const int srsId = srsIdOf(column.srid);
    // Checked here because SQLite enforces the declared foreign keys only on connections that
    // switch them on, and because this message names the missing system.
    if (!hasSpatialReference(connection, srsId))
        connection.raise(kGeneral, what + ": das Bezugssystem " + std::to_string(srsId) +
                                       " ist im GeoPackage nicht eingetragen");
    // This row goes in before the one in gpkg_geometry_columns, whose foreign key refers to it.
    // The table name also serves as identifier. The extent stays NULL until createSpatialIndex or
    // refreshExtents fills it.
    Statement contents = connection.prepare(
        "INSERT INTO gpkg_contents (table_name, data_type, identifier, description, srs_id) "
        "VALUES (?1, 'features', ?1, '', ?2)",
        what);
    bindText(connection, contents.get(), 1, table, what);
    bindInt(connection, contents.get(), 2, srsId, what);
    finish(connection, contents, what);
    Statement columns = connection.prepare(
        "INSERT INTO gpkg_geometry_columns (table_name, column_name, geometry_type_name, srs_id, "
        "z, m) VALUES (?1, ?2, ?3, ?4, ?5, 0)",
        what);
    bindText(connection, columns.get(), 1, table, what);
    bindText(connection, columns.get(), 2, column.name, what);
    bindText(connection, columns.get(), 3, geometryTypeName(column.kind), what);
    bindInt(connection, columns.get(), 4, srsId, what);
    bindInt(connection, columns.get(), 5, column.hasZ ? 1 : 0, what);
    finish(connection, columns, what);
}

// Removes what the metadata says about a table, and its R-trees, but not the table itself. For a
// table that is no layer the statements find nothing and do no harm. Names are compared through
// lower, which in SQLite by default folds ASCII letters only.
void unregisterTable(Connection& connection, const std::string& table) {
    const std::string what = "Kartenebene <" + table + "> austragen";
    std::vector<std::string> geometryColumns;
    {
        // The column names are gathered before anything is dropped or deleted: they are needed for
        // the names of the R-trees, and the rows they come from are deleted further down.
        Statement statement = connection.prepare(
            "SELECT column_name FROM gpkg_geometry_columns WHERE lower(table_name) = lower(?1)",
            what);
        bindText(connection, statement.get(), 1, table, what);
        int rc;
        while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW)
            geometryColumns.push_back(columnText(statement.get(), 0));
        if (rc != SQLITE_DONE) connection.raiseSqlite(rc, what);
    }
    for (const std::string& column : geometryColumns)
        connection.runSchemaChange(
            "DROP TABLE IF EXISTS " + quoteIdentifier(rtreeName(table, column)), what);
    // The table is optional, and preparing a DELETE on a missing table would fail. The code lists
    // in gpkg_data_column_constraints stay, as they belong to a list name that other tables may
    // use too.
    if (hasDataColumns(connection, what)) {
        Statement statement = connection.prepare(
            "DELETE FROM gpkg_data_columns WHERE lower(table_name) = lower(?1)", what);
        bindText(connection, statement.get(), 1, table, what);
        finish(connection, statement, what);
    }
    // gpkg_contents comes last because gpkg_geometry_columns refers to it; with foreign keys
    // enforced, the reverse order would be refused.
    for (const char* sql : {"DELETE FROM gpkg_extensions WHERE lower(table_name) = lower(?1)",
                            "DELETE FROM gpkg_geometry_columns WHERE lower(table_name) = lower(?1)",
                            "DELETE FROM gpkg_contents WHERE lower(table_name) = lower(?1)"}) {
        Statement statement = connection.prepare(sql, what);
        bindText(connection, statement.get(), 1, table, what);
        finish(connection, statement, what);
    }
}

// How a layer's geometry column was registered, for writing into an existing table. Nothing is
// returned both for a table that is no layer and for one whose geometry type geometryKindOf does
// not know.
std::optional<LayerColumn> layerColumn(Connection& connection, const std::string& table) {
    const std::string what = "Geometriespalte der Tabelle <" + table + "> lesen";
    Statement statement = connection.prepare(
        "SELECT column_name, geometry_type_name, srs_id, z FROM gpkg_geometry_columns WHERE "
        "lower(table_name) = lower(?1)",
        what);
    bindText(connection, statement.get(), 1, table, what);
    int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) connection.raiseSqlite(rc, what);
    std::optional<geometry::Kind> kind = geometryKindOf(columnText(statement.get(), 1));
    if (!kind) return std::nullopt;  // a kind this writer does not make
    LayerColumn column;
    column.name = columnText(statement.get(), 0);
    column.kind = *kind;
    column.srsId = sqlite3_column_int(statement.get(), 2);
    column.hasZ = sqlite3_column_int(statement.get(), 3) == 1;
    return column;
}

// Builds the R-tree of a layer from the rows present, then adds the triggers that keep it current,
// the entry in gpkg_extensions and the layer's extent. The table must have a primary key. Since
// the triggers call ST_MinX and its kin, later writes to the table need a connection that has
// these functions.
void createSpatialIndex(Connection& connection, const std::string& table,
                        const std::string& column) {
    const std::string what = "R-Baum-Index der Tabelle <" + table + "> (" + column + ")";
    // The key column: the table's integer primary key, which the triggers and readers use.
    std::string key;
    {
        Statement info =
            connection.prepare("SELECT name FROM pragma_table_info(?1) WHERE pk = 1", what);
        bindText(connection, info.get(), 1, table, what);
        int rc = sqlite3_step(info.get());
        if (rc == SQLITE_ROW) key = columnText(info.get(), 0);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) connection.raiseSqlite(rc, what);
    }
    if (key.empty())
        connection.raise(kGeneral, what + ": die Tabelle hat keinen Prim\xE4rschl\xFCssel");

    const std::string rtree = quoteIdentifier(rtreeName(table, column));
    const std::string t = quoteIdentifier(table);
    const std::string c = quoteIdentifier(column);
    const std::string i = quoteIdentifier(key);
    // An index of that name is replaced, not extended, so entries of rows that have since gone do
    // not survive.
    connection.runSchemaChange("DROP TABLE IF EXISTS " + rtree, what);
    connection.runSchemaChange(
        "CREATE VIRTUAL TABLE " + rtree + " USING rtree(id, minx, maxx, miny, maxy)", what);

    // The rows' envelopes are in their blobs' headers: no geometry function is needed to fill
    // the index, and the layer's extent comes with them. The R-tree is packed from all of them
    // at once; should its tables not be laid out as the packing expects, the rows go in one by
    // one.
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    // The extent starts inverted, from plus to minus infinity, so that the first envelope replaces
    // both limits. If it is still inverted at the end, no row had an envelope.
    double maxX = -minX, maxY = -minX;
    std::vector<RtreeEntry> entries;
    // A layer made in this run has the envelopes of its rows in its log already.
    std::shared_ptr<EnvelopeLog> log = connection.takeEnvelopeLog(table);
    std::optional<EnvelopeLog::Taken> taken;
    // take gives nothing if the log was spoiled or a row was written twice. The blobs are then
    // read back, just as when the table has no log.
    if (log) taken = log->take();
    log.reset();
    if (taken) {
        entries = std::move(taken->entries);
        // Without an extent no logged row had an envelope, and the limits stay inverted, as they
        // do after reading a table without usable blobs.
        if (taken->extent) {
            minX = taken->extent->minX;
            maxX = taken->extent->maxX;
            minY = taken->extent->minY;
            maxY = taken->extent->maxY;
        }
        taken.reset();
    } else {
        Statement rows = connection.prepare(
            "SELECT " + i + ", " + c + " FROM " + t + " WHERE " + c + " IS NOT NULL", what);
        int rc;
        while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
            // The blob is fetched before its size, the order SQLite advises, since
            // sqlite3_column_blob may convert the value. The pointer holds only until the next
            // step; blobEnvelope copies the limits out before that.
            const auto* blob =
                static_cast<const unsigned char*>(sqlite3_column_blob(rows.get(), 1));
            std::optional<Box> box = blobEnvelope(blob, sqlite3_column_bytes(rows.get(), 1));
            // An empty geometry, or one without an envelope, gets no index entry and does not
            // touch the extent.
            if (!box) continue;
            minX = std::min(minX, box->minX);
            maxX = std::max(maxX, box->maxX);
            minY = std::min(minY, box->minY);
            maxY = std::max(maxY, box->maxY);
            // The entry gets limits widened to float, while the extent above is taken from the
            // doubles and stays exact.
            entries.push_back(rtreeEntry(sqlite3_column_int64(rows.get(), 0), box->minX, box->maxX,
                                         box->minY, box->maxY));
        }
        if (rc != SQLITE_DONE) connection.raiseSqlite(rc, what);
    }
    if (!packRtree(connection, rtreeName(table, column), entries, what)) {
        Statement insert = connection.prepare(
            "INSERT INTO " + rtree + " (id, minx, maxx, miny, maxy) VALUES (?1, ?2, ?3, ?4, ?5)",
            what);
        for (const RtreeEntry& entry : entries) {
            bindInt(connection, insert.get(), 1, entry.id, what);
            // The limits are floats already, so the R-tree module's own rounding leaves them
            // unchanged. Both ways of filling the index thus store the same envelopes.
            bindReal(connection, insert.get(), 2, entry.minX, what);
            bindReal(connection, insert.get(), 3, entry.maxX, what);
            bindReal(connection, insert.get(), 4, entry.minY, what);
            bindReal(connection, insert.get(), 5, entry.maxY, what);
            connection.beforeRow();
            int step = sqlite3_step(insert.get());
            // The reset comes before the result is tested, so that the next pass can bind again:
            // SQLite refuses to bind to a statement that has been stepped and not reset. The
            // result is kept in step meanwhile.
            sqlite3_reset(insert.get());
            if (step != SQLITE_DONE) connection.raiseSqlite(step, what);
        }
    }
    entries = {};

    // The triggers of the extension, as the standard gives them.
    const std::string name = rtreeName(table, column);
    const std::string values = "VALUES (NEW." + i + ", ST_MinX(NEW." + c + "), ST_MaxX(NEW." + c +
                               "), ST_MinY(NEW." + c + "), ST_MaxY(NEW." + c + "))";
    // given and none split the new geometry into "has something to index" and "has nothing". For a
    // value that is no GeoPackage blob ST_IsEmpty returns NULL; both conditions are then NULL, and
    // a trigger guarded by one of them does not fire.
    const std::string given = "(NEW." + c + " NOT NULL AND NOT ST_IsEmpty(NEW." + c + "))";
    const std::string none = "(NEW." + c + " ISNULL OR ST_IsEmpty(NEW." + c + "))";
    // The four update triggers cover the id kept or changed, each with a geometry to index or
    // none. If row 7 becomes row 9 with a geometry, update3 deletes entry 7 and writes entry 9; if
    // it has none, update4 deletes both. With the id kept, update1 replaces the entry and update2
    // deletes it.
    const std::string triggers[] = {
        "CREATE TRIGGER " + quoteIdentifier(name + "_insert") + " AFTER INSERT ON " + t + " WHEN " +
            given + " BEGIN INSERT OR REPLACE INTO " + rtree + " " + values + "; END",
        "CREATE TRIGGER " + quoteIdentifier(name + "_update1") + " AFTER UPDATE OF " + c + " ON " +
            t + " WHEN OLD." + i + " = NEW." + i + " AND " + given +
            " BEGIN INSERT OR REPLACE INTO " + rtree + " " + values + "; END",
        "CREATE TRIGGER " + quoteIdentifier(name + "_update2") + " AFTER UPDATE OF " + c + " ON " +
            t + " WHEN OLD." + i + " = NEW." + i + " AND " + none + " BEGIN DELETE FROM " + rtree +
            " WHERE id = OLD." + i + "; END",
        "CREATE TRIGGER " + quoteIdentifier(name + "_update3") + " AFTER UPDATE ON " + t +
            " WHEN OLD." + i + " != NEW." + i + " AND " + given + " BEGIN DELETE FROM " + rtree +
            " WHERE id = OLD." + i + "; INSERT OR REPLACE INTO " + rtree + " " + values + "; END",
        "CREATE TRIGGER " + quoteIdentifier(name + "_update4") + " AFTER UPDATE ON " + t +
            " WHEN OLD." + i + " != NEW." + i + " AND " + none + " BEGIN DELETE FROM " + rtree +
            " WHERE id IN (OLD." + i + ", NEW." + i + "); END",
        "CREATE TRIGGER " + quoteIdentifier(name + "_delete") + " AFTER DELETE ON " + t +
            " WHEN old." + c + " NOT NULL BEGIN DELETE FROM " + rtree + " WHERE id = OLD." + i +
            "; END",
    };
    for (const std::string& trigger : triggers) connection.runSchemaChange(trigger, what);

    // The table, column and extension name are unique together, so making the index again replaces
    // this row. The scope write-only tells programs that merely read the file that they may ignore
    // the extension.
    Statement extension = connection.prepare(
        "INSERT OR REPLACE INTO gpkg_extensions (table_name, column_name, extension_name, "
        "definition, scope) VALUES (?1, ?2, 'gpkg_rtree_index', "
        "'http://www.geopackage.org/spec120/#extension_rtree', 'write-only')",
        what);
    bindText(connection, extension.get(), 1, table, what);
    bindText(connection, extension.get(), 2, column, what);
    finish(connection, extension, what);

    Statement extent = connection.prepare(
        "UPDATE gpkg_contents SET min_x = ?2, min_y = ?3, max_x = ?4, max_y = ?5, last_change = "
        "strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE lower(table_name) = lower(?1)",
        what);
    bindText(connection, extent.get(), 1, table, what);
    // For a layer without envelopes the four slots stay unbound, which SQLite treats as NULL, and
    // the extent is stored as unknown instead of as infinities. The slots run min x, min y, max x,
    // max y, unlike the order in Box.
    if (minX <= maxX) {
        bindReal(connection, extent.get(), 2, minX, what);
        bindReal(connection, extent.get(), 3, minY, what);
        bindReal(connection, extent.get(), 4, maxX, what);
        bindReal(connection, extent.get(), 5, maxY, what);
    }
    finish(connection, extent, what);
}

// Links a layer's column to a list of codes. The list is stored once under its name and can serve
// several columns, so a later call with the same list name replaces its codes for all of them.
void describeCodes(Connection& connection, const std::string& table, const std::string& column,
                   const std::string& list, const std::vector<CodedValue>& values) {
    const std::string what = "Codes der Spalte <" + column + "> in <" + table + "> beschreiben";
    {
        Statement layer = connection.prepare(
            "SELECT 1 FROM gpkg_contents WHERE lower(table_name) = lower(?1)", what);
        bindText(connection, layer.get(), 1, table, what);
        const int rc = sqlite3_step(layer.get());
        // A table that is not in gpkg_contents is no layer: nothing is written, and the file does
        // not get the extension's tables on its account.
        if (rc == SQLITE_DONE) return;
        if (rc != SQLITE_ROW) connection.raiseSqlite(rc, what);
    }
    // The extension's tables are made with the first column described, so that a file without
    // coded columns does not declare an extension it does not use.
    if (!hasDataColumns(connection, what)) {
        connection.runSchemaChange(
            "CREATE TABLE IF NOT EXISTS gpkg_data_columns (table_name TEXT NOT NULL, column_name "
            "TEXT NOT NULL, name TEXT, title TEXT, description TEXT, mime_type TEXT, "
            "constraint_name TEXT, CONSTRAINT pk_gdc PRIMARY KEY (table_name, column_name), "
            "CONSTRAINT gdc_tn UNIQUE (table_name, name))",
            what);
        connection.runSchemaChange(
            "CREATE TABLE IF NOT EXISTS gpkg_data_column_constraints (constraint_name TEXT NOT "
            "NULL, constraint_type TEXT NOT NULL, value TEXT, min NUMERIC, min_is_inclusive "
            "BOOLEAN, max NUMERIC, max_is_inclusive BOOLEAN, description TEXT, CONSTRAINT "
            "gdcc_ntv UNIQUE (constraint_name, constraint_type, value))",
            what);
        // The extension is declared once for each of its two tables, with no column. SQLite counts
        // NULLs as different in a UNIQUE constraint, so the constraint would not stop a second
        // such row; NOT EXISTS does.
        for (const char* extended : {"gpkg_data_columns", "gpkg_data_column_constraints"}) {
            Statement extension = connection.prepare(
                "INSERT INTO gpkg_extensions (table_name, column_name, extension_name, "
                "definition, scope) SELECT ?1, NULL, 'gpkg_schema', "
                "'http://www.geopackage.org/spec131/#extension_schema', 'read-write' WHERE NOT "
                "EXISTS (SELECT 1 FROM gpkg_extensions WHERE table_name = ?1 AND "
                "extension_name = 'gpkg_schema')",
                what);
            bindText(connection, extension.get(), 1, extended, what);
            finish(connection, extension, what);
        }
    }
    // The old codes go first. Otherwise a code that was there before would break the constraint
    // gdcc_ntv, and codes dropped from the list would remain.
    Statement forget = connection.prepare(
        "DELETE FROM gpkg_data_column_constraints WHERE constraint_name = ?1", what);
    bindText(connection, forget.get(), 1, list, what);
    finish(connection, forget, what);
    // One row for each code: code 3 with the text "red" in the list "colour" becomes ('colour',
    // 'enum', '3', 'red'). A code that occurs twice in values breaks the unique constraint and
    // fails.
    for (const CodedValue& value : values) {
        Statement entry = connection.prepare(
            "INSERT INTO gpkg_data_column_constraints (constraint_name, constraint_type, value, "
            "description) VALUES (?1, 'enum', ?2, ?3)",
            what);
        bindText(connection, entry.get(), 1, list, what);
        bindText(connection, entry.get(), 2, std::to_string(value.code), what);
        bindText(connection, entry.get(), 3, value.text, what);
        finish(connection, entry, what);
    }
    // The table name is taken from gpkg_contents, in the spelling registered there, because the
    // caller's may differ in case. A column described before gets the new list in place of the old
    // one.
    Statement described = connection.prepare(
        "INSERT OR REPLACE INTO gpkg_data_columns (table_name, column_name, name, "
        "constraint_name) VALUES ((SELECT table_name FROM gpkg_contents WHERE lower(table_name) = "
        "lower(?1)), ?2, ?2, ?3)",
        what);
    bindText(connection, described.get(), 1, table, what);
    bindText(connection, described.get(), 2, column, what);
    bindText(connection, described.get(), 3, list, what);
    finish(connection, described, what);
}

namespace {
// ST_MinX and its kin: the value of the blob's envelope at `which`, NULL for an empty geometry,
// one without an envelope, or no blob.
template <int which>
void envelopeValue(sqlite3_context* context, int, sqlite3_value** values) {
    const auto* blob = static_cast<const unsigned char*>(sqlite3_value_blob(values[0]));
    std::optional<Box> box = blobEnvelope(blob, sqlite3_value_bytes(values[0]));
    // NULL rather than a number matters to refreshExtents: min and max skip NULLs, so such rows do
    // not distort the extent.
    if (!box) return sqlite3_result_null(context);
    // The order must match the template arguments in registerFunctions: 0 is min x, 1 max x, 2 min
    // y, 3 max y.
    const double limits[] = {box->minX, box->maxX, box->minY, box->maxY};
    sqlite3_result_double(context, limits[which]);
}

// Answers from the empty flag in the blob's header, without reading the geometry. What is no
// GeoPackage blob, SQL NULL included, gives NULL and not 0.
void isEmpty(sqlite3_context* context, int, sqlite3_value** values) {
    const auto* blob = static_cast<const unsigned char*>(sqlite3_value_blob(values[0]));
    const int size = sqlite3_value_bytes(values[0]);
    if (!blob || size < 8 || blob[0] != 'G' || blob[1] != 'P') return sqlite3_result_null(context);
    sqlite3_result_int(context, (blob[3] & 0x10) ? 1 : 0);
}
}  // namespace

// SQLite keeps such functions for one connection and not in the file, so each connection that
// writes to an indexed layer has to register them again. They take one argument and are declared
// deterministic, as their result depends on the blob alone.
void registerFunctions(Connection& connection) {
    struct Function {
        const char* name;
        void (*call)(sqlite3_context*, int, sqlite3_value**);
    };
    const Function functions[] = {{"ST_MinX", envelopeValue<0>},
                                  {"ST_MaxX", envelopeValue<1>},
                                  {"ST_MinY", envelopeValue<2>},
                                  {"ST_MaxY", envelopeValue<3>},
                                  {"ST_IsEmpty", isEmpty}};
    for (const Function& f : functions) {
        const int rc = sqlite3_create_function_v2(connection.handle(), f.name, 1,
                                                  SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                  f.call, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            connection.raiseSqlite(rc, std::string("Funktion ") + f.name + " anmelden");
    }
}

// Computes the extent of all registered layers anew, reading the rows of each, and sets
// last_change. A layer without rows, or without envelopes, gets NULL limits, because min and max
// over nothing are NULL.
void refreshExtents(Connection& connection) {
    const std::string what = "Ausdehnung der Kartenebenen nachtragen";
    std::vector<std::pair<std::string, std::string>> layers;
    {
        Statement rows =
            connection.prepare("SELECT table_name, column_name FROM gpkg_geometry_columns", what);
        int rc;
        // The list is read to its end before the updates begin, so that no query on the metadata
        // is still running while they change it.
        while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW)
            layers.emplace_back(
                utf8ToCp1252(reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 0))),
                utf8ToCp1252(reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 1))));
        if (rc != SQLITE_DONE) connection.raiseSqlite(rc, what);
    }
    // From the blobs' own envelopes: the R-tree keeps its limits only to single precision.
    for (const auto& [table, column] : layers) {
        const std::string c = quoteIdentifier(column);
        // One subquery gives all four limits, so each table is scanned once. The prefix main.
        // makes sure that the file's own table is read, since SQLite would otherwise prefer a
        // temporary table of the same name.
        Statement update = connection.prepare(
            "UPDATE gpkg_contents SET (min_x, min_y, max_x, max_y) = (SELECT min(ST_MinX(" + c +
                ")), min(ST_MinY(" + c + ")), max(ST_MaxX(" + c + ")), max(ST_MaxY(" + c +
                ")) FROM main." + quoteIdentifier(table) +
                "), last_change = strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE lower(table_name) = "
                "lower(?1)",
            what);
        bindText(connection, update.get(), 1, table, what);
        finish(connection, update, what);
    }
}

}  // namespace engine::sqlite::gpkg
