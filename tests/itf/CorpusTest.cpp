// Public transfer files read through with the models they name. A checking target verifies that
// the mapping's calls are balanced and that every object and every line of the file arrives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MessageLog.h"
#include "ModelRecorder.h"
#include "basics/bxex.h"
#include "itf/BasicTransfer.h"

namespace {

const std::string data = KOLVARI_TEST_DATA;

// Counts the physical lines of a file that begin with `code`.
int countLines(const std::string& file, const std::string& code) {
    // A file that can't be opened gives 0, so callers must check the file themselves before
    // trusting an equal count.
    std::ifstream in(file, std::ios::binary);
    std::string line;
    int n = 0;
    // Continuation lines begin with another code, so an object spread over three physical lines
    // still counts once. The comparison is case-sensitive and looks at the line start, without
    // regard to the block the line stands in.
    while (std::getline(in, line))
        if (line.compare(0, code.size(), code) == 0) ++n;
    return n;
}

// Checks the nesting of the calls as they come instead of recording them.
class CheckingTarget : public ModelRecorder {
public:
    using ModelRecorder::ModelRecorder;

    // The three flags form a hierarchy: a line lies in a part, a part in a table. These overrides
    // don't call the ModelRecorder versions, so the calls leave no text in `calls`. A flag is set
    // or cleared even when its check fails, so that one missing call doesn't turn up again as a
    // problem at each later one.
    void beginTabelle(const std::string&, Tabelle&) override {
        expect(!inTable_, "beginTabelle in a table");
        inTable_ = true;
    }
    void endTabelle() override {
        expect(inTable_ && !inPart_, "endTabelle");
        inTable_ = false;
    }
    // Basis, Gebiet and EinzelFlaeche are alternatives on the same level, none nested in another,
    // and therefore share one flag.
    void beginBasis() override { beginPart(); }
    void endBasis() override { endPart(); }
    void beginGebiet(Attribut&) override { beginPart(); }
    void endGebiet() override { endPart(); }
    void beginEinzelFlaeche(Attribut&) override { beginPart(); }
    void endEinzelFlaeche() override { endPart(); }
    // Counted even if it comes in the wrong place, so that the total stays comparable with the
    // OBJE lines of the file while the misplacement appears in `problems`.
    void doObjekt(LineTokenizer&) override {
        expect(inPart_ && !inLine_, "doObjekt");
        ++objects;
    }
    // The count is set against the STPT lines of the file, one for the start of each line
    // geometry.
    void beginLinie(LineTokenizer&, Attribut&) override {
        expect(inPart_ && !inLine_, "beginLinie");
        inLine_ = true;
        ++lines;
    }
    void endLinie() override {
        expect(inLine_, "endLinie");
        inLine_ = false;
    }
    void doLinienPunkt(LineTokenizer&) override { expect(inLine_, "doLinienPunkt"); }
    void doBogenPunkt(LineTokenizer&) override { expect(inLine_, "doBogenPunkt"); }
    void endThema() override { expect(!inTable_, "endThema in a table"); }
    // Tells a read that went through to the end from one that stopped early but was balanced up to
    // there.
    void endTransfer() override { ended = true; }

    int objects = 0;
    int lines = 0;
    bool ended = false;
    std::vector<std::string> problems;

private:
    void beginPart() {
        expect(inTable_ && !inPart_, "part begins");
        inPart_ = true;
    }
    // A line geometry still open here is a problem of its own: endLinie has to come before the
    // part ends.
    void endPart() {
        expect(inPart_ && !inLine_, "part ends");
        inPart_ = false;
    }
    // Collects instead of asserting, so the read goes on and the test shows the whole list of
    // problems in one comparison.
    void expect(bool ok, const char* what) {
        if (!ok) problems.push_back(what);
    }

    bool inTable_ = false;
    bool inPart_ = false;
    bool inLine_ = false;
};

// `itf` is a name below the itf directory, whereas `ili` carries its directory, because the models
// lie in more than one.
struct CorpusCase {
    const char* itf;
    const char* ili;   // below tests/data
    int skippedLines;  // wrong lines the file holds for this reader
    // GoogleTest finds this by argument-dependent lookup and names a failing case by its file
    // instead of dumping the bytes of the struct.
    friend void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.itf; }
};

// The instantiated cases run under the suite name Files/CorpusFile, so the plain tests further
// down can use CorpusFile without a clash of fixtures.
class CorpusFile : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusFile, ReadsThroughWithItsModel) {
    const std::string itf = data + "/itf/" + GetParam().itf;
    // Constructed before the model is read: its constructor clears the collector, and what is
    // reported from then on, by the model reader too, counts in `errors()`.
    MessageLog log;
    CheckingTarget target(readili(data + "/" + GetParam().ili, nullptr));
    // Calls that CheckingTarget doesn't override, such as beginThema, would otherwise still pile
    // up as text.
    target.recordCalls = false;
    // Makes editLine answer SkipAlways instead of Abort. The messages still gather in `offered`,
    // which doesn't depend on recordCalls.
    target.skipWrongLines = true;
    std::ifstream in(itf, std::ios::binary);
    // Ends the test here, since with a missing file both expected counts below would be 0.
    ASSERT_TRUE(in) << itf;
    BasicTransfer reader(&target.getTransfer());
    reader.start(in);

