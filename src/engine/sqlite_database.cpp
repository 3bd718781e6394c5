#include "engine/sqlite_database.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include "basics/ftools.h"
#include "basics/safefile.h"
#include "basics/textconv.h"
#include "engine/gpkg_metadata.h"
#include "engine/gpkg_updater.h"
#include "engine/identifiers.h"
#include "engine/sqlite_connection.h"
#include "engine/sqlite_recordset.h"
#include "engine/sqlite_schema.h"
#include "engine/sqlite_tabledef.h"

namespace engine::sqlite {
namespace {

// The page size of a new file grows with the transfer. Every table and every index takes a page
// of its own however few rows it has, and a model makes hundreds of them: a municipality's
// 1.1 MB transfer (599 tables and indexes) gives 4.3 MB at 4 KiB pages, 11.5 MB at 16 KiB and
// 40 MB at 64 KiB, a GeoPackage 8.4 MB at 4 KiB and 36 MB at 32 KiB. A large transfer fills its
// pages, and larger ones mean fewer page ends to split at, fewer frames in the write-ahead log
// to look up and to copy into the file at the end, fewer calls to write them. On the large
// benchmark file (144 MB), side by side: an SQLite file with 32 KiB pages took 0.93 of the time
// of 4 KiB pages (64 KiB about as 32 KiB), a GeoPackage 0.82 of the processor time (8 KiB 0.89,
// 16 KiB 0.85); a page cache of 32 MiB instead of 16 gained nothing measurable. So a page is the
// largest power of two up to 64 KiB that is at most a 4096th of the transfer: 600 nearly empty
// tables and indexes then take less than a tenth of the file (8 KiB from 32 MiB on, 32 KiB from
// 128 MiB, 64 KiB from 256 MiB).
constexpr int kSmallPageSize = 4096;
constexpr int kLargestPageSize = 65536;
constexpr std::uint64_t kTransferBytesPerPageByte = 4096;

class SqliteDatabase : public Database {
public:
    SqliteDatabase(std::string path, bool inMemory, bool geoPackage, std::string turnFile = {},
                   int pageSize = 0)
        : path_(std::move(path)),
          inMemory_(inMemory),
          geoPackage_(geoPackage),
          turnFile_(std::move(turnFile)),
          pageSize_(pageSize) {}
    ~SqliteDatabase() override {
        try {
            close();
        } catch (const EngineError&) {
            // A destructor cannot report; close() has released the file all the same.
        }
    }

    // Any entry of that name, also a link that leads nowhere: the run asks, and open() refuses.
    bool exists() const override {
        struct stat st;
        return !inMemory_ && ::lstat(osPath(path_).c_str(), &st) == 0;
    }

