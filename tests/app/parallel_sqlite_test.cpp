// Many files into one SQLite or GeoPackage file with --jobs: the runs read their files side by
// side and write the one file in turn, each dataset in one transaction. What they leave must be
// what the files converted one after the other leave: the same rows per dataset, each file's
// own protocol, the worst exit status, and after a failure or a kill whole datasets only.
#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "EngineConversion.h"
#include "FedPipe.h"
#include "RunningProgram.h"

namespace {

const char* const kFiles[] = {"2463", "252400", "254900"};

size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class ParallelFile : public ::testing::TestWithParam<const char*> {
protected:
    ParallelFile() {
        dir_.write("Region.ili", readFile(dataFile("region/Region.ili")));
        std::filesystem::create_directory(dir_.file("tmp"));
    }

    // The file target `name` of the parameter's kind (.sqlite or .gpkg).
    std::string target(const std::string& name) const { return dir_.file(name + "." + GetParam()); }
    bool layers() const { return std::string(GetParam()) == "gpkg"; }

    // A copy of a municipal file under the name `dataset`.itf, or the text given.
    std::string file(const std::string& dataset, const std::string& source) const {
        return dir_.write(dataset + ".itf", readFile(dataFile("region/" + source + ".itf")));
    }

    // kolvari --target; the runs' temporary files go into the test's folder.
    RunResult many(const std::string& into, const std::vector<std::string>& files,
                   const std::string& jobs) const {
        std::vector<std::string> args{"--yes", "--jobs", jobs, "--target", into};
        args.insert(args.end(), files.begin(), files.end());
        return runProgram(KOLVARI_PROGRAM, args, "", {"TMPDIR=" + dir_.file("tmp")});
    }
    RunResult single(const std::string& transfer, const std::string& into,
                     const std::string& dataset) const {
        return kolvari({"--yes", "--dataset", dataset, transfer, into});
    }

    // The tables a conversion writes rows into; the GeoPackage's own tables and the R-trees
    // number features by the order they were stored in, and are checked apart.
    static std::vector<std::string> tables(const std::string& db) {
        return query(db,
                     "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                     "'sqlite\\_%' ESCAPE '\\' AND name NOT LIKE 'gpkg\\_%' ESCAPE '\\' AND name "
                     "NOT LIKE 'rtree\\_%' ESCAPE '\\' ORDER BY name");
    }
    // Every row of the table (where given: of those rows), sorted; without a layer's row id.
    static std::vector<std::string> rows(const std::string& db, const std::string& table,
                                         const std::string& where = "") {
        std::string columns;
        for (const std::string& c :
             query(db, "SELECT name FROM pragma_table_info('" + table + "') WHERE name <> 'fid'"))
            columns += (columns.empty() ? "\"" : ", \"") + c + "\"";
        std::vector<std::string> r =
            query(db, "SELECT " + columns + " FROM \"" + table + "\"" + where);
        std::sort(r.begin(), r.end());
        return r;
    }
    static std::map<std::string, std::vector<std::string>> allRows(const std::string& db,
                                                                   const std::string& where = "") {
        std::map<std::string, std::vector<std::string>> all;
        for (const std::string& t : tables(db))
            all[t] = rows(db, t, t.rfind("enum_", 0) == 0 ? "" : where);
        return all;
    }
    // The rows of one dataset equal those its file gives converted alone.
    void expectDatasetOfSingleConversion(const std::string& db, const std::string& transfer,
                                         const std::string& dataset) const {
        SCOPED_TRACE(dataset);
        const std::string alone = target("alone_" + dataset);
        RunResult run = single(transfer, alone, dataset);
        ASSERT_LE(run.status, 1) << run.err;
        EXPECT_EQ(allRows(db, " WHERE dataset = '" + dataset + "'"), allRows(alone));
    }

    TempDir dir_;
};

}  // namespace

