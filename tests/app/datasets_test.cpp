// Several transfer files as datasets of one target: shared tables, keys that begin with the
// dataset, and replacing that touches one dataset's rows only.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string_view>
#include <thread>

#include "EngineConversion.h"
#include "FedPipe.h"
#include "RunningProgram.h"

namespace {

// Three municipalities of one model: small ones of a model of a few tables (region/), and
// the real municipal files with their model of some hundred tables.
const char* const kFiles[] = {"2463", "252400", "254900"};
constexpr const char* kModel = "Region.ili";
constexpr const char* kMunicipalModel = "dm01avso24lv95.ili";

class Datasets : public OnEachEngine {
protected:
    void SetUp() override {
        OnEachEngine::SetUp();
        if (IsSkipped()) return;
        useFiles("region/", kModel, "region/");
        target_ = std::make_unique<EngineTarget>(GetParam(), dir_, "region");
    }

    // The model and the three files the test loads.
    void useFiles(const std::string& modelFolder, const std::string& model,
                  const std::string& folder) {
        model_ = dir_.write(model, readFile(dataFile(modelFolder + model)));
        for (const char* name : kFiles)
            files_[name] =
                dir_.write(std::string(name) + ".itf", readFile(dataFile(folder + name + ".itf")));
    }

    RunResult load(const std::string& file, const std::string& dataset) {
        return kolvariInto(*target_, file, {"--yes", "--model", model_, "--dataset", dataset});
    }

    // The data and geometry tables (the lookup tables are shared by every dataset).
    std::vector<std::string> datasetTables(const EngineTarget& target) const {
        std::vector<std::string> names;
        for (const std::string& t : target.tables())
            if (t.rfind("enum_", 0) != 0) names.push_back(t);
        return names;
    }

    // Every row of every table but those of `dataset`, sorted per table.
    std::map<std::string, std::vector<std::string>> rowsBut(const std::string& dataset) const {
        std::map<std::string, std::vector<std::string>> rows;
        for (const std::string& t : target_->tables()) {
            const bool shared = t.rfind("enum_", 0) == 0;
            std::vector<std::string> r = target_->query(
                "SELECT * FROM \"" + t + "\"" +
                (shared ? std::string() : " WHERE \"dataset\" <> '" + dataset + "'"));
            std::sort(r.begin(), r.end());
            rows[t] = std::move(r);
        }
        return rows;
    }

    // "table|count" for each table, in one query (a server query costs a connection).
    static std::vector<std::string> counts(const EngineTarget& target,
                                           const std::vector<std::string>& tables,
                                           const std::string& where) {
        std::string sql;
        for (const std::string& t : tables)
            sql += std::string(sql.empty() ? "" : " UNION ALL ") + "SELECT '" + t +
                   "', count(*) FROM \"" + t + "\"" + where;
        std::vector<std::string> rows = target.query(sql);
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The row count of every table of a single conversion of the file against the dataset's
    // rows in the region.
    void expectCountsOfSingleConversion(const std::string& file, const std::string& dataset) {
        SCOPED_TRACE(file + " as " + dataset);
        TempDir single;
        const std::string itf = single.write("single.itf", readFile(file));
        EngineTarget alone(GetParam(), single, "single");
        RunResult run = kolvariInto(alone, itf, {"--yes", "--model", model_});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> tables = datasetTables(alone);
        EXPECT_EQ(tables, datasetTables(*target_));
        EXPECT_EQ(counts(*target_, tables, " WHERE \"dataset\" = '" + dataset + "'"),
                  counts(alone, tables, ""));
    }

    std::string sessions(const std::string& application) const;

    TempDir dir_;
    std::string model_;
    std::map<std::string, std::string> files_;
    std::unique_ptr<EngineTarget> target_;
};

// On the real municipal files: the whole model, every table of it shared.
TEST_P(Datasets, ThreeFilesAreThreeDatasetsOfOneTarget) {
    useFiles("interlis/", kMunicipalModel, "itf/");
    for (const char* name : kFiles) {
        RunResult run = load(files_[name], name);
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
    }
    EXPECT_TRUE(target_->intact());
    for (const char* name : kFiles) expectCountsOfSingleConversion(files_[name], name);

    // The dataset comes first and begins every key; references within a dataset still join.
    EXPECT_EQ(target_->columns("Liegenschaften_Grundstueck").front(), "dataset|Text");
    EXPECT_EQ(target_->columns("Liegenschaften_Liegenschaft_Geometrie").front(), "dataset|Text");
    const std::vector<std::string> keys = target_->indexes("Liegenschaften_Grundstueck");
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), "idx0|1|dataset,id");
    for (const std::string& key : keys) EXPECT_NE(key.find("|dataset,"), std::string::npos) << key;
    EXPECT_EQ(target_->indexes("Liegenschaften_Liegenschaft_Geometrie"),
              std::vector<std::string>{"gid_pk|1|dataset,gid,eseq,seq"});
    EXPECT_EQ(
        target_->queryOne(
            "SELECT count(*) FROM \"Liegenschaften_Liegenschaft\" l JOIN "
            "\"Liegenschaften_Grundstueck\" g ON g.\"dataset\" = l.\"dataset\" AND g.\"id\" = "
            "l.\"Liegenschaft_von\""),
        target_->queryOne("SELECT count(*) FROM \"Liegenschaften_Liegenschaft\""));
}

