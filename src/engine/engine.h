// The database engine layer: the few operations the conversion needs of a database, behind one
// interface, so that the writer does not care which engine stores the rows. Texts passed in are
// code page 1252, like every text of the system; a backend converts them for its engine.
//
// Rows are not written one transaction each: a backend groups them into transactions that it
// commits itself (now and then, when a record set or the database is closed, and before any
// failure leaves the layer). A stored row is final for the caller; a killed process may lose at
// most the rows of the last open group, and never leaves a damaged database.
#pragma once

#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basics/bxex.h"
#include "geometry/geometry.h"

namespace engine {

// The type codes of the columns; the numbers are those the writer has always used.
enum class ColumnType : int { Integer = 2, Long = 4, Double = 7, Date = 8, Text = 10 };

// Failure numbers callers tell apart.
constexpr int kNotFound = 3265;      // no table (definition) of that name
constexpr int kCannotOpen = 3024;    // the database file cannot be opened or created
constexpr int kNotADatabase = 3343;  // the file is no database of this engine
constexpr int kValueRefused = 3421;  // a value does not convert to its column's type
constexpr int kDuplicateKey = 3022;  // a unique index is refused because of duplicates
constexpr int kForeignKeyRefused =
    3201;                        // a foreign key is refused: a value has no row to refer to
constexpr int kNoColumn = 3266;  // a column name the table does not have
constexpr int kGeneral = 3000;   // any other failure of the engine

// The engine's failure. Its number tells callers apart the failures they handle; its message
// for the user is the description cut to kMaxMessageText.
class EngineError : public Failure {
public:
    EngineError(int number, std::string description)
        : number_(number),
          description_(std::move(description)),
          message_(description_.substr(0, kMaxMessageText)) {}
    int number() const { return number_; }
    // Code page 1252, like every message of the system.
    const std::string& description() const { return description_; }
    const std::string& getMessage() const override { return message_; }

private:
    int number_;
    std::string description_;
    std::string message_;
};

// The geometry column of a map layer: one per layer table, of one kind and reference system.
struct GeometryColumn {
    std::string name;
    geometry::Kind kind = geometry::Kind::Point;
    bool hasZ = false;
    // The target's id of the reference system (see SpatialReference); 0 for none known, which a
    // GeoPackage stores as its undefined Cartesian system.
    int srid = 0;
};

// A reference system the target's layers use. For a GeoPackage: one row of
// gpkg_spatial_ref_sys (srid is srs_id); PostGIS has its own table of them and needs only srid.
struct SpatialReference {
    int srid = 0;
    std::string name;          // "CH1903+ / LV95"
    std::string organization;  // "EPSG"
    int organizationCode = 0;  // 2056
    std::string definition;    // WKT
    std::string description;
};

// Sets the geometry of rows stored before, found by their key: polygons that are known only
// after the rows of their table were written. Writes are grouped like rows; close finishes them.
class GeometryUpdater {
public:
    virtual ~GeometryUpdater() = default;
    virtual void set(std::int64_t key, const geometry::Geometry& value) = 0;
    virtual void close() = 0;
};

// The rows whose column holds the text value; an empty column: every row.
struct RowFilter {
    std::string column;
    std::string value;
};

// One code of a coded column and the text a reader shows for it.
struct CodedValue {
    std::int64_t code = 0;
    std::string text;
};

struct DateValue {
    int year = 0;
    int month = 0;
    int day = 0;
};

// A column of an existing table, as the engine reads it back.
struct ColumnDescription {
    std::string name;
    ColumnType type = ColumnType::Text;  // Text for a geometry column
    bool geometry = false;               // the geometry column of a map layer
};

// A table-type record set: rows are appended to one table.
class Recordset {
public:
    virtual ~Recordset() = default;
    // Starts a new pending row with every cell empty; a still-pending row is dropped.
    virtual void addNew() = 0;
    // The index of a column for the calls below; fails with kNoColumn for an unknown name.
    virtual int columnIndex(const std::string& column) const = 0;
    // Converts the text to the column's type (whole numbers, decimal numbers with "." as the
    // decimal point, dates as YYYY-MM-DD, free text) or fails with kValueRefused, naming the
    // value and the column; the cell then keeps its former content.
    virtual void setValue(int column, std::string_view text) = 0;
    virtual void setDate(int column, const DateValue& date) = 0;
    virtual void setNull(int column) = 0;
    // Numbers the system makes itself (ids, coordinates), checked against the column like the
    // text of the number, without the detour through text where a backend can avoid it.
    virtual void setWhole(int column, std::int64_t value) {
        char text[24];
        auto end = std::to_chars(text, text + sizeof text, value).ptr;
        setValue(column, std::string_view(text, static_cast<size_t>(end - text)));
    }
    virtual void setReal(int column, double value) {
        char text[400];
        auto result = std::to_chars(text, text + sizeof text, value);
        setValue(column, std::string_view(text, static_cast<size_t>(result.ptr - text)));
    }
    // The cell of a geometry column (see TableDef::addGeometryColumn); an empty geometry is
    // stored as such, not as no value. Engines without map layers fail with kGeneral.
    virtual void setGeometry(int column, const geometry::Geometry& value);
    // Stores the pending row.
    virtual void update() = 0;
    // The rows of a block of the file are all stored; more may come in a later block. A
    // backend may commit them and begin the table's keys meanwhile (Database::expectIndexes).
    virtual void rowsPaused() {}
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    void setValue(const std::string& column, std::string_view text) {
        setValue(columnIndex(column), text);
    }
    void setDate(const std::string& column, const DateValue& date) {
        setDate(columnIndex(column), date);
    }
    void setNull(const std::string& column) { setNull(columnIndex(column)); }
};

// A table definition: either a new one (columns added, then appended to the database) or one
// opened on an existing table (indexes created on it).
class TableDef {
public:
    virtual ~TableDef() = default;
    // A nullable column.
    virtual void addColumn(const std::string& name, ColumnType type) = 0;
    // The geometry column of a map layer; a table with one is registered as a layer of the
    // target when it is appended. Engines without map layers fail with kGeneral.
    virtual void addGeometryColumn(const GeometryColumn& column);
    // Creates the table in the database, empty.
    virtual void append() = 0;
    // Index names belong to their table: several tables may each have an "idx0".
    virtual void createIndex(const std::string& name, const std::vector<std::string>& columns,
                             bool primary, bool unique) = 0;
    virtual void close() = 0;
};

// One index of createIndexes: what TableDef::createIndex takes, and the table it is on.
struct IndexRequest {
    std::string table;
    std::string name;
    std::vector<std::string> columns;
    bool primary = false;
    bool unique = false;
    // A spatial index (GeoPackage R-tree, PostGIS GiST) on the one geometry column in columns.
    bool spatial = false;
    // Not empty: a foreign key (named `name`) from columns to these columns of that table,
    // refused with kForeignKeyRefused when a value has no row to refer to. Only for engines
    // with hasForeignKeys.
    std::string referencedTable = {};
    std::vector<std::string> referencedColumns = {};
};

// Per request of createIndexes, in their order: empty when the index was made, otherwise why
// it was not.
using IndexOutcomes = std::vector<std::optional<EngineError>>;

class Database {
public:
    virtual ~Database() = default;  // closes the database if it is open
    // Whether the target already exists (for a file: a file system entry of that name).
    virtual bool exists() const = 0;
    // A new, empty database, open for writing.
    virtual void create() = 0;
    // The existing database, open for writing, its tables untouched.
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual void deleteTable(const std::string& name) = 0;
    // Fails with kNotFound when there is no table of that name.
    virtual std::unique_ptr<TableDef> openTableDef(const std::string& name) = 0;
    // Whether there is a table of that name, as openTableDef would find it; a backend answers
    // without a failure for a missing one where it can.
    virtual bool hasTable(const std::string& name);
    virtual std::unique_ptr<TableDef> createTableDef(const std::string& name) = 0;
    virtual std::unique_ptr<Recordset> openRecordset(const std::string& name) = 0;
    // The columns of the table in their order, the integer row id an engine adds to a map
    // layer left out; fails with kNotFound when there is no table of that name.
    virtual std::vector<ColumnDescription> columnsOf(const std::string& table);
    // How the target is named in messages (never with a password).
    virtual std::string displayName() const = 0;
    // The longest table, column or index name the engine keeps whole, in bytes of its UTF-8
    // form; 0 when only the schema's own limit in characters counts.
    virtual int maxNameBytes() const { return 0; }
    // Brackets the making of a whole schema (replacing tables, creating tables or keys): a
    // backend may run it as one transaction, committed by endSchema, so that it costs one
    // commit and a killed run leaves the earlier tables as they were. Without them every
    // change is committed on its own.
    virtual void beginSchema() {}
    virtual void endSchema() {}
    // Ends a schema batch that failed on the caller's side: what it changed is undone where
    // the backend runs it as one transaction. Never fails.
    virtual void abortSchema() noexcept {}
    // Creates the indexes, each as openTableDef(table)->createIndex(...) would, with the same
    // failures. A failure other than kDuplicateKey (the rows break the index) stops the work:
    // its outcome and the outcomes before it are complete, and no index after it is begun (a
    // backend that builds the indexes of different tables at the same time may still finish
    // ones it had begun).
    virtual IndexOutcomes createIndexes(const std::vector<IndexRequest>& requests);
    // The indexes createIndexes will be asked for once all rows are in, told after the tables
    // are made. A backend may begin those of a table whose rows are in while the rows of
    // others are still being written, as long as createIndexes gives the same outcomes.
    virtual void expectIndexes(const std::vector<IndexRequest>& requests) { (void)requests; }

