// Rows written behind by the connection's writer thread: what follows them (an index, a query, a
// close) sees every one, the file is row for row the one written without the writer, a row a
// table can refuse is refused at its own update, and a failure of a row written behind is
// reported like that of a row written where it came.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/reference_systems.h"
#include "engine_fixture.h"
#include "geometry/geometry.h"

namespace enginetest {
namespace {

// More rows than a connection writes before it takes a writer thread.
constexpr int kManyRows = 100000;

// KOLVARI_THREADS for the connections made while this lives: "1" writes every row where it
// comes; nullptr leaves the default.
class ThreadsSetting {
public:
    explicit ThreadsSetting(const char* value) {
        if (const char* before = getenv("KOLVARI_THREADS")) {
            before_ = before;
            had_ = true;
        }
        if (value)
            setenv("KOLVARI_THREADS", value, 1);
        else
            unsetenv("KOLVARI_THREADS");
    }
    ~ThreadsSetting() {
        if (had_)
            setenv("KOLVARI_THREADS", before_.c_str(), 1);
        else
            unsetenv("KOLVARI_THREADS");
    }

private:
    std::string before_;
    bool had_ = false;
};

const Columns kColumns = {{"n", engine::ColumnType::Long},
                          {"x", engine::ColumnType::Double},
                          {"t", engine::ColumnType::Text}};

// Row k: n = k, x = k / 4, t = "Zeile k" (every seventh empty).
void storeRow(engine::Recordset& records, int k) {
    records.addNew();
    records.setWhole(0, k);
    records.setReal(1, k / 4.0);
    if (k % 7) records.setValue(2, "Zeile " + std::to_string(k));
    records.update();
}

class WrittenBehind : public EngineFileTest {};

TEST_F(WrittenBehind, AnIndexAQueryAndAnotherTableRightAfterTheRowsSeeEveryOne) {
    auto database = newFile();
    addTable(*database, "rows", kColumns);
    addTable(*database, "other", kColumns);
    auto records = database->openRecordset("rows");
    for (int k = 1; k <= kManyRows; ++k) storeRow(*records, k);
    // A duplicate, which the index made next must find among the rows just handed over.
    storeRow(*records, 17);
    // Still open: the index, the column list and the other table's rows come while the rows
    // may still be on their way.
    const engine::IndexOutcomes refused =
        database->createIndexes({{"rows", "rows_n", {"n"}, false, true}});
    ASSERT_EQ(refused.size(), 1u);
    ASSERT_TRUE(refused[0].has_value());
    EXPECT_EQ(refused[0]->number(), engine::kDuplicateKey) << refused[0]->description();
    EXPECT_EQ(database->columnsOf("rows").size(), 3u);
    auto other = database->openRecordset("other");
    storeRow(*other, 1);
    other->close();
    const engine::IndexOutcomes made =
        database->createIndexes({{"rows", "rows_x", {"x", "n"}, false, false}});
    ASSERT_EQ(made.size(), 1u);
    EXPECT_FALSE(made[0].has_value()) << made[0]->description();
    for (int k = kManyRows + 1; k <= kManyRows + 5000; ++k) storeRow(*records, k);
    records->close();
    database->close();

    EXPECT_EQ(queryOne(path(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(queryOne(path(), "SELECT count(*), min(n), max(n), count(t) FROM rows"),
              std::to_string(kManyRows + 5001) + "|1|" + std::to_string(kManyRows + 5000) + "|" +
                  std::to_string(kManyRows + 5001 - (kManyRows + 5000) / 7));
    // In the order they came: the row ids follow the rows.
    EXPECT_EQ(queryOne(path(), "SELECT count(*) FROM rows WHERE rowid <> n AND rowid <> " +
                                   std::to_string(kManyRows + 1)),
              std::to_string(5000));
    EXPECT_EQ(queryOne(path(), "SELECT count(*) FROM rows WHERE rowid > " +
                                   std::to_string(kManyRows + 1) + " AND rowid <> n + 1"),
              "0");
    EXPECT_EQ(queryOne(path(), "SELECT n FROM rows WHERE rowid = " + std::to_string(kManyRows + 1)),
              "17");
    EXPECT_EQ(
        queryOne(path(),
                 "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'rows'"),
        "1");
    EXPECT_EQ(queryOne(path(), "SELECT count(*) FROM other"), "1");
}

// Two tables in turn, as an object and its lines come, and a close and reopen in the middle.
void writeTwoTables(engine::Database& database) {
    addTable(database, "a", kColumns);
    addTable(database, "b", kColumns);
    auto a = database.openRecordset("a");
    auto b = database.openRecordset("b");
    for (int k = 1; k <= kManyRows; ++k) {
        storeRow(*a, k);
        // Mostly a few lines, now and then a long run of them (rows of one table in a row are
        // written by one statement).
        const int lines = k % 100 == 0 ? 37 + k % 50 : k % 3;
        for (int line = 0; line < lines; ++line) storeRow(*b, 100 * k + line);
        if (k == kManyRows / 2) {
            a->close();
            a = database.openRecordset("a");
        }
    }
    a->close();
    b->close();
}

TEST_F(WrittenBehind, TheFileIsRowForRowTheOneWrittenWithoutTheWriter) {
    std::vector<std::string> dumps;
    for (const char* threads : {"1", static_cast<const char*>(nullptr)}) {
        ThreadsSetting setting(threads);
        const std::string name = file(threads ? "one.sqlite" : "writer.sqlite");
        {
            auto database = engine::newDatabase(name);
            database->create();
            writeTwoTables(*database);
            database->close();
        }
        EXPECT_EQ(queryOne(name, "PRAGMA integrity_check"), "ok");
        std::string dump;
        for (const std::string& row :
             query(name, "SELECT 'a', rowid, * FROM a UNION ALL SELECT 'b', rowid, * FROM b"))
            dump += row + "\n";
        dumps.push_back(dump);
    }
    EXPECT_GT(dumps[0].size(), 1000000u);
    EXPECT_TRUE(dumps[0] == dumps[1]) << "the files differ";
}

// A layer's rows written behind, many of them by one statement each: the spatial index made
// after them holds each row's own envelope under the row's id, and none for a row without one.
TEST_F(WrittenBehind, ALayersSpatialIndexHoldsEachRowsEnvelopeUnderItsId) {
    const std::string name = file("layer.gpkg");
    {
        auto database = engine::newDatabase(name);
        database->create();
        database->addSpatialReference(*engine::epsgReference(2056));
        auto def = database->createTableDef("L");
        def->addColumn("n", engine::ColumnType::Long);
        def->addGeometryColumn({"geom", geometry::Kind::Point, false, 2056});
        def->append();
        def->close();
        auto records = database->openRecordset("L");
        const int n = records->columnIndex("n"), geom = records->columnIndex("geom");
        for (int k = 1; k <= kManyRows; ++k) {
            records->addNew();
            records->setWhole(n, k);
            if (k % 11) {
                geometry::Geometry point;
                point.kind = geometry::Kind::Point;
                point.parts.push_back({{2600000.0 + k, 1200000.0 + k % 1000, 0}});
                records->setGeometry(geom, point);
            }
            records->update();
        }
        records->close();
        database->createIndexes({{"L", "rtree", {"geom"}, false, false, true}});
        database->close();
    }
    EXPECT_EQ(queryOne(name, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(queryOne(name, "SELECT count(*) FROM rtree_L_geom"),
              std::to_string(kManyRows - kManyRows / 11));
    EXPECT_EQ(queryOne(name,
                       "SELECT count(*) FROM rtree_L_geom r LEFT JOIN L ON L.fid = r.id WHERE "
                       "L.n IS NULL OR L.n % 11 = 0 OR r.minx > 2600000 + L.n OR r.maxx < "
                       "2600000 + L.n OR r.miny > 1200000 + L.n % 1000 OR r.maxy < 1200000 + "
                       "L.n % 1000"),
              "0");
}

// Tables whose rows can be refused one by one keep each row's own step: the refusal comes at
// the update of the row it refuses, and the rows before and after it are stored.
TEST_F(WrittenBehind, ARowATableCanRefuseIsRefusedAtItsOwnUpdate) {
    struct Case {
        const char* what;
        const char* table;  // n, x, t in this order
        const char* index;
        int number;  // the failure's number
    };
    const Case cases[] = {
        {"unique index", "CREATE TABLE k (n INTEGER, x DOUBLE, t TEXT)",
         "CREATE UNIQUE INDEX k_n ON k (n)", engine::kDuplicateKey},
        {"integer primary key", "CREATE TABLE k (n INTEGER PRIMARY KEY, x DOUBLE, t TEXT)", "",
         engine::kDuplicateKey},
        {"not null", "CREATE TABLE k (n INTEGER, x DOUBLE, t TEXT NOT NULL)", "", engine::kGeneral},
        {"check", "CREATE TABLE k (n INTEGER, x DOUBLE CHECK (x >= 0), t TEXT)", "",
         engine::kGeneral},
        {"trigger", "CREATE TABLE k (n INTEGER, x DOUBLE, t TEXT)",
         "CREATE TRIGGER k_t BEFORE INSERT ON k WHEN NEW.n = 17 BEGIN SELECT RAISE(ABORT, "
         "'nein'); END",
         engine::kGeneral},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = file(std::string(c.what) + ".sqlite");
        executeRaw(name, c.table);
        if (*c.index) executeRaw(name, c.index);
        auto database = engine::newDatabase(name);
        database->open();
        auto records = database->openRecordset("k");
        for (int k = 18; k <= kManyRows; ++k) {
            records->addNew();
            records->setWhole(0, k);
            records->setReal(1, k);
            records->setValue(2, "t");
            records->update();
        }
        records->addNew();
        records->setWhole(0, c.number == engine::kDuplicateKey ? 18 : 17);
        records->setReal(1, -1);
        const engine::EngineError refused = failureOf([&] { records->update(); });
        EXPECT_EQ(refused.number(), c.number) << refused.description();
        EXPECT_NE(refused.description().find("Tabelle <k>"), std::string::npos)
            << refused.description();
        storeRow(*records, kManyRows + 1);
        records->close();
        database->close();
        EXPECT_EQ(queryOne(name, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(queryOne(name, "SELECT count(*), max(n) FROM k"),
                  std::to_string(kManyRows - 16) + "|" + std::to_string(kManyRows + 1));
    }
}

// In a child process whose files may grow to `limit` bytes: rows until the engine fails; the
// failure's number and description go to the pipe, then how many rows were handed over.
[[noreturn]] void writeIntoALimit(const std::string& path, rlim_t limit, int pipe) {
    signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    int handed = 0;
    std::string report = "no failure";
    try {
        auto database = engine::newDatabase(path);
        database->create();
        addTable(*database, "rows", kColumns);
        const rlimit small{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(5);
        auto records = database->openRecordset("rows");
        // Long texts fill the page cache, so that the rows' own steps write the file.
        const std::string text(2000, 'x');
        for (;;) {
            records->addNew();
            records->setWhole(0, ++handed);
            records->setValue(2, text);
            records->update();
            if (handed > 2000000) break;
        }
    } catch (const engine::EngineError& e) {
        report = std::to_string(e.number()) + " " + e.description();
    } catch (...) {
        report = "another failure";
    }
    report += "\n" + std::to_string(handed);
    if (write(pipe, report.data(), report.size()) != static_cast<ssize_t>(report.size())) _exit(4);
    _exit(0);
}

std::string runIntoALimit(const std::string& path, rlim_t limit) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no child";
    if (child == 0) {
        close(fds[0]);
        writeIntoALimit(path, limit, fds[1]);
    }
    close(fds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return report;
}

TEST_F(WrittenBehind, AFullFileIsReportedLikeARowWrittenWhereItCameAndTheFileStaysWhole) {
    for (const char* threads : {"1", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(threads ? "one thread" : "writer thread");
        ThreadsSetting setting(threads);
        const std::string name = file(threads ? "one.sqlite" : "writer.sqlite");
        const std::string report = runIntoALimit(name, 160L << 20);
        const std::string::size_type end = report.rfind('\n');
        ASSERT_NE(end, std::string::npos) << report;
        const std::string failure = report.substr(0, end);
        const int handed = std::stoi(report.substr(end + 1));
        EXPECT_GT(handed, 40000) << failure;
        // The one failure of the file, with its reason in German and the file named.
        EXPECT_EQ(failure.rfind(std::to_string(engine::kGeneral) + " Datenbank <" + name + ">", 0),
                  0u)
            << failure;
        EXPECT_NE(failure.find("Gr\xF6\xDF"
                               "e erreicht"),
                  std::string::npos)
            << failure;
        EXPECT_EQ(queryOne(name, "PRAGMA integrity_check"), "ok");
        // A prefix of the rows, and none after the failure.
        const std::string rows = queryOne(name, "SELECT count(*), coalesce(max(n), 0) FROM rows");
        const int count = std::stoi(rows);
        EXPECT_EQ(rows, std::to_string(count) + "|" + std::to_string(count));
        EXPECT_LT(count, handed);
    }
}

}  // namespace
}  // namespace enginetest
