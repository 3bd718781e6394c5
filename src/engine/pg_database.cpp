#include "engine/pg_database.h"

#include "basics/textconv.h"
#include "engine/identifiers.h"
#include "engine/pg_connection.h"
#include "engine/pg_geometry_updater.h"
#include "engine/pg_indexes.h"
#include "engine/pg_postgis.h"
#include "engine/pg_recordset.h"
#include "engine/pg_schema.h"
#include "engine/pg_tabledef.h"
#include "engine/pg_uri.h"

namespace engine::pg {
namespace {

constexpr const char* kDefaultSchema = "public";

class PgDatabase : public Database {
public:
    PgDatabase(std::string uri, const TargetOptions& options)
        : uri_(std::move(uri)),
          schema_(options.schema.empty() ? kDefaultSchema : options.schema),
          shown_(withoutPassword(uri_)),
          layers_(options.postgis),
          // PostGIS may have to be made for the database, before anything else: that waits.
          lockLate_(options.sharedTables && !options.postgis) {}
    ~PgDatabase() override {
        try {
            close();
        } catch (const EngineError&) {
            // A destructor cannot report; close() has ended the connection all the same.
        }
    }

    // A schema that holds tables is an existing target, like an existing file: the run asks
    // before it replaces tables there. The connection made to find out is kept for the run.
    bool exists() const override {
        Connection& connection = probe();
        bool there = hasSchema(connection) && schemaHoldsTables(connection, layers_);
        // Nothing there yet: the run will make the schema and its tables, and another run may
        // be doing so right now. It waits for that one and looks again.
        if (!there && !locked_) {
            lock(connection);
            there = hasSchema(connection) && schemaHoldsTables(connection, layers_);
        }
        return there;
    }

    void create() override {
        requireClosed();
        std::shared_ptr<Connection> connection = take();
        if (hasSchema(*connection) && schemaHoldsTables(*connection, layers_))
            connection->raise(kCannotOpen, "Datenbank <" + displayName() +
                                               "> kann nicht erstellt werden: das Schema <" +
                                               schema_ + "> enth\xE4lt schon Tabellen");
        connection->runSchemaChange("CREATE SCHEMA IF NOT EXISTS " + quoteIdentifier(schema_),
                                    "Schema <" + schema_ + "> erstellen");
        connection_ = std::move(connection);
    }

    // With map layers, PostGIS is made ready before the schema or any table is touched; the
    // probe has already found out whether it can be.
    std::shared_ptr<Connection> take() {
        probe();
        if (layers_) preparePostgis(*probe_, postgis_, displayName());
        return std::move(probe_);
    }

    void open() override {
        requireClosed();
        std::shared_ptr<Connection> connection = take();
        if (!hasSchema(*connection))
            connection->raise(kCannotOpen, "Datenbank <" + displayName() +
                                               "> kann nicht ge\xF6"
                                               "ffnet werden: das Schema <" +
                                               schema_ + "> gibt es nicht");
        connection_ = std::move(connection);
    }

    void close() override {
        probe_.reset();
        if (!connection_) return;
        std::shared_ptr<Connection> connection = std::move(connection_);
        connection->onRows(nullptr, nullptr);
        early_.reset();
        connection->close();
    }

    bool isOpen() const override { return connection_ != nullptr; }

    void deleteTable(const std::string& name) override {
        Connection& connection = open_();
        if (!pg::hasTable(connection, name)) raiseNoTable(connection, name);
        // Its indexes and keys go with it; what other programs built on it stops the drop.
        connection.runTableChange("DROP TABLE " + connection.qualified(name),
                                  "Tabelle <" + name + "> l\xF6schen", name);
    }

    std::unique_ptr<TableDef> openTableDef(const std::string& name) override {
        Connection& connection = open_();
        if (!pg::hasTable(connection, name)) raiseNoTable(connection, name);
        return std::make_unique<PgTableDef>(connection_, name, true);
    }

    bool hasTable(const std::string& name) override { return pg::hasTable(open_(), name); }

    std::unique_ptr<TableDef> createTableDef(const std::string& name) override {
        checkName(open_(), name, "Tabelle");
        return std::make_unique<PgTableDef>(connection_, name, false);
    }

    std::unique_ptr<Recordset> openRecordset(const std::string& name) override {
        Connection& connection = open_();
        if (!pg::hasTable(connection, name)) raiseNoTable(connection, name);
        if (early_) early_->reopened(name);
        return std::make_unique<PgRecordset>(connection_, name);
    }

    std::string displayName() const override {
        return schema_ == kDefaultSchema ? shown_ : shown_ + " (Schema " + schema_ + ")";
    }

    int maxNameBytes() const override { return kMaxNameBytes; }

    void beginSchema() override {
        Connection& connection = open_();
        if (!locked_ && !unlocked_) {
            connection.commit();  // the wait for the lock holds no rows back
            lock(connection);
        }
        connection.beginSchema();
    }
    void endSchema() override { open_().endSchema(); }
    void abortSchema() noexcept override {
        if (connection_) connection_->abortSchema();
    }
    bool hasForeignKeys() const override { return true; }

    void deleteRows(const std::string& table, const std::string& column,
                    const std::string& value) override {
        Connection& connection = open_();
        if (!pg::hasTable(connection, table)) raiseNoTable(connection, table);
        connection.beforeRow();
        connection.run("DELETE FROM " + connection.qualified(table) + " WHERE " +
                           quoteIdentifier(column) + " = $1",
                       {cp1252ToUtf8(value)}, "Zeilen der Tabelle <" + table + "> l\xF6schen");
        connection.afterRow();
    }