    // createIndexes inside a schema batch, as part of its one transaction, for tables made in
    // the batch (still empty): a table is then never there without its keys.
    virtual IndexOutcomes createIndexesInBatch(const std::vector<IndexRequest>& requests) {
        return createIndexes(requests);
    }
    // The run changes the schema no more: runs of other processes may change it now while
    // this one writes its rows (the PostgreSQL backend lets its lock of the schema go).
    virtual void schemaChangesDone() {}
    // From here every row, every deletion and every geometry set is one transaction, committed
    // by commitWholeLoad only: a failure, a close without it or a killed process leaves the
    // rows as they were before. Groups are not committed in between.
    virtual void beginWholeLoad() {}
    virtual void commitWholeLoad() {}

    // Whether createIndexes takes foreign keys to tables that hold rows already.
    virtual bool hasForeignKeys() const { return false; }
    // Deletes the rows of the table whose column holds the text `value`, in the current group
    // of rows. Engines that cannot fail with kGeneral.
    virtual void deleteRows(const std::string& table, const std::string& column,
                            const std::string& value);
    // The same for the rows that hold any of the values, where a backend can in one go.
    virtual void deleteRows(const std::string& table, const std::string& column,
                            const std::vector<std::string>& values) {
        for (const std::string& value : values) deleteRows(table, column, value);
    }

