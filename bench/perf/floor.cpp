// The floor of a conversion: stores the rows that converting the generated file stores, with
// nothing but SQLite in the way, and builds the same indexes.
//
//   kv_perf_floor BENCH_DIR/bench.itf OUT.sqlite
//
// It does not read the transfer file: it takes the size from bench.params beside it and walks the
// generator's stream of objects again, binding the values straight into one prepared INSERT per
// table inside one transaction. Tables, columns, declared types, row counts and values are those
// a conversion writes (kv_perf_compare checks that), so the time it takes is what the storage
// alone costs. Its one transaction in the rollback journal writes each page once; a conversion
// commits in groups through a write-ahead log and copies it into the file at the end, so the
// floor stays the stricter measure.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_model.h"

namespace {

// db may still be null when opening failed before a connection existed, hence the test before
// asking for its message.
[[noreturn]] void die(sqlite3* db, const std::string& what) {
    std::fprintf(stderr, "kv_perf_floor: %s: %s\n", what.c_str(), db ? sqlite3_errmsg(db) : "");
    std::exit(1);
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

void exec(sqlite3* db, const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) die(db, sql);
}

// The file's texts are ISO-8859-1 with "_" for a blank; the database holds UTF-8 with the blanks.
void textValue(std::string_view latin1, std::string& out) {
    out.clear();
    // The bytes must be unsigned: as a signed char, 0xFC would be negative, pass the test below
    // 0x80 and be copied unconverted.
    for (unsigned char c : latin1) {
        if (c == '_') {
            out.push_back(' ');
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // ISO-8859-1 codes equal the Unicode code points, so two UTF-8 bytes are enough: 0xFC
            // gives 0xC0 | 3 = 0xC3 and 0x80 | 0x3C = 0xBC.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

// Turns a scaled integer into its decimal value: 612345678 with 3 decimals gives 612345.678. One
// division by an exact power of ten yields the nearest double; multiplying by 0.001 could differ
// in the last bit and show up as a differing row. decimals must lie between 0 and 4.
double scaled(std::int64_t value, int decimals) {
    static const double units[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    return static_cast<double>(value) / units[decimals];
}

struct Column {
    std::string name;
    const char* declared;
};

// The column order is a contract with SqliteSink::object, which binds by position: id first, then
// each attribute in model order, taking one, two or three columns. A change here needs the same
// change in the slots there.
std::vector<Column> dataColumns(const perf::Table& t) {
    using perf::Type;
    std::vector<Column> c = {{"id", "INTEGER"}};
    for (const perf::Attr& a : t.attrs) {
        const std::string n = a.name;
        switch (a.type) {
            case Type::Text:
                c.push_back({n, "TEXT"});
                break;
            // Enumerations store their code, references the object number of their target, and
            // polylines and surfaces the gid under which their segments stand in the geometry
            // table.
            case Type::Enum:
            case Type::Ref:
            case Type::Polyline:
            case Type::Surface:
                c.push_back({n, "INTEGER"});
                break;
            case Type::Real:
                c.push_back({n, "DOUBLE"});
                break;
            case Type::Small:
                c.push_back({n, "SMALLINT"});
                break;
            case Type::Date:
                c.push_back({n, "DATE"});
                break;
            // An area keeps a point in the data table, not a gid; its boundaries go to the
            // geometry table under ids of their own.
            case Type::Coord2:
            case Type::Area:
                c.push_back({n + "_re", "DOUBLE"});
                c.push_back({n + "_ho", "DOUBLE"});
                break;
            case Type::Coord3:
                c.push_back({n + "_re", "DOUBLE"});
                c.push_back({n + "_ho", "DOUBLE"});
                c.push_back({n + "_z", "DOUBLE"});
                break;
        }
    }
    return c;
}

// One row is one straight segment from (x0, y0) to (x1, y1). SqliteSink::polyline binds its
// parameters 1 to 8 in exactly this order.
const std::vector<Column>& geometryColumns() {
    static const std::vector<Column> c = {
        {"gid", "INTEGER"}, {"eseq", "INTEGER"}, {"etype", "INTEGER"}, {"seq", "INTEGER"},
        {"x0", "DOUBLE"},   {"y0", "DOUBLE"},    {"x1", "DOUBLE"},     {"y1", "DOUBLE"}};
    return c;
}

bool hasGeometry(perf::Type t) {
    return t == perf::Type::Polyline || t == perf::Type::Surface || t == perf::Type::Area;
}

// Declares no key, so rows are simply appended during the load; uniqueness is enforced by the
// indexes built afterwards.
void createTable(sqlite3* db, const std::string& name, const std::vector<Column>& columns) {
    std::string sql = "CREATE TABLE " + quoted(name) + " (";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + quoted(columns[i].name) + " " + columns[i].declared;
    exec(db, sql + ")");
}

// The table must exist already, and columns must equal its column count, or SQLite refuses to
// prepare the statement. The persistent flag tells SQLite that the statement will be kept and run
// many times.
sqlite3_stmt* prepareInsert(sqlite3* db, const std::string& name, size_t columns) {
    std::string sql = "INSERT INTO " + quoted(name) + " VALUES (";
    for (size_t i = 0; i < columns; ++i) sql += i ? ", ?" : "?";
    sql += ")";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
        SQLITE_OK)
        die(db, sql);
    return st;
}

// Index names share one namespace per database, so the table name goes in front:
// "enum_Bench_Status.code_pk" is a single quoted identifier with a dot in it. Duplicate keys among
// the stored rows make the statement fail and end the program.
void createIndex(sqlite3* db, const std::string& table, const std::string& name,
                 const std::vector<std::string>& columns) {
    std::string sql =
        "CREATE UNIQUE INDEX " + quoted(table + "." + name) + " ON " + quoted(table) + " (";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + quoted(columns[i]) + " ASC";
    exec(db, sql + ")");
}

// The lookup tables a conversion makes of the model's enumerations: one row per code with its
// name, and `enum_columns` naming the table each enumeration column looks up in.
struct LookupTable {
    const char* name;
    const char* codeType;
    // The position of a name is its code: in enum_Bench_Qualitaet "gut" is 0 and "schlecht" is 2.
    // Reordering a list therefore changes the stored rows.
    std::vector<const char*> names;
};

// The tables are created in the order written here.
const std::vector<LookupTable>& lookupTables() {
    static const std::vector<LookupTable> t = {
        {"enum_Bench_Qualitaet", "INTEGER", {"gut", "mittel", "schlecht"}},
        {"enum_Bench_Status", "INTEGER", {"projektiert", "gueltig", "aufgehoben"}},
        {"enum_Bodenbedeckung_BoFlaeche_Art",
         "INTEGER",
         {"Gebaeude", "befestigt", "humusiert", "Gewaesser", "bestockt", "vegetationslos"}},
        {"enum_Bodenbedeckung_Einzelobjekt_Art",
         "INTEGER",
         {"Mauer", "Brunnen", "Treppe", "Bruecke", "Mast", "Unterstand"}},
        {"enum_Fixpunkte_LFP_Punktzeichen",
         "INTEGER",
         {"Stein", "Kunststoffzeichen", "Bolzen", "Rohr", "Pfahl", "Kreuz", "unversichert"}},
        {"enum_Bench_HALIGNMENT", "SMALLINT", {"Left", "Center", "Right"}},
        {"enum_Bench_VALIGNMENT", "SMALLINT", {"Top", "Cap", "Half", "Base", "Bottom"}},
        {"enum_Leitungen_Leitung_Material",
         "INTEGER",
         {"Beton", "Guss", "Kunststoff", "Stahl", "Steinzeug"}},
    };
    return t;
}

// Each entry holds table, column and lookup table, and must have exactly these three strings
// because storeLookupTables reads three without checking. Several columns may share one lookup
// table, as both Status columns do.
const std::vector<std::vector<const char*>>& lookupColumns() {
    static const std::vector<std::vector<const char*>> c = {
        {"Bodenbedeckung_BoFlaeche", "Art", "enum_Bodenbedeckung_BoFlaeche_Art"},
        {"Bodenbedeckung_BoFlaeche", "Qualitaet", "enum_Bench_Qualitaet"},
        {"Bodenbedeckung_Einzelobjekt", "Art", "enum_Bodenbedeckung_Einzelobjekt_Art"},
        {"Fixpunkte_LFP", "Zuverl", "enum_Bench_Qualitaet"},
        {"Fixpunkte_LFP", "Punktzeichen", "enum_Fixpunkte_LFP_Punktzeichen"},
        {"Fixpunkte_LFPPos", "HAli", "enum_Bench_HALIGNMENT"},
        {"Fixpunkte_LFPPos", "VAli", "enum_Bench_VALIGNMENT"},
        {"Gebaeudeadressen_Eingang", "Status", "enum_Bench_Status"},
        {"Gebaeudeadressen_Strasse", "Status", "enum_Bench_Status"},
        {"Leitungen_Leitung", "Material", "enum_Leitungen_Leitung_Material"},
    };
    return c;
}

// Fills each table and indexes it before going on to the next. main() calls this inside the
// transaction that also takes the data rows.
void storeLookupTables(sqlite3* db) {
    for (const LookupTable& t : lookupTables()) {
        createTable(db, t.name, {{"code", t.codeType}, {"name", "TEXT"}, {"text", "TEXT"}});
        sqlite3_stmt* st = prepareInsert(db, t.name, 3);
        for (size_t code = 0; code < t.names.size(); ++code) {
            sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(code));
            sqlite3_bind_text(st, 2, t.names[code], -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 3, t.names[code], -1, SQLITE_STATIC);
            if (sqlite3_step(st) != SQLITE_DONE) die(db, t.name);
            // A statement must be reset before new values can be bound to it.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        createIndex(db, t.name, "code_pk", {"code"});
    }
    createTable(db, "enum_columns",
                {{"table_name", "TEXT"}, {"column_name", "TEXT"}, {"enum_table", "TEXT"}});
    sqlite3_stmt* st = prepareInsert(db, "enum_columns", 3);
    for (const auto& row : lookupColumns()) {
        for (int i = 0; i < 3; ++i) sqlite3_bind_text(st, i + 1, row[i], -1, SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE) die(db, "enum_columns");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// The order in which a conversion creates tables and indexes: topics and their tables by name.
std::vector<size_t> tablesInSchemaOrder() {
    // Sorts positions rather than the tables themselves, because SqliteSink keeps its state under
    // the original table numbers.
    std::vector<size_t> order(perf::tables().size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [](size_t a, size_t b) {
        const perf::Table& ta = perf::tables()[a];
        const perf::Table& tb = perf::tables()[b];
        // Compares by topic and falls back to the table name only within the same topic. The
        // strings are built so that contents are compared, not pointers.
        int c = std::string(ta.topic).compare(tb.topic);
        return c != 0 ? c < 0 : std::string(ta.name) < std::string(tb.name);
    });
    return order;
}

// One geometry table: its statement, the next geometry id and each id's next element number.
struct Geometry {
    sqlite3_stmt* insert = nullptr;
    // Ids start at 1, which leaves 0 in gidOfObject free to mean that no id was given.
    std::int64_t nextGid = 1;
    std::vector<std::int32_t> nextElement;
    std::vector<std::int32_t> gidOfObject;  // surfaces: the id of each main-table object
    long long rows = 0;

    // Numbers the lines that share a gid, starting from 1. With an empty vector, gid 5 resizes it
    // to 5 + 1 + 2 = 8 entries of 1; the first call returns 1 and the next call for the same gid
    // returns 2. Growing by half keeps resizes rare as ids rise.
    std::int32_t element(std::int64_t gid) {
        auto g = static_cast<size_t>(gid);
        if (g >= nextElement.size()) nextElement.resize(g + 1 + g / 2, 1);
        return nextElement[g]++;
    }
};

// Everything kept for one model table; the sink holds one of these per entry of perf::tables(),
// under the same index.
struct TableState {
    sqlite3_stmt* insert = nullptr;
    std::vector<Column> columns;
    std::vector<std::int32_t> oid;  // object number by index in the main block, -1 unknown
    std::int32_t nextOid = 0;
    // Map entries stay where they are when others are added, so the sink can hold pointers to them
    // between calls.
    std::map<size_t, Geometry> geometry;  // by attribute
    long long rows = 0;

    // Object numbers go by the first meeting of a TID, in the object's own line or in a reference.
    std::int32_t oidOf(std::int64_t index) {
        // If a reference to index 7 comes before anything else, index 7 gets number 0, and its own
        // line later finds the same 0. The numbers thus depend on the order of calls, not on the
        // index.
        auto i = static_cast<size_t>(index);
        if (i >= oid.size()) oid.resize(i + 1 + i / 2, -1);
        if (oid[i] < 0) oid[i] = nextOid++;
        return oid[i];
    }
};

// Stores the object stream as rows. The calls must run in this order: createSchema, the callbacks
// made by perf::produce, createIndexes, finish. Within the stream, beginBlock selects the table,
// object or lineObject sets the ids, and the polyline or noLine calls that follow use them.
class SqliteSink : public perf::Sink {
public:
    // state_ gets its full size here and is not resized later, so current_ and the geometry
    // pointers remain valid.
    explicit SqliteSink(sqlite3* db) : db_(db), state_(perf::tables().size()) {}

    // Creates the tables in schema order, then prepares one insert for each data and geometry
    // table. The second loop can go by table number, since preparing leaves no trace in the file.
    void createSchema() {
        for (size_t t : tablesInSchemaOrder()) {
            const perf::Table& table = perf::tables()[t];
            TableState& s = state_[t];
            s.columns = dataColumns(table);
            createTable(db_, perf::dataTableName(table), s.columns);
            for (size_t a = 0; a < table.attrs.size(); ++a) {
                if (!hasGeometry(table.attrs[a].type)) continue;
                createTable(db_, perf::geometryTableName(table, table.attrs[a]), geometryColumns());
                // Indexing the map creates the entry; the later loops over geometry depend on it
                // to find every geometry table.
                s.geometry[a];
            }
        }
        for (size_t t = 0; t < state_.size(); ++t) {
            const perf::Table& table = perf::tables()[t];
            TableState& s = state_[t];
            s.insert = prepareInsert(db_, perf::dataTableName(table), s.columns.size());
            for (auto& [a, g] : s.geometry)
                g.insert = prepareInsert(db_, perf::geometryTableName(table, table.attrs[a]),
                                         geometryColumns().size());
        }
    }

    // Runs after the load, so each index is built once from a full table instead of being updated
    // with every insert. The three geometry columns identify a segment: gid names the line or
    // surface, eseq the element within it and seq the segment within that.
    void createIndexes() {
        for (size_t t : tablesInSchemaOrder()) {
            const perf::Table& table = perf::tables()[t];
            const std::string name = perf::dataTableName(table);
            createIndex(db_, name, "idx0", {"id"});
            if (!table.ident.empty())
                createIndex(db_, name, "idx1",
                            std::vector<std::string>(table.ident.begin(), table.ident.end()));
            for (auto& [a, g] : state_[t].geometry)
                createIndex(db_, perf::geometryTableName(table, table.attrs[a]), "gid_pk",
                            {"gid", "eseq", "seq"});
        }
    }

    // Needed before sqlite3_close, which returns SQLITE_BUSY while prepared statements remain. The
    // row counters stay readable afterwards.
    void finish() {
        for (TableState& s : state_) {
            sqlite3_finalize(s.insert);
            for (auto& [a, g] : s.geometry) sqlite3_finalize(g.insert);
        }
    }

    void beginTopic(const char*) override {}
    void endTopic() override {}
    // Keeps pointers into block, so the caller must keep it alive until the block ends.
    void beginBlock(const perf::Block& block) override {
        block_ = &block;
        table_ = &perf::tables()[static_cast<size_t>(block.table)];
        current_ = &state_[static_cast<size_t>(block.table)];
        // A null lineGeometry_ marks a main block, and polyline() uses that to choose where its
        // gid comes from.
        lineGeometry_ = block.kind == perf::BlockKind::Main
                            ? nullptr
                            : &current_->geometry[static_cast<size_t>(block.attr)];
    }
    void endBlock() override {}

    // Binds and inserts one data row. index is the object's position in its main block, and values
    // holds one entry per attribute in model order.
    void object(std::int64_t index, const perf::Value* values) override {
        using perf::Type;
        sqlite3_stmt* st = current_->insert;
        // SQLite counts parameters from 1. Every attribute has to advance slot by its full number
        // of columns, even when null, or all later values land in the wrong columns.
        int slot = 1;
        bind(st, slot++, static_cast<std::int64_t>(current_->oidOf(index)));
        pendingLines_ = 0;
        nextLine_ = 0;
        for (size_t a = 0; a < table_->attrs.size(); ++a) {
            const perf::Attr& attr = table_->attrs[a];
            const perf::Value& v = values[a];
            // Polylines and surfaces are handled before the null test: they get a gid in either
            // case, and continue moves on to the next attribute.
            switch (attr.type) {
                case Type::Polyline: {
                    Geometry& g = current_->geometry[a];
                    std::int64_t gid = g.nextGid++;
                    // The points arrive only after this call, so gid and target are queued for
                    // polyline() to take in the same order.
                    lineGids_[pendingLines_] = gid;
                    lineTargets_[pendingLines_++] = &g;
                    bind(st, slot++, gid);
                    continue;
                }
                case Type::Surface: {
                    Geometry& g = current_->geometry[a];
                    std::int64_t gid = g.nextGid++;
                    auto i = static_cast<size_t>(index);
                    // Remembers the surface's gid by object index, because its boundaries come in
                    // a later block that names only the main object.
                    if (i >= g.gidOfObject.size()) g.gidOfObject.resize(i + 1 + i / 2, 0);
                    g.gidOfObject[i] = static_cast<std::int32_t>(gid);
                    bind(st, slot++, gid);
                    continue;
                }
                default:
                    break;
            }
            const int width = attr.type == Type::Coord3                              ? 3
                              : attr.type == Type::Coord2 || attr.type == Type::Area ? 2
                                                                                     : 1;
            if (v.null) {
                // An undefined value fills all its columns: a null Coord3 binds three NULLs.
                for (int i = 0; i < width; ++i) sqlite3_bind_null(st, slot++);
                continue;
            }
            switch (attr.type) {
                case Type::Text:
                    // SQLITE_STATIC makes SQLite use the buffer without copying it, so the text
                    // must live until the insert has run. A buffer per slot keeps several texts of
                    // one row from overwriting each other.
                    textValue(v.textView(), text_[slot]);
                    sqlite3_bind_text(st, slot, text_[slot].data(),
                                      static_cast<int>(text_[slot].size()), SQLITE_STATIC);
                    ++slot;
                    break;
                case Type::Enum:
                case Type::Small:
                    bind(st, slot++, v.v[0]);
                    break;
                case Type::Real:
                    sqlite3_bind_double(st, slot++, scaled(v.v[0], attr.decimals));
                    break;
                case Type::Date: {
                    // 20240315 splits into 20240315 / 10000 = 2024, 202403 % 100 = 3 and 20240315
                    // % 100 = 15, giving "2024-03-15", the 10 bytes bound below.
                    std::snprintf(date_[slot], sizeof date_[slot], "%04d-%02d-%02d",
                                  static_cast<int>(v.v[0] / 10000),
                                  static_cast<int>(v.v[0] / 100 % 100),
                                  static_cast<int>(v.v[0] % 100));
                    sqlite3_bind_text(st, slot, date_[slot], 10, SQLITE_STATIC);
                    ++slot;
                    break;
                }
                case Type::Ref:
                    // Looks the number up in the state of the referenced table, which assigns one
                    // now if that object has not been met yet.
                    bind(st, slot++,
                         static_cast<std::int64_t>(
                             state_[static_cast<size_t>(attr.refTable)].oidOf(v.v[0])));
                    break;
                case Type::Coord2:
                case Type::Area:
                case Type::Coord3:
                    for (int i = 0; i < width; ++i)
                        sqlite3_bind_double(st, slot++, scaled(v.v[i], 3));
                    break;
                // Not reached, since the first switch has already dealt with both types.
                case Type::Polyline:
                case Type::Surface:
                    break;
            }
        }
        step(st);
        ++current_->rows;
    }

    // Sets the gid for the lines that follow. A surface's main object must have come earlier, as
    // its gid is read from the entry object() left. Boundaries of the same surface share that gid
    // and are told apart by their element numbers.
    void lineObject(std::int64_t, std::int64_t mainIndex) override {
        Geometry& g = *lineGeometry_;
        if (mainIndex < 0)
            lineGid_ = g.nextGid++;  // every boundary of an area has an id of its own
        else
            lineGid_ = g.gidOfObject[static_cast<size_t>(mainIndex)];
    }

    void polyline(const perf::Point* points, size_t count) override {
        Geometry* g;
        std::int64_t gid;
        if (lineGeometry_) {
            g = lineGeometry_;
            gid = lineGid_;
        } else {
            // Lines after a main object belong to its polyline attributes in order, so each one
            // takes the next queued entry.
            g = lineTargets_[nextLine_];
            gid = lineGids_[nextLine_++];
        }
        const std::int64_t eseq = g->element(gid);
        // Arc points are read but not stored: an arc becomes the segment between its neighbours.
        const perf::Point* previous = nullptr;
        std::int64_t seq = 0;
        sqlite3_stmt* st = g->insert;
        for (size_t i = 0; i < count; ++i) {
            const perf::Point& p = points[i];
            // The first point is kept whatever its flag. Points A, B (arc), C, D give the segments
            // A-C and C-D with seq 0 and 1; a single point gives no row.
            if (i > 0 && p.arc) continue;
            if (previous) {
                bind(st, 1, gid);
                bind(st, 2, eseq);
                bind(st, 3, 2);
                bind(st, 4, seq++);
                sqlite3_bind_double(st, 5, scaled(previous->x, 3));
                sqlite3_bind_double(st, 6, scaled(previous->y, 3));
                sqlite3_bind_double(st, 7, scaled(p.x, 3));
                sqlite3_bind_double(st, 8, scaled(p.y, 3));
                step(st);
                ++g->rows;
            }
            previous = &p;
        }
    }

    // The attribute keeps its gid in the data row but gets no segments. Skipping its entry keeps
    // the next polyline from being stored under it.
    void noLine() override { ++nextLine_; }

    // Counts only rows inserted by object(); the lookup tables are not included.
    long long dataRows() const {
        long long n = 0;
        for (const TableState& s : state_) n += s.rows;
        return n;
    }
    long long segmentRows() const {
        long long n = 0;
        for (const TableState& s : state_)
            for (const auto& [a, g] : s.geometry) n += g.rows;
        return n;
    }

private:
    static void bind(sqlite3_stmt* st, int slot, std::int64_t value) {
        sqlite3_bind_int64(st, slot, value);
    }
    // An INSERT returns no rows, so anything but SQLITE_DONE is an error. The reset is needed
    // before the next bind, which SQLite rejects on a statement that is still active.
    void step(sqlite3_stmt* st) {
        if (sqlite3_step(st) != SQLITE_DONE) die(db_, "insert");
        sqlite3_reset(st);
    }

    sqlite3* db_;
    std::vector<TableState> state_;
    const perf::Block* block_ = nullptr;
    const perf::Table* table_ = nullptr;
    TableState* current_ = nullptr;
    Geometry* lineGeometry_ = nullptr;
    std::int64_t lineGid_ = 0;
    // The polyline attributes of the current object, in order, with the ids they were given.
    Geometry* lineTargets_[8] = {};
    // Parallel to lineTargets_. Both hold 8 entries, the most polyline attributes a table may
    // have.
    std::int64_t lineGids_[8] = {};
    // pendingLines_ is where object() writes next, nextLine_ where polyline() and noLine() read
    // next; object() sets both back to 0.
    int pendingLines_ = 0, nextLine_ = 0;
    // Indexed by parameter slot, as date_ is, so the highest slot that can hold a text or a date
    // is 31.
    std::string text_[32];
    char date_[32][16] = {};
};

// Returns what follows the 8 characters of "size_mb=", so "size_mb=50" gives "50". A file that
// cannot be opened gives an empty string, just like one without the line.
std::string sizeFromParams(const std::filesystem::path& params) {
    std::ifstream in(params);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("size_mb=", 0) == 0) return line.substr(8);
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kv_perf_floor BENCH_DIR/bench.itf OUT.sqlite\n");
        return 2;
    }
    const std::filesystem::path params =
        std::filesystem::path(argv[1]).parent_path() / "bench.params";
    const std::string size = sizeFromParams(params);
    if (size.empty()) {
        std::fprintf(stderr, "kv_perf_floor: no size_mb in %s (made by kv_perf_generate)\n",
                     params.c_str());
        return 2;
    }
    // The generator wrote the size exactly as it was typed, so parsing it again gives the same
    // double and hence the same plan.
    const perf::Plan plan(std::strtod(size.c_str(), nullptr));

    const std::string target = argv[2];
    std::remove(target.c_str());
    // A journal left by an interrupted run could otherwise be taken for that of the new database
    // and rolled back into it.
    std::remove((target + "-journal").c_str());

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(target.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        die(db, "open " + target);
    // The settings of a plain bulk load: one transaction needs no write-ahead log.
    exec(db, "PRAGMA journal_mode=DELETE");
    // Set before BEGIN because SQLite does not change this setting inside a transaction.
    exec(db, "PRAGMA synchronous=NORMAL");
    // A negative size counts KiB, so this is 32 MiB whatever the page size.
    exec(db, "PRAGMA cache_size=-32768");

    SqliteSink sink(db);
    sink.createSchema();
    exec(db, "BEGIN");
    storeLookupTables(db);
    perf::produce(plan, sink);
    exec(db, "COMMIT");
    sink.createIndexes();
    sink.finish();
    if (sqlite3_close(db) != SQLITE_OK) die(db, "close");
    // Uses the same keys as bench.params, so the two sets of counts can be compared directly.
    std::printf("data_rows=%lld\nsegment_rows=%lld\n", sink.dataRows(), sink.segmentRows());
    return 0;
}