    void deleteRows(const std::string& table, const std::string& column,
                    const std::vector<std::string>& values) override {
        Connection& connection = open_();
        if (!pg::hasTable(connection, table)) raiseNoTable(connection, table);
        // One statement: each would cost a round trip to the server.
        std::string list = "{";
        for (const std::string& value : values) {
            list += list.size() > 1 ? ",\"" : "\"";
            for (char c : cp1252ToUtf8(value)) {
                if (c == '"' || c == '\\') list += '\\';
                list += c;
            }
            list += '"';
        }
        list += '}';
        connection.beforeRow();
        connection.run("DELETE FROM " + connection.qualified(table) + " WHERE " +
                           quoteIdentifier(column) + " = ANY ($1::text[])",
                       {list}, "Zeilen der Tabelle <" + table + "> l\xF6schen");
        connection.afterRow();
    }

    // Keys are made outside a schema batch: several connections build them at once, which
    // would wait for the batch's locks, and a key refused for its rows must not undo the
    // others, as a failed statement undoes its whole transaction here. The bracket stays
    // balanced for the caller.
    IndexOutcomes createIndexes(const std::vector<IndexRequest>& requests) override {
        Connection& connection = open_();
        const bool batch = connection.inSchema();
        if (batch) connection.endSchema();
        IndexOutcomes outcomes;
        if (early_) {
            connection.onRows(nullptr, nullptr);
            const EarlyOutcomes made = early_->finish();
            early_.reset();
            outcomes = buildIndexes(connection, requests, kIndexBuilders, &made);
        } else {
            outcomes = buildIndexes(connection, requests);
        }
        if (batch) connection.beginSchema();
        return outcomes;
    }
    // Keys of tables whose rows are in are begun while the next tables' rows are written;
    // not for a whole load, whose rows the other connections do not see before its end.
    void expectIndexes(const std::vector<IndexRequest>& requests) override {
        Connection& connection = open_();
        if (connection.inWhole() || connection.inSchema() || early_) return;
        early_ = std::make_unique<EarlyIndexes>(connection, requests);
        connection.onRows(
            [this](const std::string& table) {
                if (early_) early_->rowsIn(table);
            },
            [this](const std::string& table) {
                if (early_) early_->reopened(table);
            });
    }

    IndexOutcomes createIndexesInBatch(const std::vector<IndexRequest>& requests) override {
        Connection& connection = open_();
        if (!connection.inSchema()) return createIndexes(requests);
        return buildIndexes(connection, requests, 1);
    }

    // Tables and keys are made: other runs may make theirs while this one writes its rows.
    void schemaChangesDone() override {
        if (!locked_) return;
        unlockSchema(open_());
        locked_ = false;
        unlocked_ = true;
    }
    void beginWholeLoad() override { open_().beginWhole(); }
    void commitWholeLoad() override { open_().commitWhole(); }

    std::vector<ColumnDescription> columnsOf(const std::string& table) override {
        Connection& connection = open_();
        if (!pg::hasTable(connection, table)) raiseNoTable(connection, table);
        std::vector<ColumnDescription> columns;
        for (const ColumnInfo& info : tableColumns(connection, table))
            columns.push_back({info.name, info.type, info.isGeometry});
        return columns;
    }

    bool hasLayers() const override { return layers_; }

    void addSpatialReference(const SpatialReference& reference) override {
        if (!layers_) Database::addSpatialReference(reference);
        pg::addSpatialReference(open_(), reference);
    }

    std::unique_ptr<GeometryUpdater> openGeometryUpdater(const std::string& table,
                                                         const std::string& keyColumn,
                                                         const std::string& geomColumn,
                                                         const RowFilter& filter) override {
        if (!layers_) return Database::openGeometryUpdater(table, keyColumn, geomColumn, filter);
        open_();
        if (early_) early_->reopened(table);
        return std::make_unique<PgGeometryUpdater>(connection_, table, keyColumn, geomColumn,
                                                   filter);
    }

private:
    Connection& probe() const {
        if (connection_) return *connection_;
        if (!probe_) {
            // The URI is read once; further connections use what was read.
            if (!target_) target_ = std::make_unique<ConnectTarget>(readUri(uri_));
            auto connection = std::make_shared<Connection>(*target_, schema_);
            checkName(*connection, schema_, "Schema");
            // Held from before the run looks at the schema until its connection closes; a run of
            // a dataset takes it when it changes the schema.
            if (!lockLate_) lock(*connection);
            if (layers_) postgis_ = checkPostgis(*connection, displayName());
            probe_ = std::move(connection);
        }
        return *probe_;
    }
    void lock(Connection& connection) const {
        lockSchema(connection);
        locked_ = true;
    }
    Connection& open_() {
        if (!connection_)
            throw EngineError(kGeneral, "Datenbank <" + displayName() +
                                            "> ist nicht ge\xF6"
                                            "ffnet");
        return *connection_;
    }
    void requireClosed() const {
        if (connection_)
            throw EngineError(kGeneral, "Datenbank <" + displayName() +
                                            "> ist schon ge\xF6"
                                            "ffnet");
    }

    std::string uri_;
    mutable std::unique_ptr<ConnectTarget> target_;
    std::string schema_;
    std::string shown_;
    bool layers_;
    bool lockLate_;
    mutable bool locked_ = false;
    bool unlocked_ = false;  // the run changes the schema no more
    mutable PostgisState postgis_;
    mutable std::shared_ptr<Connection> probe_;
    std::shared_ptr<Connection> connection_;
    std::unique_ptr<EarlyIndexes> early_;
};

}  // namespace

std::unique_ptr<Database> newPgDatabase(const std::string& uri, const TargetOptions& options) {
    return std::make_unique<PgDatabase>(uri, options);
}

}  // namespace engine::pg