    // Describes a column of a map layer as holding the codes of the named list, for readers
    // that show their texts (a GeoPackage's data column constraints: a coded field domain).
    // Called after the table was made; targets without such descriptions, and tables that are
    // no layer, are left as they are.
    virtual void describeCodes(const std::string& table, const std::string& column,
                               const std::string& list, const std::vector<CodedValue>& values) {
        (void)table, (void)column, (void)list, (void)values;
    }

    // Map layers: whether this target stores them (a GeoPackage file, PostgreSQL with PostGIS).
    virtual bool hasLayers() const { return false; }
    // Makes a reference system known to the target before layers use it; one already known is
    // kept. Engines without map layers fail with kGeneral.
    virtual void addSpatialReference(const SpatialReference& reference);
    // Rows are found by keyColumn; with a filter only among the rows whose filter column holds
    // the filter's text (the rows of one dataset).
    virtual std::unique_ptr<GeometryUpdater> openGeometryUpdater(const std::string& table,
                                                                 const std::string& keyColumn,
                                                                 const std::string& geomColumn,
                                                                 const RowFilter& filter = {});
};

// Engine start and end, once per run around all other use.
class EngineSession {
public:
    EngineSession();
    ~EngineSession();
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;
};

// What a target needs beside its name.
struct TargetOptions {
    // The PostgreSQL schema the tables go into; empty: "public". Only a server target has one.
    std::string schema;
    // A PostgreSQL target with map layers (PostGIS geometry).
    bool postgis = false;
    // The run loads one dataset into tables that several datasets share: a PostgreSQL target
    // then needs the schema's lock only while the run makes or checks tables (and from its
    // first look on when there is nothing to open yet), so that runs of other datasets read
    // their files and write their rows meanwhile.
    bool sharedTables = false;
    // Not empty: other runs write this file target at the same time, each a dataset of its
    // own, and take turns at writing by a lock on this file (any file all of them may open).
    // A run's schema changes wait for its turn, and its rows are gathered apart and copied
    // into the target when its load is whole, so that the runs read their transfer files side
    // by side and each holds the target only for its copy. A server target takes each run on
    // its own connection anyway.
    std::string turnFile = {};
    // The size in bytes of the transfer the run loads; 0 when it is not known (a pipe). A new
    // SQLite or GeoPackage file takes the size of its pages from it (see sqlite::pageSizeFor);
    // a file that is there already keeps its own, as do the later runs into one target.
    std::uint64_t transferBytes = 0;
};

// A database object for the target, not yet open. The backend is chosen by the target's form:
// a libpq connection URI (postgresql://... or postgres://...) names a PostgreSQL database,
// a name ending in .gpkg (any case) a GeoPackage file (SQLite with map layers), anything else an
// SQLite file.
std::unique_ptr<Database> newDatabase(const std::string& target, const TargetOptions& options = {});
// An SQLite database that lives in memory only and is gone when it closes, for checks that
// need no file (the fuzzers). No target name leads here.
std::unique_ptr<Database> newMemoryDatabase();
// Whether the target names a database server rather than a file.
bool isServerTarget(const std::string& target);
// Whether the target is a GeoPackage file (a name ending in .gpkg, any case).
bool isGeoPackageTarget(const std::string& target);
// Whether a server target's URI holds a password, which anyone may read in the process list.
bool targetHoldsPassword(const std::string& target);

// The name proposed for the target of a transfer file: its path without extension plus the
// engine's file extension.
std::string proposedTarget(const std::string& transferFile);
constexpr const char* kFileExtension = ".sqlite";

}  // namespace engine