TEST_P(ParallelFile, SideBySideEveryDatasetHoldsWhatItHoldsOneAfterTheOther) {
    std::vector<std::string> files;
    for (const char* copy : {"", "_b"})
        for (const char* name : kFiles) files.push_back(file(name + std::string(copy), name));
    const std::string serial = target("serial"), parallel = target("parallel");
    RunResult one = many(serial, files, "1");
    ASSERT_EQ(one.status, 0) << one.err;
    RunResult four = many(parallel, files, "4");
    ASSERT_EQ(four.status, 0) << four.err;
    EXPECT_EQ(countOf(four.err, ": Konvertierung ohne Fehler beendet: "), files.size()) << four.err;
    EXPECT_NE(four.err.find("Kolvari: Insgesamt 6 Dateien: 6 ohne Fehler; "), std::string::npos)
        << four.err;

    EXPECT_EQ(allRows(parallel), allRows(serial));
    for (size_t i = 0; i < std::size(kFiles); ++i)
        expectDatasetOfSingleConversion(parallel, files[i], kFiles[i]);
    if (layers()) {
        // Each layer's R-tree holds its features, and its extent is the one of all datasets.
        for (const std::string& layer :
             query(parallel, "SELECT table_name FROM gpkg_geometry_columns")) {
            const std::string rtree = "SELECT count(*) FROM \"rtree_" + layer + "_geom\"";
            EXPECT_EQ(queryOne(parallel, rtree), queryOne(serial, rtree)) << layer;
            EXPECT_NE(queryOne(parallel, rtree), "0") << layer;
        }
        const std::string extents =
            "SELECT table_name, min_x, min_y, max_x, max_y FROM gpkg_contents ORDER BY 1";
        EXPECT_EQ(query(parallel, extents), query(serial, extents));
    }
    EXPECT_EQ(integrity(parallel), "ok");
    // One plain file again, as after a single run; the runs' temporary files are gone.
    EXPECT_EQ(queryOne(parallel, "PRAGMA journal_mode"), "delete");
    EXPECT_FALSE(std::filesystem::exists(parallel + "-wal"));
    EXPECT_TRUE(std::filesystem::is_empty(dir_.file("tmp")));
    for (const std::string& f : files) {
        const auto lines = protocolLines(f.substr(0, f.size() - 4) + ".log");
        ASSERT_FALSE(lines.empty()) << f;
        EXPECT_EQ(lines.back(), "...INTERLIS Transfer beendet") << f;
    }
}

TEST_P(ParallelFile, AFailingFileAmongGoodOnesLeavesItsDatasetAsItWasAndTheOthersWhole) {
    const std::string db = target("region");
    const std::string good = file("2463", "2463");
    // An object with a value too few: a protocol line, as in a conversion of the file alone.
    std::string shorter = readFile(dataFile("region/252400.itf"));
    const std::string object = "OBJE 1 0 SO0200025240 2 CH000025240001 0 0 0 @";
    const size_t at = shorter.find(object);
    ASSERT_NE(at, std::string::npos);
    shorter.erase(at + object.size() - 2, 2);
    const std::string refused = dir_.write("252400.itf", shorter);
    // An object twice, which the dataset's key refuses: the run ends, its dataset stays as it
    // was.
    ASSERT_EQ(single(file("254900", "254900"), db, "254900").status, 0);
    const auto before = allRows(db, " WHERE dataset = '254900'");
    std::string twice = readFile(dataFile("region/254900.itf"));
    const size_t first = twice.find("OBJE 1 0 SO");
    ASSERT_NE(first, std::string::npos);
    twice.insert(first, twice.substr(first, twice.find('\n', first) + 1 - first));
    const std::string failing = dir_.write("254900.itf", twice);
    RunResult failingAlone = single(failing, target("failing"), "254900");
    ASSERT_EQ(failingAlone.status, 2) << failingAlone.err;

    // The protocol of the short object, as the file alone gives it.
    RunResult alone = single(refused, target("alone"), "252400");
    ASSERT_EQ(alone.status, 1) << alone.err;
    const auto aloneLines = protocolLines(dir_.file("252400.log"));

    RunResult run = many(db, {good, refused, failing}, "3");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("Datensatz <2463>: Konvertierung ohne Fehler beendet"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Datensatz <252400>: Konvertierung beendet, 1 Fehler im Protokoll"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Datensatz <254900>: Abbruch: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("UNIQUE constraint failed: Liegenschaften_Grundstueck.dataset"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Insgesamt 3 Dateien: 1 ohne Fehler, 1 mit Fehlern im Protokoll, 1 "
                           "abgebrochen; "),
              std::string::npos)
        << run.err;

    EXPECT_EQ(integrity(db), "ok");
    EXPECT_EQ(allRows(db, " WHERE dataset = '254900'"), before);
    expectDatasetOfSingleConversion(db, good, "2463");
    expectDatasetOfSingleConversion(db, refused, "252400");
    auto lines = protocolLines(dir_.file("252400.log"));
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.size(), aloneLines.size());
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i], aloneLines[i]);
}

