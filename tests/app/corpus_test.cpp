// Real transfer files of several producers, converted with the model they name.
#include "Conversion.h"

namespace {
struct CorpusCase {
    const char* itf;
    const char* model;  // copied beside the transfer file; empty: --model is not used either
    bool explicitModel;
    int status;
    const char* check;  // a query and its expected result
    const char* expected;
};

const CorpusCase kCases[] = {
    // Cadastral data: "MTID INTERLIS1", so the model is found from the first MODL line.
    {"itf/254900.itf", "interlis/dm01avso24lv95.ili", false, 0,
     "SELECT (SELECT count(*) FROM Liegenschaften_Grundstueck) || ',' || (SELECT count(*) FROM "
     "Liegenschaften_Liegenschaft_Geometrie) || ',' || (SELECT count(*) FROM "
     "Bodenbedeckung_BoFlaeche)",
     "34,597,125"},
    {"itf/252400.itf", "interlis/dm01avso24lv95.ili", false, 0,
     "SELECT count(*) FROM Liegenschaften_Grundstueck", "110"},
    {"itf/2463.itf", "interlis/dm01avso24lv95.ili", false, 0,
     "SELECT count(*) FROM Bodenbedeckung_BoFlaeche", "407"},
    {"itf/ch_254900.itf", "interlis/DM01AVCH24LV95D.ili", true, 0,
     "SELECT count(*) FROM Liegenschaften_Liegenschaft_Geometrie", "597"},
    {"itf/empty.itf", "interlis/DM01AVCH24LV95D.ili", true, 0,
     // 186 data and geometry tables, 8 tables of boundary line attributes.
     "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'enum\\_%' "
     "ESCAPE '\\'",
     "194"},
    {"itf/Beispiel1c.itf", "interlis/Beispiel1.ili", true, 0,
     "SELECT count(*) FROM Bodenbedeckung_BoFlaechen_Form", "4"},
    // Values the engine refuses are reported per attribute; the rows stay.
    {"itf/Beispiel1b.itf", "interlis/Beispiel1.ili", true, 1,
     "SELECT count(*) || ',' || count(Flaeche) FROM Bodenbedeckung_BoFlaechen", "6,3"},
    {"itf/encoding-test.itf", "itf/format-default.ili", true, 0,
     "SELECT hex(CAST(Text1 AS BLOB)) || hex(CAST(Text2 AS BLOB)) FROM FormatTests_FormatTable",
     "C3A4C3B6C3BCC384C396C39C"},
    {"itf/surface_complex.itf", "interlis/surface.ili", true, 0,
     "SELECT count(DISTINCT eseq) FROM SURFC_TOP_SURFC_TBL_SHAPE", "3"},
    // Tables the model does not have are reported and skipped; the others are stored whole.
    {"itf/surface.itf", "interlis/surface.ili", true, 1,
     "SELECT (SELECT count(*) FROM SURFC_TOP_SURFC_TBL) || ',' || (SELECT count(DISTINCT gid) "
     "FROM SURFC_TOP_SURFC_TBL_SHAPE)",
     "4,4"},
};
}  // namespace

class Corpus : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(Corpus, ConvertsWithTheExpectedOutcome) {
    const CorpusCase& c = GetParam();
    TempDir dir;
    std::string itfName = std::string(c.itf).substr(std::string(c.itf).find('/') + 1);
    std::string modelName = std::string(c.model).substr(std::string(c.model).find('/') + 1);
    std::string itf = dir.write(itfName, readFile(dataFile(c.itf)));
    std::string model = dir.write(modelName, readFile(dataFile(c.model)));
    std::vector<std::string> args{"--yes"};
    if (c.explicitModel) args.insert(args.end(), {"--model", model});
    args.push_back(itf);
    RunResult r = kolvari(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    std::string db = dir.file(itfName.substr(0, itfName.find('.')) + ".sqlite");
    EXPECT_EQ(integrity(db), "ok");
    EXPECT_EQ(queryOne(db, c.check), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CorpusCase>& info) {
                             std::string n = info.param.itf;
                             n = n.substr(n.find('/') + 1);
                             n = n.substr(0, n.find('.'));
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return "f" + n;
                         });
