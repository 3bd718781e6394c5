#include "engine/pg_geometry_updater.h"

#include <atomic>

#include "basics/textconv.h"
#include "engine/identifiers.h"
#include "engine/pg_binary.h"
#include "engine/pg_postgis.h"

namespace engine::pg {
namespace {

// Temporary tables belong to their session; the number keeps several updaters of one
// connection apart.
std::atomic<unsigned> updaterCount{0};

}  // namespace

PgGeometryUpdater::PgGeometryUpdater(std::shared_ptr<Connection> connection, std::string table,
                                     const std::string& keyColumn, const std::string& geomColumn,
                                     const RowFilter& filter)
    : connection_(std::move(connection)), table_(std::move(table)) {
    Connection& c = *connection_;
    const PostgisInfo* postgis = c.postgis();
    if (!postgis) c.raise(kGeneral, "Dieses Ziel speichert keine Kartenebenen");
    if (!hasTable(c, table_)) raiseNoTable(c, table_);
    const std::string what = "Geometrie der Tabelle <" + table_ + "> nachtragen";
    const ColumnInfo* key = nullptr;
    const ColumnInfo* geometry = nullptr;
    bool filterFound = filter.column.empty();
    const std::vector<ColumnInfo> columns = tableColumns(c, table_);
    for (const ColumnInfo& info : columns) {
        if (info.name == keyColumn) key = &info;
        if (info.name == geomColumn) geometry = &info;
        filterFound = filterFound || info.name == filter.column;
    }
    if (!filterFound)
        c.raise(kNoColumn, what + ": die Spalte <" + filter.column + "> gibt es nicht");
    if (!key) c.raise(kNoColumn, what + ": die Spalte <" + keyColumn + "> gibt es nicht");
    if (!geometry) c.raise(kNoColumn, what + ": die Spalte <" + geomColumn + "> gibt es nicht");
    if (key->isGeometry || (key->type != ColumnType::Integer && key->type != ColumnType::Long))
        c.raise(kGeneral, what + ": die Spalte <" + keyColumn + "> h\xE4lt keine ganzen Zahlen");
    if (!geometry->isGeometry)
        c.raise(kGeneral, what + ": die Spalte <" + geomColumn + "> ist keine Geometriespalte");
    geometry_ = *geometry;

    // In a whole load the rows are seen only inside its transaction, on this connection.
    try {
        if (!c.inWhole()) own_ = c.helper();
    } catch (const EngineError&) {
        // The role's or the server's connection limit: the database's connection does it all.
    }
    writer_ = own_ ? own_.get() : &c;
    temporary_ = quoteIdentifier("kolvari_geometrie_" + std::to_string(++updaterCount));
    // A table of the session, none of the schema's.
    writer_->runTableChange("CREATE TEMPORARY TABLE " + temporary_ + " (k bigint, g " +
                                quoteIdentifier(postgis->schema) + ".\"geometry\")",
                            what + ": Hilfstabelle erstellen", temporary_);
    copyStatement_ = "COPY pg_temp." + temporary_ + " (k, g) FROM STDIN (FORMAT binary)";
    const std::string target = quoteIdentifier(geomColumn);
    updateStatement_ = "UPDATE " + c.qualified(table_) + " AS t SET " + target +
                       " = u.g FROM pg_temp." + temporary_ + " AS u WHERE t." +
                       quoteIdentifier(keyColumn) + " = u.k";
    // The statement takes no parameters: the filter's text goes in as a literal escaped by
    // libpq.
    if (!filter.column.empty())
        updateStatement_ += " AND t." + quoteIdentifier(filter.column) + " = " +
                            c.literal(cp1252ToUtf8(filter.value));
    rows_.reserve(kPieceBytes + 4096);
    writer_->addSink(this);
    open_ = true;
}

PgGeometryUpdater::~PgGeometryUpdater() {
    try {
        close();
    } catch (const EngineError&) {
        // A destructor cannot report; the temporary table goes with the session.
    }
    writer_->removeSink(this);
}

void PgGeometryUpdater::set(std::int64_t key, const geometry::Geometry& value) {
    if (!open_) throw EngineError(kGeneral, "Geometrie der Tabelle <" + table_ + ">: geschlossen");
    writer_->requireOpen();
    const std::string problem = geometryProblem(geometry_, value);
    if (!problem.empty())
        connection_->raise(kValueRefused, "Geometrie nicht gespeichert: " + problem + " (Spalte <" +
                                              geometry_.name + ">, Typ " +
                                              shownGeometryType(geometry_.geometry) + ")");
    const int srid = geometry_.geometry.srid;
    const size_t size = ewkbSize(value, srid);
    writer_->beforeRow();
    const size_t start = rows_.size();
    rows_.resize(start + 2 + 4 + 8 + 4 + size);
    char* out = put16(rows_.data() + start, 2);
    out = put64(put32(out, 8), static_cast<std::uint64_t>(key));
    putEwkb(put32(out, static_cast<std::uint32_t>(size)), value, srid);
    if (rows_.size() >= writer_->pieceFor(copyStatement_)) flushRows();
    writer_->afterRow();
}

void PgGeometryUpdater::flushRows() {
    if (rows_.empty()) return;
    // As in a record set: a refused piece is not sent again with the next group.
    std::string piece;
    piece.swap(rows_);
    writer_->copyRows(copyStatement_, piece,
                      "Geometrie der Tabelle <" + table_ + "> zwischenspeichern");
    piece.clear();
    rows_.swap(piece);
}

void PgGeometryUpdater::close() {
    if (!open_) return;
    open_ = false;
    if (!writer_->isOpen()) {
        rows_.clear();
        return;
    }
    // The layer's rows and the geometry for them are both committed before the UPDATE.
    writer_->commit();
    if (own_) connection_->commit();
    // One transaction of its own. The planner knows nothing of the temporary table's rows; left
    // to itself it sorts both tables for a merge join (and compiles the plan), where hashing
    // the keys of the layer's rows and reading the geometry once takes half the time.
    const std::string what = "Geometrie der Tabelle <" + table_ + "> nachtragen";
    writer_->startStatement(
        "SET LOCAL jit = off; SET LOCAL enable_mergejoin = off; SET LOCAL enable_nestloop = off; "
        "SET LOCAL work_mem = '64MB'; " +
        updateStatement_ + "; DROP TABLE pg_temp." + temporary_);
    if (!own_) return writer_->finishStatement(what);
    // From here the database's connection owns it; the updater's own is gone.
    own_->removeSink(this);
    writer_ = connection_.get();
    connection_->addPending(std::move(own_), what);
}

}  // namespace engine::pg