TEST_P(Datasets, ReplacingADatasetLeavesTheOthersAsTheyWere) {
    for (const char* name : kFiles) ASSERT_EQ(load(files_[name], name).status, 0);
    const auto before = rowsBut("2463");
    // A new delivery of one municipality (here another file under its name) replaces its
    // rows only.
    RunResult run = load(files_["254900"], "2463");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(rowsBut("2463"), before);
    expectCountsOfSingleConversion(files_["254900"], "2463");
    EXPECT_EQ(
        target_->queryOne("SELECT count(DISTINCT \"dataset\") FROM \"Liegenschaften_Grundstueck\""),
        "3");
}

TEST_P(Datasets, ATableOfAnotherModelEndsTheRunBeforeAnythingIsWritten) {
    ASSERT_EQ(load(files_["2463"], "2463").status, 0);
    const std::vector<std::string> tables = target_->tables();
    const auto before = rowsBut("");
    // The same tables in another office's model, one of them with a column less.
    const std::string otherModel =
        dir_.write("RegionCH.ili", readFile(dataFile("region/RegionCH.ili")));
    const std::string other = dir_.write("ch.itf", readFile(dataFile("region/ch_254900.itf")));
    RunResult run =
        kolvariInto(*target_, other, {"--yes", "--model", otherModel, "--dataset", "254900"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("passt nicht zum Modell"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Tabelle <"), std::string::npos) << run.err;
    EXPECT_EQ(target_->tables(), tables);
    EXPECT_EQ(rowsBut(""), before);
}

TEST_P(Datasets, ARunWithoutADatasetNeverReplacesTheTablesOfDatasets) {
    ASSERT_EQ(load(files_["2463"], "2463").status, 0);
    const std::vector<std::string> tables = target_->tables();
    const auto before = rowsBut("");
    RunResult run = kolvariInto(*target_, files_["252400"], {"--yes", "--model", model_});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("nur datensatzweise ersetzt"), std::string::npos) << run.err;
    EXPECT_EQ(target_->tables(), tables);
    EXPECT_EQ(rowsBut(""), before);
}

// The program's sessions on the server, by the application name the test gave them.
std::string Datasets::sessions(const std::string& application) const {
    return target_->queryOne("SELECT count(*) FROM pg_stat_activity WHERE application_name LIKE '" +
                             application + "%'");
}

TEST_P(Datasets, EightProcessesLoadEightDatasetsIntoOneSchemaAtOnce) {
    if (GetParam() != EngineKind::Postgres) GTEST_SKIP() << "SQLite has one writer";
    const std::string application = "kolvari-datasets-" + std::to_string(getpid());
    std::vector<std::unique_ptr<RunningProgram>> runs;
    auto fileOf = [](int i) { return kFiles[i % 3]; };
    // Started together: the first makes the tables, the others wait for the schema's lock only
    // while it does, then load side by side.
    for (int i = 0; i < 8; ++i) {
        std::vector<std::string> args{"--yes", "--model", model_, "--dataset",
                                      "d" + std::to_string(i)};
        for (const std::string& o : target_->options()) args.push_back(o);
        args.push_back(files_[fileOf(i)]);
        args.push_back(target_->target());
        runs.push_back(std::make_unique<RunningProgram>(
            KOLVARI_PROGRAM, args, std::vector<std::string>{"PGAPPNAME=" + application}));
    }
    for (int i = 0; i < 8; ++i) {
        RunResult run = runs[static_cast<size_t>(i)]->wait();
        EXPECT_EQ(run.status, 0) << "d" << i << ": " << run.err;
    }
    for (int i = 0; i < 3; ++i)
        expectCountsOfSingleConversion(files_[fileOf(i)], "d" + std::to_string(i));
    for (int i = 3; i < 8; ++i) {
        EXPECT_EQ(target_->queryOne("SELECT count(*) FROM \"Liegenschaften_Grundstueck\" WHERE "
                                    "\"dataset\" = 'd" +
                                    std::to_string(i) + "'"),
                  target_->queryOne("SELECT count(*) FROM \"Liegenschaften_Grundstueck\" WHERE "
                                    "\"dataset\" = 'd" +
                                    std::to_string(i % 3) + "'"));
    }
    // Nothing stays behind on the server: no session, no transaction, no lock.
    EXPECT_TRUE(eventually([&] { return sessions(application) == "0"; }))
        << sessions(application) << " sessions left";
}

TEST_P(Datasets, AKilledLoadLeavesItsDatasetAsItWasAndTheOthersWhole) {
    ASSERT_EQ(load(files_["252400"], "a").status, 0);
    ASSERT_EQ(load(files_["254900"], "k").status, 0);
    const auto before = rowsBut("b");
    const std::string application = "kolvari-killed-" + std::to_string(getpid());
    FedPipe pipe(dir_.file("fed.itf"));
    std::vector<std::string> args{"--yes", "--model", model_, "--dataset", "k"};
    for (const std::string& o : target_->options()) args.push_back(o);
    args.push_back(pipe.path());
    args.push_back(target_->target());
    RunningProgram killed(KOLVARI_PROGRAM, args, {"PGAPPNAME=" + application});
    ASSERT_TRUE(pipe.connect());
    // Another dataset loads meanwhile (on SQLite, which has one writer, after it).
    std::unique_ptr<RunningProgram> other;
    if (GetParam() == EngineKind::Postgres) {
        std::vector<std::string> otherArgs{"--yes", "--model", model_, "--dataset", "b"};
        for (const std::string& o : target_->options()) otherArgs.push_back(o);
        otherArgs.push_back(files_["252400"]);
        otherArgs.push_back(target_->target());
        other = std::make_unique<RunningProgram>(KOLVARI_PROGRAM, otherArgs);
    }
    // A larger delivery but for its last line, with a description so long that the reader's
    // first block (a mebibyte, which it waits to be full) ends in the data: the reader has read
    // and written the first objects and waits for the rest; the old rows are deleted, none of
    // the new ones committed.
    std::string delivery = readFile(files_["2463"]);
    const size_t data = delivery.find("////");
    const std::string line = "Nachlieferung mit ausfuehrlicher Beschreibung der Mutationen\r\n";
    std::string description;
    while (data + description.size() + line.size() < (size_t{1} << 20) - 2000) description += line;
    delivery.insert(data, description);
    ASSERT_GT(delivery.size(), size_t{1} << 20);
    pipe.write(std::string_view(delivery).substr(0, delivery.rfind("ENDE")));
    if (GetParam() == EngineKind::Postgres) {
        ASSERT_TRUE(eventually([&] {
            return target_->queryOne(
                       "SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a ON "
                       "a.pid = l.pid WHERE a.application_name = '" +
                       application + "' AND l.mode = 'RowExclusiveLock'") != "0";
        }));
    }
    // The schema's lock is held only while tables are made: the other dataset loads whole
    // while this one is still writing.
    if (other) {
        RunResult run = other->wait();
        EXPECT_EQ(run.status, 0) << run.err;
    }
    killed.signal(SIGKILL);
    EXPECT_EQ(killed.wait().status, 128 + SIGKILL);
    if (!other) {
        ASSERT_EQ(load(files_["252400"], "b").status, 0);
    }
    EXPECT_TRUE(target_->intact());
    // The killed dataset as it was, never half replaced; the others whole.
    EXPECT_EQ(rowsBut("b"), before);
    expectCountsOfSingleConversion(files_["252400"], "b");
    expectCountsOfSingleConversion(files_["254900"], "k");
}

// Map layers of datasets: each dataset's features are those of its single conversion, the
// polygons set afterwards included (they are found by the dataset and the id).
TEST_P(Datasets, MapLayersHoldEachDatasetsOwnFeatures) {
    const bool sqlite = GetParam() == EngineKind::Sqlite;
    const std::string region = dir_.file("region.gpkg");
    auto convert = [&](const std::string& file, const std::string& target,
                       std::vector<std::string> args) {
        args.insert(args.end(), {"--yes", "--model", model_});
        if (!sqlite) {
            for (const std::string& o : target_->options()) args.push_back(o);
            args.push_back("--postgis");
        }
        args.push_back(file);
        args.push_back(target);
        return kolvari(args);
    };
    const char* const layers[] = {"Liegenschaften_Liegenschaft", "Bodenbedeckung_BoFlaeche",
                                  "Liegenschaften_Grenzpunkt",
                                  "Liegenschaften_Liegenschaft_Geometrie_Linien_Layer"};
    auto features = [&](const std::string& target, const std::string& layer,
                        const std::string& where) {
        const std::string sql = "SELECT \"tid\", " +
                                std::string(sqlite ? "hex(\"geom\")" : "\"geom\"::text") +
                                " FROM \"" + layer + "\"" + where + " ORDER BY 1, 2";
        return sqlite ? query(target, sql) : target_->query(sql);
    };
    const std::string regionTarget = sqlite ? region : target_->target();
    for (const char* name : kFiles) {
        RunResult run = convert(files_[name], regionTarget, {"--dataset", name});
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
    }
    for (const char* name : kFiles) {
        SCOPED_TRACE(name);
        // On the server, the single conversion goes into a schema of its own.
        TempDir single;
        EngineTarget alone(GetParam(), single, "single");
        std::vector<std::string> args;
        const std::string aloneTarget = sqlite ? single.file("single.gpkg") : alone.target();
        if (!sqlite) args = {"--schema", alone.schema()};
        std::vector<std::string> all = {"--yes", "--model", model_};
        all.insert(all.end(), args.begin(), args.end());
        if (!sqlite) all.push_back("--postgis");
        all.push_back(files_[name]);
        all.push_back(aloneTarget);
        RunResult run = kolvari(all);
        ASSERT_EQ(run.status, 0) << run.err;
        for (const char* layer : layers) {
            const std::vector<std::string> expected =
                sqlite ? features(aloneTarget, layer, "")
                       : alone.query("SELECT \"tid\", \"geom\"::text FROM \"" + std::string(layer) +
                                     "\" ORDER BY 1, 2");
            EXPECT_FALSE(expected.empty()) << layer;
            EXPECT_EQ(
                features(regionTarget, layer, " WHERE \"dataset\" = '" + std::string(name) + "'"),
                expected)
                << layer;
        }
    }
    if (sqlite) {
        // The index holds every dataset's features, and the extent covers them all.
        EXPECT_EQ(
            queryOne(region, "SELECT count(*) FROM \"rtree_Liegenschaften_Liegenschaft_geom\""),
            queryOne(region, "SELECT count(*) FROM \"Liegenschaften_Liegenschaft\""));
        EXPECT_EQ(queryOne(region,
                           "SELECT min_x IS NOT NULL AND max_x > min_x FROM gpkg_contents "
                           "WHERE table_name = 'Liegenschaften_Liegenschaft'"),
                  "1");
        EXPECT_EQ(queryOne(region, "PRAGMA integrity_check"), "ok");
    }
}

// Polygons known only after their objects' rows (the lines come after the objects) are set by
// the dataset and the id: two datasets with the same ids keep their own.
TEST_P(Datasets, PolygonsSetAfterTheRowsFindTheirOwnDataset) {
    const bool sqlite = GetParam() == EngineKind::Sqlite;
    const std::string model = dir_.write("surface.ili", readFile(dataFile("interlis/surface.ili")));
    auto convert = [&](const std::string& itf, const std::string& target,
                       std::vector<std::string> args) {
        args.insert(args.end(), {"--yes", "--model", model});
        if (!sqlite) args.push_back("--postgis");
        args.push_back(itf);
        args.push_back(target);
        return kolvari(args);
    };
    const std::string sql = std::string("SELECT \"id\", ") +
                            (sqlite ? "hex(\"geom\")" : "\"geom\"::text") +
                            " FROM \"SURFC_TOP_SURFC_TBL\"";
    std::vector<std::string> regionArgs;
    if (!sqlite) regionArgs = target_->options();
    const std::string region = sqlite ? dir_.file("region.gpkg") : target_->target();
    const char* const names[] = {"surface", "surface_complex"};
    for (const char* name : names) {
        const std::string itf = dir_.write(std::string(name) + ".itf",
                                           readFile(dataFile(std::string("itf/") + name + ".itf")));
        std::vector<std::string> args = regionArgs;
        args.insert(args.end(), {"--dataset", name});
        RunResult run = convert(itf, region, args);
        ASSERT_LE(run.status, 1) << run.err;
    }
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TempDir single;
        EngineTarget alone(GetParam(), single, "single");
        const std::string itf =
            single.write("single.itf", readFile(dataFile(std::string("itf/") + name + ".itf")));
        std::vector<std::string> args;
        if (!sqlite) args = {"--schema", alone.schema()};
        const std::string aloneTarget = sqlite ? single.file("single.gpkg") : alone.target();
        ASSERT_LE(convert(itf, aloneTarget, args).status, 1);
        std::vector<std::string> expected =
            sqlite ? query(aloneTarget, sql + " ORDER BY 1") : alone.query(sql + " ORDER BY 1");
        const std::string mine = sql + " WHERE \"dataset\" = '" + name + "' ORDER BY 1";
        EXPECT_EQ(sqlite ? query(region, mine) : target_->query(mine), expected);
    }
}

KOLVARI_ON_EACH_ENGINE(Datasets);

// Names that cannot be a dataset's are refused before anything is opened.
TEST(DatasetNames, UnfitNamesAreRefusedWithTheReason) {
    struct Case {
        std::string name;
        const char* reason;
    };
    const Case cases[] = {
        {"", "leer"},
        {std::string(101, 'a'), "100 Zeichen"},
        {"Gemeinde\t1", "Steuerzeichen"},
        {" 2463", "Leerzeichen"},
    };
    TempDir dir;
    const std::string itf = dir.write("t.itf", readFile(dataFile("itf/2463.itf")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult run = kolvari({"--dataset", c.name, itf, dir.file("t.sqlite")});
        EXPECT_EQ(run.status, 64);
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_FALSE(std::ifstream(dir.file("t.sqlite")).good());
    }
    // Umlauts and blanks inside are names like any other.
    const std::string model =
        dir.write(kMunicipalModel, readFile(dataFile(std::string("interlis/") + kMunicipalModel)));
    RunResult run =
        kolvari({"--model", model, "--dataset", "Z\xC3\xBCrich Nord", itf, dir.file("t.sqlite")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        queryOne(dir.file("t.sqlite"), "SELECT DISTINCT dataset FROM Liegenschaften_Grundstueck"),
        "Z\xC3\xBCrich Nord");
}

}  // namespace
