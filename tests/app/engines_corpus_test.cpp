// Real transfer files of several producers, on each engine: the same outcome and the same row
// counts.
#include "EngineConversion.h"

namespace {
// One conversion, run on each engine. The queries quote their table and column names because
// PostgreSQL folds unquoted names to lower case and would not find the mixed-case ones.
struct CorpusCase {
    const char* itf;
    const char* model;  // copied beside the transfer file
    // When false, --model is left out and the program has to find the model beside the transfer
    // file itself.
    bool explicitModel;
    // The exit status is 1 where something was reported although the rows stayed, as for the
    // refused values of Beispiel1b.
    int status;
    // Empty skips the query, so the case rests on the status, the intact check and, on PostgreSQL,
    // the row counts.
    const char* check;  // a query of one row, and that row
    // Cells are joined by "|", as in 34|597|125. Empty beside a query means that a SQLite
    // conversion of the same file supplies the value.
    const char* expected;
};

const CorpusCase kCases[] = {
    {"itf/254900.itf", "interlis/dm01avso24lv95.ili", false, 0,
     "SELECT (SELECT count(*) FROM \"Liegenschaften_Grundstueck\"), (SELECT count(*) FROM "
     "\"Liegenschaften_Liegenschaft_Geometrie\"), (SELECT count(*) FROM "
     "\"Bodenbedeckung_BoFlaeche\")",
     "34|597|125"},
    {"itf/252400.itf", "interlis/dm01avso24lv95.ili", false, 0,
     "SELECT count(*) FROM \"Liegenschaften_Grundstueck\"", "110"},
    {"itf/2463.itf", "interlis/dm01avso24lv95.ili", false, 0,
     "SELECT (SELECT count(*) FROM \"Bodenbedeckung_BoFlaeche\"), (SELECT count(*) FROM "
     "\"Bodenbedeckung_BoFlaeche_Geometrie\"), (SELECT sum(\"gid\") FROM "
     "\"Bodenbedeckung_BoFlaeche_Geometrie\")",
     ""},
    {"itf/empty.itf", "interlis/DM01AVCH24LV95D.ili", true, 0, "", ""},
    {"itf/ch_254900.itf", "interlis/DM01AVCH24LV95D.ili", true, 0,
     "SELECT count(*) FROM \"Liegenschaften_Liegenschaft_Geometrie\"", "597"},
    {"itf/Beispiel1c.itf", "interlis/Beispiel1.ili", true, 0,
     "SELECT count(*) FROM \"Bodenbedeckung_BoFlaechen_Form\"", "4"},
    {"itf/Beispiel1b.itf", "interlis/Beispiel1.ili", true, 1,
     "SELECT count(*), count(\"Flaeche\") FROM \"Bodenbedeckung_BoFlaechen\"", "6|3"},
    {"itf/encoding-test.itf", "itf/format-default.ili", true, 0,
     "SELECT \"Text1\" || \"Text2\" FROM \"FormatTests_FormatTable\"",
     "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x96\xC3\x9C"},
    {"itf/surface_complex.itf", "interlis/surface.ili", true, 0,
     "SELECT count(DISTINCT \"eseq\") FROM \"SURFC_TOP_SURFC_TBL_SHAPE\"", "3"},
    {"itf/surface.itf", "interlis/surface.ili", true, 1,
     "SELECT (SELECT count(*) FROM \"SURFC_TOP_SURFC_TBL\"), (SELECT count(DISTINCT \"gid\") "
     "FROM \"SURFC_TOP_SURFC_TBL_SHAPE\")",
     "4|4"},
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of CorpusCase.
// Without it a failure would show the struct as raw bytes.
void PrintTo(const CorpusCase& c, std::ostream* out) { *out << c.itf; }

// On PostgreSQL, every table is also held to the row count of the same file in SQLite.
class EngineCorpus : public ::testing::TestWithParam<std::tuple<CorpusCase, EngineKind>> {};

// Members are destroyed in reverse order, so the target goes before the directory it was built
// with.
struct Converted {
    TempDir dir;
    std::unique_ptr<EngineTarget> target;
    RunResult run;
};

// The result lives on the heap, so the directory handed to the target keeps its address when the
// result is returned.
std::unique_ptr<Converted> convert(const CorpusCase& c, EngineKind kind) {
    auto out = std::make_unique<Converted>();
    // "itf/254900.itf" becomes "254900.itf", and the target below takes "254900", the part before
    // the first dot.
    std::string itfName = std::string(c.itf).substr(std::string(c.itf).find('/') + 1);
    std::string modelName = std::string(c.model).substr(std::string(c.model).find('/') + 1);
    std::string itf = out->dir.write(itfName, readFile(dataFile(c.itf)));
    // Written in either case; the path is used only if the model is named explicitly.
    std::string model = out->dir.write(modelName, readFile(dataFile(c.model)));
    out->target =
        std::make_unique<EngineTarget>(kind, out->dir, itfName.substr(0, itfName.find('.')));
    std::vector<std::string> args{"--yes"};
    if (c.explicitModel) args.insert(args.end(), {"--model", model});
    out->run = kolvariInto(*out->target, itf, args);
    return out;
}

}  // namespace

TEST_P(EngineCorpus, ConvertsWithTheSameOutcomeAndRowCounts) {
    const auto& [c, kind] = GetParam();
    if (!engineAvailable(kind)) GTEST_SKIP() << "no PostgreSQL test server";
    auto converted = convert(c, kind);
    EXPECT_EQ(converted->run.status, c.status) << converted->run.err;
    EXPECT_TRUE(converted->target->intact());
    if (*c.check) {
        std::string expected = c.expected;
        // With no fixed value, 2463 on SQLite is compared with a second SQLite conversion, and on
        // PostgreSQL with SQLite's answer.
        if (expected.empty()) expected = convert(c, EngineKind::Sqlite)->target->queryOne(c.check);
        EXPECT_EQ(converted->target->queryOne(c.check), expected);
    }
    if (kind == EngineKind::Postgres) {
        // Every table has the rows it has in SQLite.
        auto reference = convert(c, EngineKind::Sqlite);
        // The lists are compared with their order, so both engines must report the same names in
        // the same sequence.
        auto tables = converted->target->tables();
        EXPECT_EQ(tables, reference->target->tables());
        for (const auto& t : tables) {
            const std::string count = "SELECT count(*) FROM \"" + t + "\"";
            EXPECT_EQ(converted->target->queryOne(count), reference->target->queryOne(count)) << t;
        }
    }
}

// Ten files on two engines make twenty tests.
INSTANTIATE_TEST_SUITE_P(
    Files, EngineCorpus,
    ::testing::Combine(::testing::ValuesIn(kCases),
                       ::testing::Values(EngineKind::Sqlite, EngineKind::Postgres)),
    [](const ::testing::TestParamInfo<std::tuple<CorpusCase, EngineKind>>& info) {
        std::string n = std::get<0>(info.param).itf;
        n = n.substr(n.find('/') + 1);
        n = n.substr(0, n.find('.'));
        // gtest allows only letters, digits and underscores in these names, so "encoding-test"
        // becomes "encoding_test".
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return "f" + n + "_" + engineName(std::get<1>(info.param));
    });
