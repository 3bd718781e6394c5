// Several transfer files as datasets of one target: shared tables, keys that begin with the
// dataset, and replacing that touches one dataset's rows only.
#include <algorithm>
#include <map>

#include "EngineConversion.h"

namespace {

// Three municipalities of one model.
const char* const kFiles[] = {"2463", "252400", "254900"};
constexpr const char* kModel = "dm01avso24lv95.ili";

class Datasets : public OnEachEngine {
protected:
    void SetUp() override {
        OnEachEngine::SetUp();
        if (IsSkipped()) return;
        model_ = dir_.write(kModel, readFile(dataFile(std::string("interlis/") + kModel)));
        for (const char* name : kFiles)
            files_[name] = dir_.write(std::string(name) + ".itf",
                                      readFile(dataFile(std::string("itf/") + name + ".itf")));
        target_ = std::make_unique<EngineTarget>(GetParam(), dir_, "region");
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

    TempDir dir_;
    std::string model_;
    std::map<std::string, std::string> files_;
    std::unique_ptr<EngineTarget> target_;
};

TEST_P(Datasets, ThreeFilesAreThreeDatasetsOfOneTarget) {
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
    const std::string otherModel =
        dir_.write("DM01AVCH24LV95D.ili", readFile(dataFile("interlis/DM01AVCH24LV95D.ili")));
    const std::string other = dir_.write("ch.itf", readFile(dataFile("itf/ch_254900.itf")));
    RunResult run =
        kolvariInto(*target_, other, {"--yes", "--model", otherModel, "--dataset", "254900"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("passt nicht zum Modell"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Tabelle <"), std::string::npos) << run.err;
    EXPECT_EQ(target_->tables(), tables);
    EXPECT_EQ(rowsBut(""), before);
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
        dir.write(kModel, readFile(dataFile(std::string("interlis/") + kModel)));
    RunResult run =
        kolvari({"--model", model, "--dataset", "Z\xC3\xBCrich Nord", itf, dir.file("t.sqlite")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        queryOne(dir.file("t.sqlite"), "SELECT DISTINCT dataset FROM Liegenschaften_Grundstueck"),
        "Z\xC3\xBCrich Nord");
}

}  // namespace
