// Appends rows of the geometry-table shape (gid, eseq, etype, seq, x0, y0, x1, y1) through the
// engine layer and through plain SQLite (one prepared INSERT in one transaction, default
// settings), and prints both times and their ratio.
//
//   kv_engine_bench [rows (default 2000000)] [folder (default $TMPDIR or /tmp)]
#include <sqlite3.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace {

// Row i takes the four entries from i on, wrapped at the pool's end: row 4095 uses entries 4095,
// 0, 1 and 2.
constexpr int kPool = 4096;    // distinct coordinates, cycled
constexpr int kSegments = 50;  // rows per geometry

struct Coordinates {
    std::vector<double> values;
    std::vector<std::string> texts;  // as the geometry writer hands them over ("%lf")
};

Coordinates makeCoordinates() {
    Coordinates pool;
    for (int i = 0; i < kPool; ++i) {
        char text[64];
        // %lf prints six decimals, so i = 1 gives 600001.234568; the (i % 7) term varies the last
        // digits.
        std::snprintf(text, sizeof text, "%lf", 600000.0 + i * 1.234567 + (i % 7) * 0.000001);
        pool.texts.emplace_back(text);
        // Parsing the text back, rather than keeping the computed double, gives raw exactly the
        // number that layer passes as text.
        pool.values.push_back(std::strtod(text, nullptr));
    }
    return pool;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// SQLITE_DONE is what a finished INSERT step returns; any code but these two ends the process, so
// callers need no error path.
void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// layer counts on the first four being whole numbers and the last four coordinates; raw's CREATE
// TABLE keeps the same order.
const char* const kColumns[] = {"gid", "eseq", "etype", "seq", "x0", "y0", "x1", "y1"};

double raw(const std::string& path, long rows, const Coordinates& pool) {
    auto start = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db, "open");
    // BEGIN follows the CREATE TABLE so that the inserts below share one transaction; without it
    // each step would commit by itself.
    check(sqlite3_exec(db,
                       "CREATE TABLE g (gid INTEGER, eseq INTEGER, etype INTEGER, seq INTEGER, "
                       "x0 DOUBLE, y0 DOUBLE, x1 DOUBLE, y1 DOUBLE); BEGIN",
                       nullptr, nullptr, nullptr),
          db, "create");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO g VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert,
                             nullptr),
          db, "prepare");
    for (long i = 0; i < rows; ++i) {
        sqlite3_bind_int64(insert, 1, i / kSegments + 1);
        sqlite3_bind_int64(insert, 2, 1);
        sqlite3_bind_int64(insert, 3, 2);
        sqlite3_bind_int64(insert, 4, i % kSegments);
        for (int k = 0; k < 4; ++k)
            sqlite3_bind_double(insert, 5 + k, pool.values[(i + k) % kPool]);
        check(sqlite3_step(insert), db, "step");
        // A stepped statement must be reset before it takes new bindings; the old ones stay in
        // place, but all eight are overwritten in the next round.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    return seconds(start);
}

// Writes the same rows as raw, with the values as text. The clock runs from creating the database
// to closing it, as in raw, so setup and final writing count on both sides.
double layer(const std::string& path, long rows, const Coordinates& pool, bool byName) {
    auto start = std::chrono::steady_clock::now();
    auto database = engine::newDatabase(path);
    database->create();
    auto definition = database->createTableDef("g");
    for (int c = 0; c < 8; ++c)
        definition->addColumn(kColumns[c],
                              c < 4 ? engine::ColumnType::Long : engine::ColumnType::Double);
    definition->append();
    auto records = database->openRecordset("g");
    int index[8];
    std::vector<std::string> names;
    // Both lookups are prepared whichever way is measured, so the two layer runs differ only in
    // how setValue is told the column.
    for (int c = 0; c < 8; ++c) {
        index[c] = records->columnIndex(kColumns[c]);
        names.emplace_back(kColumns[c]);
    }
    // to_chars writes no terminating zero, so the view takes its length from the returned end. 24
    // characters are enough for a 64-bit long, which needs at most 20 with its sign. The view
    // points into this call's buffer and must not be used after it.
    auto setWhole = [&](int c, long value) {
        char text[24];
        auto end = std::to_chars(text, text + sizeof text, value).ptr;
        std::string_view view(text, static_cast<size_t>(end - text));
        if (byName)
            records->setValue(names[c], view);
        else
            records->setValue(index[c], view);
    };
    for (long i = 0; i < rows; ++i) {
        records->addNew();
        setWhole(0, i / kSegments + 1);
        setWhole(1, 1);
        setWhole(2, 2);
        setWhole(3, i % kSegments);
        for (int k = 0; k < 4; ++k) {
            const std::string& text = pool.texts[(i + k) % kPool];
            if (byName)
                records->setValue(names[4 + k], text);
            else
                records->setValue(index[4 + k], text);
        }
        records->update();
    }
    records->close();
    database->close();
    return seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 2000000;
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = argc > 2 ? argv[2] : (tmp && *tmp ? tmp : "/tmp");
    // The process id keeps simultaneous runs in one folder apart; each pass adds its own suffix,
    // which the removal at the end must repeat.
    const std::string base = folder + "/kv-bench-engine-" + std::to_string(getpid());
    // Made before any clock starts, so formatting the coordinates counts in none of the times.
    const Coordinates pool = makeCoordinates();
    try {
        engine::EngineSession session;
        const double rawTime = raw(base + "-raw.sqlite", rows, pool);
        const double indexTime = layer(base + "-index.sqlite", rows, pool, false);
        const double nameTime = layer(base + "-name.sqlite", rows, pool, true);
        std::printf("%ld rows of the geometry-table shape\n", rows);
        std::printf("raw SQLite, one statement, one transaction: %7.3f s\n", rawTime);
        std::printf("engine layer, columns by number:            %7.3f s  (%.2fx raw)\n", indexTime,
                    indexTime / rawTime);
        std::printf("engine layer, columns by name:              %7.3f s  (%.2fx raw)\n", nameTime,
                    nameTime / rawTime);
    } catch (const engine::EngineError& error) {
        std::fprintf(stderr, "engine failure %d: %s\n", error.number(),
                     error.description().c_str());
        return 1;
    }
    for (const char* kind : {"-raw", "-index", "-name"})
        std::remove((base + kind + ".sqlite").c_str());
    return 0;
}