    EXPECT_TRUE(target.ended);
    EXPECT_EQ(target.problems, std::vector<std::string>{});
    EXPECT_EQ(target.objects, countLines(itf, "OBJE"));
    EXPECT_EQ(target.lines, countLines(itf, "STPT"));
    EXPECT_EQ(static_cast<int>(target.offered.size()), GetParam().skippedLines)
        << ::testing::PrintToString(target.offered);
    // The same number as the offered lines, so an error from another source, such as a table
    // missing from the model, fails the case.
    EXPECT_EQ(log.errors(), GetParam().skippedLines) << ::testing::PrintToString(log.messages);
}

// The last value of a case is the number of wrong lines. With 0, the file must give neither an
// offered line nor a counted error; with 1, exactly one of both.
INSTANTIATE_TEST_SUITE_P(
    Files, CorpusFile,
    ::testing::Values(CorpusCase{"encoding-test.itf", "itf/format-default.ili", 0},
                      CorpusCase{"enum-test.itf", "interlis/enum-test.ili", 0},
                      CorpusCase{"format-default.itf", "itf/format-default@c5760c7.ili", 0},
                      // Its model declares the backquote as continuation mark.
                      CorpusCase{"format-test.itf", "interlis/format-test.ili", 0},
                      CorpusCase{"multicoord.itf", "itf/multicoord.ili", 0},
                      CorpusCase{"multigeom.itf", "interlis/multigeom.ili", 0},
                      CorpusCase{"surface_complex.itf", "interlis/surface.ili", 0},
                      CorpusCase{"Beispiel1a.itf", "interlis/Beispiel1.ili", 0},
                      CorpusCase{"Beispiel1b.itf", "interlis/Beispiel1.ili", 0},
                      CorpusCase{"Beispiel1c.itf", "interlis/Beispiel1.ili", 0},
                      CorpusCase{"Beispiel1d.itf", "interlis/Beispiel1.ili", 0},
                      CorpusCase{"Beispiel1e.itf", "interlis/Beispiel1.ili", 0},
                      // The file begins with an empty line.
                      CorpusCase{"ItfReader2_SurfaceBasic.itf", "interlis/ItfReader2_Test1.ili", 1},
                      CorpusCase{"Simple10a.itf", "itf/Simple10-20200310.ili", 0},
                      CorpusCase{"254900.itf", "interlis/dm01avso24lv95.ili", 0},
                      CorpusCase{"252400.itf", "interlis/dm01avso24lv95.ili", 0},
                      CorpusCase{"2463.itf", "interlis/dm01avso24lv95.ili", 0},
                      CorpusCase{"ch_254900.itf", "interlis/DM01AVCH24LV95D.ili", 0},
                      CorpusCase{"av_test.itf", "interlis/DM01AVCH24LV95D.ili", 0},
                      CorpusCase{"empty.itf", "interlis/DM01AVCH24LV95D.ili", 0}));

TEST(CorpusFile, TablesMissingFromTheModelAreSkippedAndTheReadGoesOn) {
    // surface.itf holds tables its model does not declare.
    MessageLog log;
    // skipWrongLines stays false: a table missing from the model must not depend on the answer of
    // editLine.
    CheckingTarget target(readili(data + "/interlis/surface.ili", nullptr));
    target.recordCalls = false;
    std::ifstream in(data + "/itf/surface.itf", std::ios::binary);
    BasicTransfer reader(&target.getTransfer());
    reader.start(in);
    EXPECT_TRUE(target.ended);
    std::vector<std::string> errors;
    for (const std::string& m : log.messages)
        if (m.find("nicht definiert") != std::string::npos) errors.push_back(m);
    // The common tail of the four messages. The expected texts supply just the beginning up to the
    // table name, and the comparison also fixes their order.
    const std::string end =
        "> ist im Thema <SURFC_TOP> des Modells <SURFC> nicht definiert, "
        "Tabelle ignoriert";
    EXPECT_EQ(errors,
              (std::vector<std::string>{
                  "Tabelle <SURFC_TBL_TEXT_ID" + end, "Tabelle <SURFC_TBL_TEXT_ID_SHAPE" + end,
                  "Tabelle <Flaechenelement" + end, "Tabelle <Flaechenelement_Geometrie" + end}));
    // Together with the four texts above, this shows that the undefined tables were the sole
    // errors.
    EXPECT_EQ(log.errors(), 4);
}

TEST(CorpusFile, FileWithoutItsModelReadsThroughTheStructureReader) {
    // The model of Beispiel.itf is not public; its structure alone is still readable.
    BasicTransferInterface nothing;
    // Binary mode keeps CR LF as two bytes on every platform, without which the reader's position
    // could not be compared with the file size.
    std::ifstream in(data + "/itf/Beispiel.itf", std::ios::binary);
    BasicTransfer reader(&nothing);
    EXPECT_NO_THROW(reader.start(in));
    // The read stops right after the "ENDE" line, the file's last.
    EXPECT_EQ(reader.position(),
              static_cast<long>(std::filesystem::file_size(data + "/itf/Beispiel.itf")));
}

}  // namespace