// The pid of the run that reads `path`, found by its command line.
static pid_t runReading(const std::string& path) {
    std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    while (dirent* entry = readdir(proc.get())) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::string command;
        try {
            command = readFile("/proc/" + std::string(entry->d_name) + "/cmdline");
        } catch (...) {
            continue;
        }
        if (command.find(std::string("--dataset") + '\0') != std::string::npos &&
            command.find(path + '\0') != std::string::npos)
            return pid;
    }
    return -1;
}

TEST_P(ParallelFile, AKilledRunLeavesItsDatasetAsItWasAndTheOthersWhole) {
    const std::string db = target("region");
    ASSERT_EQ(single(file("seed", "254900"), db, "k").status, 0);
    const auto before = allRows(db, " WHERE dataset = 'k'");
    const std::string first = file("2463", "2463"), second = file("252400", "252400");
    FedPipe pipe(dir_.file("k.itf"));
    RunningProgram batch(KOLVARI_PROGRAM,
                         {"--yes", "--jobs", "3", "--target", db, pipe.path(), first, second},
                         {"TMPDIR=" + dir_.file("tmp")});
    ASSERT_TRUE(pipe.connect());
    // A delivery but for its end, with a description so long that the reader's first block
    // (a mebibyte, which it waits to be full) ends in the data: the run has begun gathering
    // its rows and waits for the rest.
    std::string delivery = readFile(dataFile("region/2463.itf"));
    const size_t data = delivery.find("////");
    const std::string text = "Nachlieferung mit ausfuehrlicher Beschreibung der Mutationen\r\n";
    std::string description;
    while (data + description.size() + text.size() < (size_t{1} << 20) - 2000) description += text;
    delivery.insert(data, description);
    pipe.write(std::string_view(delivery).substr(0, delivery.rfind("ETOP")));
    // The other two go in meanwhile, each whole (a reader may find the file locked while a
    // run switches it to its write-ahead log).
    ASSERT_TRUE(eventually([&] {
        try {
            return queryOne(db,
                            "SELECT count(DISTINCT dataset) FROM "
                            "\"Liegenschaften_Grundstueck\"") == "3";
        } catch (const std::exception&) {
            return false;
        }
    }));
    const pid_t reader = runReading(pipe.path());
    ASSERT_GT(reader, 0);
    kill(reader, SIGKILL);
    RunResult run = batch.wait();
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("Datensatz <k>: Abbruch durch das Signal 9"), std::string::npos)
        << run.err;

    EXPECT_EQ(integrity(db), "ok");
    EXPECT_EQ(allRows(db, " WHERE dataset = 'k'"), before);
    expectDatasetOfSingleConversion(db, first, "2463");
    expectDatasetOfSingleConversion(db, second, "252400");
}

INSTANTIATE_TEST_SUITE_P(Files, ParallelFile, ::testing::Values("sqlite", "gpkg"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });
