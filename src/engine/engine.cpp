/*
 * Chooses the database backend for a target string and supplies the behaviour a backend inherits
 * when it does not override a method. newDatabase tests for a PostgreSQL URI, any other URI and a
 * GeoPackage file, and takes what remains as a plain SQLite file. The inherited methods either
 * refuse with an EngineError or, like hasTable and createIndexes, do their work through
 * openTableDef. EngineSession keeps SQLite running while at least one session exists.
 */
#include "engine/engine.h"

#include <sqlite3.h>

#include <mutex>

#include "basics/ftools.h"
#include "basics/textconv.h"
#include "engine/pg_database.h"
#include "engine/pg_uri.h"
#include "engine/sqlite_database.h"

namespace engine {
namespace {

// Sessions may nest (a test inside a run, say): SQLite is shut down by the last one only.
std::mutex sessionMutex;
// Guarded by sessionMutex. SQLite is started on the step from 0 to 1 and shut down on the step
// back to 0.
int sessionCount = 0;

// "scheme://..." names a server database; anything else is a file path.
bool isUri(const std::string& target) {
    auto separator = target.find("://");
    if (separator == std::string::npos || separator < 2) return false;
    for (size_t i = 0; i < separator; ++i) {
        const char c = target[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other)) return false;
    }
    return true;
}

}  // namespace

namespace {
// A backend that stores map layers must override the methods below that call this. Being noreturn,
// it lets openGeometryUpdater do without a return value.
[[noreturn]] void noLayers() {
    throw EngineError(kGeneral, "Dieses Ziel speichert keine Kartenebenen");
}
}  // namespace

void Recordset::setGeometry(int, const geometry::Geometry&) { noLayers(); }
void TableDef::addGeometryColumn(const GeometryColumn&) { noLayers(); }
void Database::addSpatialReference(const SpatialReference&) { noLayers(); }
std::unique_ptr<GeometryUpdater> Database::openGeometryUpdater(const std::string&,
                                                               const std::string&,
                                                               const std::string&,
                                                               const RowFilter&) {
    noLayers();
}

std::vector<ColumnDescription> Database::columnsOf(const std::string& table) {
    throw EngineError(kGeneral,
                      "Spalten der Tabelle <" + table + "> lesen: dieses Ziel kann es nicht");
}

void Database::deleteRows(const std::string& table, const std::string&, const std::string&) {
    throw EngineError(kGeneral,
                      "Zeilen der Tabelle <" + table + "> l\xF6schen: dieses Ziel kann es nicht");
}

bool Database::hasTable(const std::string& name) {
    // Existence is tested by opening the definition. Only kNotFound means no; other failures are
    // passed on, so that a failed access is not mistaken for a missing table.
    try {
        openTableDef(name)->close();
        return true;
    } catch (const EngineError& error) {
        if (error.number() == kNotFound) return false;
        throw;
    }
}

// Gives one outcome per request, in the same order. Entries behind the failure that ended the loop
// keep their initial value, just like those of created indexes, so a caller must look for that
// failure before it counts the rest as done.
IndexOutcomes Database::createIndexes(const std::vector<IndexRequest>& requests) {
    IndexOutcomes outcomes(requests.size());
    std::unique_ptr<TableDef> definition;  // of the table of the request before
    for (size_t i = 0; i < requests.size(); ++i) {
        const IndexRequest& request = requests[i];
        try {
            if (!request.referencedTable.empty())
                throw EngineError(kGeneral, "Fremdschl\xFCssel <" + request.name +
                                                ">: dieses Ziel kann keine erstellen");
            // Neighbouring requests for the same table share one definition, so grouping them by
            // table saves opening it again. For the first request definition is null, which keeps
            // requests[i - 1] from being read at i = 0.
            if (!definition || requests[i - 1].table != request.table) {
                if (definition) definition->close();
                // Cleared before the next open: if that throws, the definition already closed must
                // not be closed again after the loop.
                definition.reset();
                definition = openTableDef(request.table);
            }
            definition->createIndex(request.name, request.columns, request.primary, request.unique);
        } catch (const EngineError& error) {
            outcomes[i] = error;
            // A duplicate key concerns the data under this one index, so the next request is still
            // tried; any other failure ends the work.
            if (error.number() != kDuplicateKey) break;
        }
    }
    if (definition) definition->close();
    return outcomes;
}

EngineSession::EngineSession() {
    std::lock_guard<std::mutex> lock(sessionMutex);
    if (sessionCount == 0) {
        // SQLite's allocation statistics take a global mutex on every allocation; nothing
        // here reads them. Refused harmlessly when SQLite is already running.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        // The configuration call has to come before this, as SQLite accepts it only while it is
        // not initialized.
        int rc = sqlite3_initialize();
        if (rc != SQLITE_OK)
            throw EngineError(
                kGeneral, std::string("SQLite kann nicht gestartet werden: ") + sqlite3_errstr(rc));
    }
    // Reached only with SQLite running. A failed start throws before it, so the count stays 0 and
    // the next session tries again.
    ++sessionCount;
}

EngineSession::~EngineSession() {
    std::lock_guard<std::mutex> lock(sessionMutex);
    // SQLite requires its connections to be closed before the shutdown, so databases must not
    // outlive the last session.
    if (--sessionCount == 0) sqlite3_shutdown();
}

bool isServerTarget(const std::string& target) { return isUri(target); }

bool isGeoPackageTarget(const std::string& target) {
    constexpr std::string_view kGpkg = ".gpkg";
    // A bare ".gpkg" has no name before the ending and is not counted. The ending is compared in
    // lower case, so "Karte.GPKG" is.
    if (isUri(target) || target.size() <= kGpkg.size()) return false;
    return asciiLower(std::string_view(target).substr(target.size() - kGpkg.size())) == kGpkg;
}

bool targetHoldsPassword(const std::string& target) {
    // A password is present exactly when taking it out changes the text.
    return pg::isPostgresUri(target) && pg::withoutPassword(target) != target;
}

std::unique_ptr<Database> newDatabase(const std::string& target, const TargetOptions& options) {
    // Must come before the isUri test, which would refuse a PostgreSQL URI as an unsupported kind
    // of target.
    if (pg::isPostgresUri(target)) return pg::newPgDatabase(target, options);
    if (isUri(target)) {
        // The target is shown as the run shows it: a password in it stays out of the message.
        throw EngineError(kCannotOpen, "Datenbank <" + pg::withoutPassword(target) +
                                           ">: diese Art von Ziel wird nicht unterst\xFCtzt");
    }
    // From here on the target is a file path. Options that only a server can honour are refused
    // rather than ignored, so the caller does not get a database without them.
    if (!options.schema.empty())
        throw EngineError(kCannotOpen, "Datenbank <" + target + ">: ein Schema (<" +
                                           options.schema +
                                           ">) gibt es nur in einer PostgreSQL-Datenbank");
    if (options.postgis)
        throw EngineError(kCannotOpen, "Datenbank <" + target +
                                           ">: PostGIS-Kartenebenen gibt es nur in einer "
                                           "PostgreSQL-Datenbank");
    // Tested before the plain SQLite case, which takes every path that is left.
    if (isGeoPackageTarget(target))
        return sqlite::newGeoPackageDatabase(target, options.turnFile, options.transferBytes);
    return sqlite::newSqliteDatabase(target, options.turnFile, options.transferBytes);
}

std::unique_ptr<Database> newMemoryDatabase() { return sqlite::newSqliteMemoryDatabase(); }

std::string proposedTarget(const std::string& transferFile) {
    // The folder is kept, since only the last component is cut, at its first dot: "data/a.b.c"
    // gives "data/a" plus the extension.
    return FTfname::base(transferFile) + kFileExtension;
}

}  // namespace engine