    void create() override {
        requireClosed();
        if (inMemory_) {
            connection_ = std::make_shared<Connection>(path_, Connection::Mode::Memory);
            connection_->keepSchemaTableShort();
            return;
        }
        refuseLinkOrSpecial("erstellt");
        struct stat st;
        if (::stat(osPath(path_).c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && st.st_size > 0)
            throw EngineError(kCannotOpen, "Datenbank <" + path_ +
                                               "> kann nicht erstellt werden: die Datei gibt es "
                                               "schon");
        connection_ =
            std::make_shared<Connection>(path_, Connection::Mode::Create, turnFile_, pageSize_);
        // A GeoPackage's tables are registered as they are made, which reads the schema table
        // after each: it stays as it is.
        if (!geoPackage_ && turnFile_.empty()) connection_->keepSchemaTableShort();
        if (geoPackage_)
            withConnection([](Connection& c) {
                gpkg::initialize(c);
                gpkg::registerFunctions(c);
            });
    }

    void open() override {
        requireClosed();
        if (inMemory_)
            throw EngineError(kCannotOpen, "Datenbank <" + path_ +
                                               "> kann nicht ge\xF6"
                                               "ffnet werden: sie ist nur im Speicher");
        refuseLinkOrSpecial(
            "ge\xF6"
            "ffnet");
        connection_ = std::make_shared<Connection>(path_, Connection::Mode::Open, turnFile_);
        if (geoPackage_)
            withConnection([](Connection& c) {
                gpkg::adopt(c);
                gpkg::registerFunctions(c);
            });
    }

    void close() override {
        if (!connection_) return;
        std::shared_ptr<Connection> connection = std::move(connection_);
        connection->close();
    }

    bool isOpen() const override { return connection_ != nullptr; }

    void deleteTable(const std::string& name) override {
        Connection& connection = open_();
        std::optional<std::string> table = findTable(connection, name);
        if (!table) raiseNoTable(connection, name);
        // Its indexes go with it.
        connection.runSchemaChange("DROP TABLE " + quoteIdentifier(*table),
                                   "Tabelle <" + name + "> l\xF6schen");
        connection.tableDropped(cp1252ToUtf8(*table));
        connection.spoilEnvelopeLog(*table);
        if (geoPackage_) gpkg::unregisterTable(connection, *table);
    }

    std::unique_ptr<TableDef> openTableDef(const std::string& name) override {
        Connection& connection = open_();
        std::optional<std::string> table = findTable(connection, name);
        if (!table) raiseNoTable(connection, name);
        return std::make_unique<SqliteTableDef>(connection_, *table, true, geoPackage_);
    }

    bool hasTable(const std::string& name) override { return findTable(open_(), name).has_value(); }

    std::unique_ptr<TableDef> createTableDef(const std::string& name) override {
        Connection& connection = open_();
        checkName(connection, name, "Tabelle");
        // The table will be spelt so once it is made; a table of the name that is there already
        // keeps its spelling (and append fails).
        if (!findTable(connection, name)) connection.tableMade(cp1252ToUtf8(name));
        return std::make_unique<SqliteTableDef>(connection_, name, false, geoPackage_);
    }

    std::unique_ptr<Recordset> openRecordset(const std::string& name) override {
        Connection& connection = open_();
        std::optional<std::string> table = findTable(connection, name);
        if (!table) raiseNoTable(connection, name);
        std::optional<gpkg::LayerColumn> layer;
        if (geoPackage_) layer = gpkg::layerColumn(connection, *table);
        return std::make_unique<SqliteRecordset>(connection_, *table, std::move(layer));
    }

    std::string displayName() const override { return path_; }

    void beginSchema() override { open_().beginSchema(); }
    void endSchema() override { open_().endSchema(); }
    void abortSchema() noexcept override {
        if (connection_) connection_->abortSchema();
    }

    bool hasLayers() const override { return geoPackage_; }

    void describeCodes(const std::string& table, const std::string& column, const std::string& list,
                       const std::vector<CodedValue>& values) override {
        if (geoPackage_) gpkg::describeCodes(open_(), table, column, list, values);
    }

    void addSpatialReference(const SpatialReference& reference) override {
        if (!geoPackage_) Database::addSpatialReference(reference);
        gpkg::addSpatialReference(open_(), reference);
    }

    std::unique_ptr<GeometryUpdater> openGeometryUpdater(const std::string& table,
                                                         const std::string& keyColumn,
                                                         const std::string& geomColumn,
                                                         const RowFilter& filter) override {
        if (!geoPackage_)
            return Database::openGeometryUpdater(table, keyColumn, geomColumn, filter);
        Connection& connection = open_();
        std::optional<std::string> found = findTable(connection, table);
        if (!found) raiseNoTable(connection, table);
        connection.stage(*found);
        return std::make_unique<GpkgGeometryUpdater>(connection_, *found, keyColumn, geomColumn,
                                                     filter);
    }

    std::vector<ColumnDescription> columnsOf(const std::string& table) override {
        Connection& connection = open_();
        std::optional<std::string> found = findTable(connection, table);
        if (!found) raiseNoTable(connection, table);
        std::optional<gpkg::LayerColumn> layer;
        if (geoPackage_) layer = gpkg::layerColumn(connection, *found);
        std::vector<ColumnDescription> columns;
        for (const ColumnInfo& info : tableColumns(connection, *found)) {
            if (info.primaryKey && geoPackage_) continue;
            const bool geometry = layer && asciiLower(layer->name) == asciiLower(info.name);
            columns.push_back({info.name, geometry ? ColumnType::Text : info.type, geometry});
        }
        return columns;
    }

    void beginWholeLoad() override { open_().beginWhole(); }
    void commitWholeLoad() override {
        Connection& connection = open_();
        if (!connection.inWhole()) return;
        // The layers' indexes took the rows as they came; their extents follow them.
        connection.commitWhole([&] {
            if (geoPackage_) gpkg::refreshExtents(connection);
        });
    }

    // Spatial requests become the R-trees of their layers; the others are made as usual, in
    // the same order and under the same rule of stopping.
    IndexOutcomes createIndexes(const std::vector<IndexRequest>& requests) override {
        IndexOutcomes outcomes(requests.size());
        size_t i = 0;
        while (i < requests.size()) {
            if (!requests[i].spatial) {
                size_t end = i;
                while (end < requests.size() && !requests[end].spatial) ++end;
                std::vector<IndexRequest> plain(requests.begin() + static_cast<long>(i),
                                                requests.begin() + static_cast<long>(end));
                IndexOutcomes done = Database::createIndexes(plain);
                for (size_t k = 0; k < done.size(); ++k) {
                    outcomes[i + k] = done[k];
                    if (done[k] && done[k]->number() != kDuplicateKey) return outcomes;
                }
                i = end;
                continue;
            }
            try {
                makeSpatialIndex(requests[i]);
            } catch (const EngineError& error) {
                outcomes[i] = error;
                if (error.number() != kDuplicateKey) return outcomes;
            }
            ++i;
        }
        return outcomes;
    }

    void deleteRows(const std::string& table, const std::string& column,
                    const std::string& value) override {
        Connection& connection = open_();
        std::optional<std::string> found = findTable(connection, table);
        if (!found) raiseNoTable(connection, table);
        connection.spoilEnvelopeLog(*found);
        if (connection.staging()) {
            connection.deleteWhenCopying(*found, column, value);
            return;
        }
        const std::string what = "Zeilen der Tabelle <" + table + "> l\xF6schen";
        ReusedStatement statement = connection.reuse(
            "DELETE FROM " + quoteIdentifier(*found) + " WHERE " + quoteIdentifier(column) + " = ?",
            what);
        const std::string text = cp1252ToUtf8(value);
        connection.beforeRow();
        sqlite3_bind_text(statement.get(), 1, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        const int rc = sqlite3_step(statement.get());
        if (rc != SQLITE_DONE) connection.raiseSqlite(rc, what);
        connection.afterRow();
    }

private:
    // A failure while the GeoPackage is set up leaves the database closed.
    template <class Action>
    void withConnection(Action action) {
        try {
            action(*connection_);
        } catch (...) {
            closeQuietly();
            throw;
        }
    }
    void closeQuietly() noexcept {
        try {
            close();
        } catch (const EngineError&) {
            // The failure that brought us here is the one to report.
        }
    }

    void makeSpatialIndex(const IndexRequest& request) {
        Connection& connection = open_();
        const std::string what = "R-Baum-Index der Tabelle <" + request.table + ">";
        if (!geoPackage_) connection.raise(kGeneral, what + ": dieses Ziel hat keine Kartenebenen");
        if (request.columns.size() != 1)
            connection.raise(kGeneral, what + ": er braucht genau eine Geometriespalte");
        std::optional<std::string> table = findTable(connection, request.table);
        if (!table) raiseNoTable(connection, request.table);
        std::optional<gpkg::LayerColumn> layer = gpkg::layerColumn(connection, *table);
        if (!layer || asciiLower(layer->name) != asciiLower(request.columns.front()))
            connection.raise(kNoColumn, what + ": die Geometriespalte <" + request.columns.front() +
                                            "> gibt es nicht");
        gpkg::createSpatialIndex(connection, *table, layer->name);
    }

    // Whoever may write into the target's folder must not be able to send the rows elsewhere
    // through a link, or have a device or pipe taken for the database.
    void refuseLinkOrSpecial(const char* action) const {
        const std::string problem = FTsafe::problemOf(path_);
        if (!problem.empty())
            throw EngineError(kCannotOpen, "Datenbank <" + path_ + "> kann nicht " + action +
                                               " werden: " + problem);
    }
    Connection& open_() {
        if (!connection_)
            throw EngineError(kGeneral, "Datenbank <" + path_ +
                                            "> ist nicht ge\xF6"
                                            "ffnet");
        return *connection_;
    }
    void requireClosed() const {
        if (connection_)
            throw EngineError(kGeneral, "Datenbank <" + path_ +
                                            "> ist schon ge\xF6"
                                            "ffnet");
    }

    std::string path_;
    bool inMemory_;
    bool geoPackage_;
    std::string turnFile_;
    int pageSize_;
    std::shared_ptr<Connection> connection_;
};

}  // namespace

int pageSizeFor(std::uint64_t transferBytes) {
    int pageSize = kSmallPageSize;
    while (pageSize < kLargestPageSize &&
           transferBytes / kTransferBytesPerPageByte >= static_cast<std::uint64_t>(pageSize) * 2)
        pageSize *= 2;
    return pageSize;
}

std::unique_ptr<Database> newSqliteDatabase(const std::string& path, const std::string& turnFile,
                                            std::uint64_t transferBytes) {
    return std::make_unique<SqliteDatabase>(path, false, false, turnFile,
                                            pageSizeFor(transferBytes));
}

std::unique_ptr<Database> newGeoPackageDatabase(const std::string& path,
                                                const std::string& turnFile,
                                                std::uint64_t transferBytes) {
    return std::make_unique<SqliteDatabase>(path, false, true, turnFile,
                                            pageSizeFor(transferBytes));
}

std::unique_ptr<Database> newSqliteMemoryDatabase() {
    return std::make_unique<SqliteDatabase>(":memory:", true, false);
}

}  // namespace engine::sqlite
