/*
 * Rewrites the geometries of stored layer rows, addressed by a key column that need not be unique.
 * The constructor refuses unknown columns, reads the matching rows once into a sorted list and
 * prepares one UPDATE by primary key. set() then finds a key's rows by binary search, writes the
 * same blob to each of them and records its envelope where the layer has a log. close() ends the
 * work and commits; after it set() throws.
 */
#include "engine/gpkg_updater.h"

#include <algorithm>

#include "basics/textconv.h"
#include "engine/identifiers.h"
#include "engine/sqlite_schema.h"

namespace engine::sqlite {

GpkgGeometryUpdater::GpkgGeometryUpdater(std::shared_ptr<Connection> connection, std::string table,
                                         const std::string& keyColumn,
                                         const std::string& geomColumn, const RowFilter& filter)
    : connection_(std::move(connection)), table_(std::move(table)) {
    Connection& c = *connection_;
    const std::string what = "Geometrien der Tabelle <" + table_ + "> setzen";
    std::optional<gpkg::LayerColumn> column = gpkg::layerColumn(c, table_);
    if (!column || asciiLower(column->name) != asciiLower(geomColumn))
        c.raise(kNoColumn, what + ": die Geometriespalte <" + geomColumn + "> gibt es nicht");
    column_ = *column;

    // The primary key column carries the updates. Names are compared without ASCII case, as SQLite
    // matches them, and an empty filter column counts as found because it means no filter.
    std::string rowId;
    bool keyFound = false;
    bool filterFound = filter.column.empty();
    for (const ColumnInfo& info : tableColumns(c, table_)) {
        keyFound = keyFound || asciiLower(info.name) == asciiLower(keyColumn);
        filterFound = filterFound || asciiLower(info.name) == asciiLower(filter.column);
        if (info.primaryKey) rowId = info.name;
    }
    if (!keyFound) c.raise(kNoColumn, what + ": die Spalte <" + keyColumn + "> gibt es nicht");
    if (!filterFound)
        c.raise(kNoColumn, what + ": die Spalte <" + filter.column + "> gibt es nicht");
    if (rowId.empty()) c.raise(kGeneral, what + ": die Tabelle hat keinen Prim\xE4rschl\xFCssel");

    // Rows with a NULL key are left out, since sqlite3_column_int64 would read NULL as 0 and they
    // would pass for rows of key 0.
    Statement rows = c.prepare(
        "SELECT " + quoteIdentifier(keyColumn) + ", " + quoteIdentifier(rowId) + " FROM " +
            quoteIdentifier(table_) + " WHERE " + quoteIdentifier(keyColumn) + " IS NOT NULL" +
            (filter.column.empty() ? std::string()
                                   : " AND " + quoteIdentifier(filter.column) + " = ?1"),
        what);
    // Bound with SQLITE_STATIC, so SQLite keeps only the pointer: the text has to live until the
    // last step of the loop below.
    const std::string filterText = cp1252ToUtf8(filter.value);
    if (!filter.column.empty())
        sqlite3_bind_text(rows.get(), 1, filterText.data(), static_cast<int>(filterText.size()),
                          SQLITE_STATIC);
    int rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW)
        rows_.emplace_back(sqlite3_column_int64(rows.get(), 0),
                           sqlite3_column_int64(rows.get(), 1));
    if (rc != SQLITE_DONE) c.raiseSqlite(rc, what);
    // set() searches this list by halves and needs it in key order. Rows read as (7,12), (3,5),
    // (7,4) become (3,5), (7,4), (7,12), so key 7 updates row 4 and then row 12.
    std::sort(rows_.begin(), rows_.end());
    update_ =
        c.prepare("UPDATE " + quoteIdentifier(table_) + " SET " + quoteIdentifier(column_.name) +
                      " = ?1 WHERE " + quoteIdentifier(rowId) + " = ?2",
                  what);
    envelopes_ = c.envelopeLog(table_);
}

GpkgGeometryUpdater::~GpkgGeometryUpdater() {
    try {
        close();
    } catch (const EngineError&) {
        // A destructor cannot report; the database commits the rows when it closes.
    }
}

void GpkgGeometryUpdater::set(std::int64_t key, const geometry::Geometry& value) {
    if (!open_)
        throw EngineError(kGeneral, "Geometrien der Tabelle <" + table_ + "> sind abgeschlossen");
    Connection& c = *connection_;
    c.requireOpen();
    // Checked before the key is looked up, so an unsuitable geometry is refused even when no row
    // has the key.
    const std::string problem = gpkg::geometryProblem(column_, value);
    if (!problem.empty())
        c.raise(kValueRefused, "Geometrie nicht gespeichert: " + problem + " (Tabelle <" + table_ +
                                   ">, Spalte <" + column_.name + ">)");
    // The comparison looks at the key alone; the 0 beside it only fills the pair and plays no
    // part.
    auto [first, last] =
        std::equal_range(rows_.begin(), rows_.end(), std::make_pair(key, std::int64_t(0)),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    // A key without rows is no error: nothing is written and the caller is not told.
    if (first == last) return;
    // Encoded once for all rows of the key. The blob is bound without a copy, so it must stay
    // unchanged until the loop is over.
    gpkg::encode(column_, value, blob_);
    sqlite3_stmt* statement = update_.get();
    for (auto row = first; row != last; ++row) {
        int rc = sqlite3_bind_blob(statement, 1, blob_.data(), static_cast<int>(blob_.size()),
                                   SQLITE_STATIC);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int64(statement, 2, row->second);
        if (rc != SQLITE_OK) c.raiseSqlite(rc, "Geometrie in Tabelle <" + table_ + "> binden");
        c.beforeRow();
        rc = sqlite3_step(statement);
        // Reset before the result is judged, because a statement that was stepped and not reset
        // refuses new bindings; the next row or call can then use it even after a failure.
        sqlite3_reset(statement);
        if (rc != SQLITE_DONE) c.raiseSqlite(rc, "Geometrie in Tabelle <" + table_ + "> speichern");
        // Only a row that was really written reaches the log, under its row id.
        if (envelopes_)
            envelopes_->set(row->second, reinterpret_cast<const unsigned char*>(blob_.data()),
                            static_cast<int>(blob_.size()));
        c.afterRow();
    }
}

void GpkgGeometryUpdater::close() {
    if (!open_) return;
    // Cleared first, so that when a step below throws, the destructor's own close() returns at
    // once instead of trying again.
    open_ = false;
    connection_->settle();  // rows written behind may still be stepped
    update_.reset();
    envelopes_.reset();
    rows_.clear();
    rows_.shrink_to_fit();
    connection_->commit();
}

}  // namespace engine::sqlite
