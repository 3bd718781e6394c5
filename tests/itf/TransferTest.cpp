/*
 * Runs short transfer texts through BasicTransfer and compares the calls that reach a
 * ModelRecorder, noted as strings, with the expected sequence. The fixture builds the recorder
 * from sampleModel. Its read() takes a whole file, while readTopic() puts the given tables between
 * head and tail and returns just the calls they cause. Problems that do not stop the read are
 * looked up in a MessageLog, and those that do are caught as EXili. The last tests check how a
 * table name from the file is split into table and attribute.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "MessageLog.h"
#include "ModelRecorder.h"
#include "basics/bxex.h"
#include "itf/BasicTransfer.h"
#include "itf/Transfer.h"

namespace {

using Calls = std::vector<std::string>;

// Strasse has one polyline attribute, Parzelle two surfaces, Zone an area; Leitung has two
// polyline attributes around a text, the second one through a domain; Punkt has none.
const char* const sampleModel = R"(TRANSFER M;

MODEL M
  DOMAIN
    LKoord = COORD2 0.000 0.000 1000.000 1000.000;
    Linie = POLYLINE WITH (STRAIGHTS) VERTEX LKoord;

  TOPIC T =

    TABLE Strasse =
      Name: TEXT*20;
      Achse: POLYLINE WITH (STRAIGHTS, ARCS) VERTEX LKoord;
    NO IDENT
    END Strasse;

    TABLE Parzelle =
      Nummer: TEXT*10;
      Form: SURFACE WITH (STRAIGHTS, ARCS) VERTEX LKoord WITHOUT OVERLAPS > 0.010;
      Rand: SURFACE WITH (STRAIGHTS) VERTEX LKoord WITHOUT OVERLAPS > 0.010;
    NO IDENT
    END Parzelle;

    TABLE Zone =
      Art: (a, b);
      Flaeche: AREA WITH (STRAIGHTS) VERTEX LKoord WITHOUT OVERLAPS > 0.010;
    NO IDENT
    END Zone;

    TABLE Leitung =
      Erste: POLYLINE WITH (STRAIGHTS) VERTEX LKoord;
      Nr: TEXT*5;
      Zweite: Linie;
    NO IDENT
    END Leitung;

    TABLE Punkt =
      Lage: LKoord;
    NO IDENT
    END Punkt;

  END T.

  TOPIC Leer =
    TABLE Nichts =
      Nr: TEXT*5;
    NO IDENT
    END Nichts;
  END Leer.

END M.

FORMAT FREE;
CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;
TID = ANY;

END.
)";

const std::string head = "SCNT\nBeispiel\n////\nMTID M\nMODL M\nTOPI T\n";
const std::string tail = "ETOP\nEMOD\nENDE\n";
// MTID causes doModellName, MODL causes beginModell. Where a name is followed by one in brackets,
// the first comes from the file and the second from the model.
const Calls headCalls = {"beginTransfer", "doBeschreibung Beispiel", "doModellName M",
                         "beginModell M (M)", "beginThema T (T)"};

class TransferTest : public ::testing::Test {
protected:
    TransferTest() : target_(modelFromText(sampleModel)) {}

    // Returns a copy of everything recorded so far. The recorder is not emptied here, so a second
    // read in the same test also returns the calls of the first.
    Calls read(const std::string& content) {
        std::istringstream in(content);
        BasicTransfer reader(&target_.getTransfer());
        reader.start(in);
        return target_.calls;
    }

    // The calls between the topic's begin and its end.
    Calls readTopic(const std::string& tables) {
        Calls calls = read(head + tables + tail);
        // Five calls for the head and three for the tail must be there; with fewer, the ranges cut
        // out below would overlap or leave the vector.
        if (calls.size() < headCalls.size() + 3) {
            ADD_FAILURE() << "the read ended early";
            return calls;
        }
        // EXPECT and not ASSERT, because the ASSERT macros of GoogleTest return without a value
        // and do not compile in a function that returns one.
        EXPECT_EQ(Calls(calls.begin(), calls.begin() + headCalls.size()), headCalls);
        const Calls end(calls.end() - 3, calls.end());
        EXPECT_EQ(end, (Calls{"endThema", "endModell", "endTransfer"}));
        return Calls(calls.begin() + headCalls.size(), calls.end() - 3);
    }

    // Declared before target_, so it is built first and already exists while the model text is
    // parsed.
    MessageLog log_;
    ModelRecorder target_;
};

// Shows both orders of main table and line table. The surface lines of Parzelle_Form follow
// Parzelle, the area lines of Zone_Flaeche come before Zone, and in both cases the two TABL blocks
// end up inside one beginTabelle and endTabelle. Polylines of Strasse stand inside beginBasis,
// directly after their object.
TEST_F(TransferTest, SampleTransfer) {
    const Calls calls = read(
        "SCNT\nBeispiel\n////\nMTID M\nMODL M\nTOPI T\n"
        "TABL Strasse\n"
        "OBJE 1 Hauptstrasse\n"
        "STPT 1.000 2.000\nLIPT 3.000 4.000\nELIN\n"
        "ETAB\n"
        "TABL Parzelle\n"
        "OBJE 2 P1\n"
        "ETAB\n"
        "TABL Parzelle_Form\n"
        "OBJE 3 2\n"
        "STPT 0.000 0.000\nARCP 1.000 1.000\nLIPT 2.000 0.000\nELIN\n"
        "ETAB\n"
        "TABL Zone_Flaeche\n"
        "OBJE 4\n"
        "STPT 5.000 5.000\nLIPT 6.000 6.000\nELIN\n"
        "ETAB\n"
        "TABL Zone\n"
        "OBJE 5 a 5.500 5.500\n"
        "ETAB\n"
        "ETOP\nEMOD\nENDE\n");
    EXPECT_EQ(calls, (Calls{"beginTransfer",
                            "doBeschreibung Beispiel",
                            "doModellName M",
                            "beginModell M (M)",
                            "beginThema T (T)",
                            "beginTabelle Strasse (Strasse)",
                            "beginBasis",
                            "doObjekt OBJE 1 Hauptstrasse",
                            "beginLinie STPT 1.000 2.000 -> Achse",
                            "doLinienPunkt LIPT 3.000 4.000",
                            "endLinie",
                            "endBasis",
                            "endTabelle",
                            "beginTabelle Parzelle (Parzelle)",
                            "beginBasis",
                            "doObjekt OBJE 2 P1",
                            "endBasis",
                            "beginEinzelFlaeche Form",
                            "doObjekt OBJE 3 2",
                            "beginLinie STPT 0.000 0.000 -> Form",
                            "doBogenPunkt ARCP 1.000 1.000",
                            "doLinienPunkt LIPT 2.000 0.000",
                            "endLinie",
                            "endEinzelFlaeche",
                            "endTabelle",
                            "beginTabelle Zone (Zone)",
                            "beginGebiet Flaeche",
                            "doObjekt OBJE 4",
                            "beginLinie STPT 5.000 5.000 -> Flaeche",
                            "doLinienPunkt LIPT 6.000 6.000",
                            "endLinie",
                            "endGebiet",
                            "beginBasis",
                            "doObjekt OBJE 5 a 5.500 5.500",
                            "endBasis",
                            "endTabelle",
                            "endThema",
                            "endModell",
                            "endTransfer"}));
    EXPECT_EQ(log_.errors(), 0);
}

// The lines between MOTR and the next //// arrive as one string, joined by line feeds and without
// one at the end. SCNT followed at once by //// gives an empty description, hence the blank at the
// end of "doBeschreibung ".
TEST_F(TransferTest, ModelTextFromTheFileReachesTheTarget) {
    const Calls calls = read("SCNT\n////\nMOTR\nMODEL M\nEND M.\n////\nMODL M\nEMOD\nENDE\n");
    EXPECT_EQ(calls, (Calls{"beginTransfer", "doBeschreibung ", "doModellTransfer MODEL M\nEND M.",
                            "beginModell M (M)", "endModell", "endTransfer"}));
}

TEST_F(TransferTest, ModelNamedDifferentlyInModlIsStillTaken) {
    const Calls calls = read("SCNT\n////\nMTID INTERLIS1\nMODL Anders\nEMOD\nENDE\n");
    // Index 3 follows beginTransfer, doBeschreibung and doModellName. Anders is the name in the
    // file, M the loaded model that is used in spite of it.
    EXPECT_EQ(calls[3], "beginModell Anders (M)");
}

TEST_F(TransferTest, TopicWithoutTablesHasNoTableCalls) { EXPECT_EQ(readTopic(""), Calls{}); }

TEST_F(TransferTest, EmptyTableStillBeginsAndEndsItsObjects) {
    EXPECT_EQ(readTopic("TABL Punkt\nETAB\n"),
              (Calls{"beginTabelle Punkt (Punkt)", "beginBasis", "endBasis", "endTabelle"}));
}

// ETAB ends the block but not the model table: Parzelle stays open because line tables may follow,
// and endTabelle comes only with the end of the topic. Each line table has its own
// beginEinzelFlaeche and endEinzelFlaeche.
TEST_F(TransferTest, TwoSurfaceLineTablesStayInsideOneModelTable) {
    EXPECT_EQ(
        readTopic("TABL Parzelle\nOBJE 1 P\nETAB\n"
                  "TABL Parzelle_Form\nOBJE 2 1\nSTPT 0 0\nELIN\nETAB\n"
                  "TABL Parzelle_Rand\nOBJE 3 1\nSTPT 1 1\nELIN\nETAB\n"),
        (Calls{"beginTabelle Parzelle (Parzelle)", "beginBasis", "doObjekt OBJE 1 P", "endBasis",
               "beginEinzelFlaeche Form", "doObjekt OBJE 2 1", "beginLinie STPT 0 0 -> Form",
               "endLinie", "endEinzelFlaeche", "beginEinzelFlaeche Rand", "doObjekt OBJE 3 1",
               "beginLinie STPT 1 1 -> Rand", "endLinie", "endEinzelFlaeche", "endTabelle"}));
}

// The second TABL Punkt opens just another pair of beginBasis and endBasis; beginTabelle is not
// repeated.
TEST_F(TransferTest, SameMainTableAgainContinuesTheModelTable) {
    EXPECT_EQ(readTopic("TABL Punkt\nOBJE 1 1 1\nETAB\nTABL Punkt\nOBJE 2 2 2\nETAB\n"),
              (Calls{"beginTabelle Punkt (Punkt)", "beginBasis", "doObjekt OBJE 1 1 1", "endBasis",
                     "beginBasis", "doObjekt OBJE 2 2 2", "endBasis", "endTabelle"}));
}

// The pairing counts polyline attributes only, so the text Nr between them is passed over, and
// Zweite counts although its type comes from the domain Linie. The count starts again with each
// OBJE: the single line of object 2 goes to Erste.
TEST_F(TransferTest, PolylinesPairWithThePolylineAttributesInOrder) {
    EXPECT_EQ(readTopic("TABL Leitung\n"
                        "OBJE 1 N1\nSTPT 0 0\nELIN\nSTPT 1 1\nLIPT 2 2\nELIN\n"
                        "OBJE 2 N2\nSTPT 3 3\nELIN\n"
                        "ETAB\n"),
              (Calls{"beginTabelle Leitung (Leitung)", "beginBasis", "doObjekt OBJE 1 N1",
                     "beginLinie STPT 0 0 -> Erste", "endLinie", "beginLinie STPT 1 1 -> Zweite",
                     "doLinienPunkt LIPT 2 2", "endLinie", "doObjekt OBJE 2 N2",
                     "beginLinie STPT 3 3 -> Erste", "endLinie", "endBasis", "endTabelle"}));
}

// An ELIN without STPT stands for an attribute without a line. It uses up Erste silently, so the
// next line belongs to Zweite; without that step it would land in the wrong attribute.
TEST_F(TransferTest, LoneElinPassesOverAnAttributeWithoutACall) {
    EXPECT_EQ(readTopic("TABL Leitung\nOBJE 1 N1\nELIN\nSTPT 1 1\nELIN\nETAB\n"),
              (Calls{"beginTabelle Leitung (Leitung)", "beginBasis", "doObjekt OBJE 1 N1",
                     "beginLinie STPT 1 1 -> Zweite", "endLinie", "endBasis", "endTabelle"}));
}

// Strasse has one polyline attribute. For object 7 the first line goes to Achse, the second is
// dropped with all its points and reported, and the lone ELIN after it adds no further message, so
// one error is counted. Object 8 starts again at Achse.
TEST_F(TransferTest, SurplusPolylinesAreReportedAndLeftOut) {
    const Calls calls = readTopic(
        "TABL Strasse\n"
        "OBJE 7 S\nSTPT 0 0\nELIN\nSTPT 1 1\nARCP 2 2\nLIPT 3 3\nELIN\nELIN\n"
        "OBJE 8 T\nSTPT 4 4\nELIN\n"
        "ETAB\n");
    EXPECT_EQ(calls, (Calls{"beginTabelle Strasse (Strasse)", "beginBasis", "doObjekt OBJE 7 S",
                            "beginLinie STPT 0 0 -> Achse", "endLinie", "doObjekt OBJE 8 T",
                            "beginLinie STPT 4 4 -> Achse", "endLinie", "endBasis", "endTabelle"}));
    EXPECT_EQ(log_.errors(), 1);
    EXPECT_NE(
        std::find(
            log_.messages.begin(), log_.messages.end(),
            "Tabelle <Strasse>, Objekt <7>: mehr Linien als Linienattribute, Linie ignoriert"),
        log_.messages.end());
}

// Punkt has a coordinate but no polyline attribute, so even the first line of an object is
// surplus. The object itself is still delivered.
TEST_F(TransferTest, PolylineInATableWithoutPolylineAttributesIsLeftOut) {
    const Calls calls = readTopic("TABL Punkt\nOBJE 9 1 1\nSTPT 0 0\nLIPT 1 1\nELIN\nETAB\n");
    EXPECT_EQ(calls, (Calls{"beginTabelle Punkt (Punkt)", "beginBasis", "doObjekt OBJE 9 1 1",
                            "endBasis", "endTabelle"}));
    EXPECT_EQ(log_.errors(), 1);
}

// PERI is accepted as a valid line, but no call tells the target of it.
TEST_F(TransferTest, PeriLineGoesNoFurther) {
    EXPECT_EQ(readTopic("TABL Punkt\nOBJE 1 1 1\nPERI 0 0 9 9\nETAB\n"),
              (Calls{"beginTabelle Punkt (Punkt)", "beginBasis", "doObjekt OBJE 1 1 1", "endBasis",
                     "endTabelle"}));
}

// After endGebiet the table Zone stays open, since its main table would normally follow. When TABL
// Punkt comes instead, endTabelle for Zone has to be called before beginTabelle for Punkt, or the
// two tables would be nested.
TEST_F(TransferTest, AreaLineTableWithoutItsMainTableIsClosedByTheNextTable) {
    EXPECT_EQ(readTopic("TABL Zone_Flaeche\nOBJE 1\nSTPT 0 0\nELIN\nETAB\n"
                        "TABL Punkt\nOBJE 2 1 1\nETAB\n"),
              (Calls{"beginTabelle Zone (Zone)", "beginGebiet Flaeche", "doObjekt OBJE 1",
                     "beginLinie STPT 0 0 -> Flaeche", "endLinie", "endGebiet", "endTabelle",
                     "beginTabelle Punkt (Punkt)", "beginBasis", "doObjekt OBJE 2 1 1", "endBasis",
                     "endTabelle"}));
}

// Here ETOP closes the open table; endTabelle comes before endThema, which readTopic() has already
// checked and cut off.
TEST_F(TransferTest, AreaLineTableWithoutItsMainTableIsClosedByTheEndOfTheTopic) {
    EXPECT_EQ(readTopic("TABL Zone_Flaeche\nOBJE 1\nETAB\n"),
              (Calls{"beginTabelle Zone (Zone)", "beginGebiet Flaeche", "doObjekt OBJE 1",
                     "endGebiet", "endTabelle"}));
}

TEST_F(TransferTest, WrongLinesArePassedToTheTarget) {
    // With this set the read goes on after the wrong line, so that ETAB and the rest of the file
    // still cause their calls.
    target_.skipWrongLines = true;
    const Calls calls = readTopic("TABL Punkt\nXXXX\nETAB\n");
    EXPECT_EQ(calls, (Calls{"beginTabelle Punkt (Punkt)", "beginBasis", "editLine XXXX", "endBasis",
                            "endTabelle"}));
    EXPECT_EQ(
        target_.offered,
        Calls{
            "Thema <T>, \r\nTabelle <Punkt>, \r\nZeile 8: Kennung OBJE, PERI oder ETAB erwartet."});
}

// An unknown table is skipped up to its ETAB, objects and lines included, with one message.
// Strasse has no attribute Breite, so Strasse_Breite is not split and is reported under its whole
// name. Nichts exists in the model, but in topic Leer, and a table is looked up in the current
// topic only.
TEST_F(TransferTest, BlocksTheModelDoesNotKnowAreReportedAndSkipped) {
    struct Case {
        const char* what;
        std::string topic;
        Calls calls;  // between the topic's begin and its end
        std::string message;
    } cases[] = {
        {"a table between two known ones; the open model table ends before it",
         "TABL Punkt\nOBJE 1 1 1\nETAB\nTABL Strasse_Breite\nOBJE 2 x\nSTPT 1 1\nLIPT 2 "
         "2\nELIN\nETAB\nTABL Strasse\nOBJE 3 s\nSTPT 1 1\nELIN\nETAB\n",
         {"beginTabelle Punkt (Punkt)", "beginBasis", "doObjekt OBJE 1 1 1", "endBasis",
          "endTabelle", "beginTabelle Strasse (Strasse)", "beginBasis", "doObjekt OBJE 3 s",
          "beginLinie STPT 1 1 -> Achse", "endLinie", "endBasis", "endTabelle"},
         "Tabelle <Strasse_Breite> ist im Thema <T> des Modells <M> nicht definiert, Tabelle "
         "ignoriert"},
        {"a table of another topic",
         "TABL Nichts\nOBJE 1 a\nETAB\n",
         {},
         "Tabelle <Nichts> ist im Thema <T> des Modells <M> nicht definiert, Tabelle ignoriert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new log for each case, so that exactly one error can be expected every time.
        MessageLog log;
        // The recorder serves all cases. Without this the check of the head would still pass on
        // the first read, but the result would contain the calls of the earlier case.
        target_.calls.clear();
        EXPECT_EQ(readTopic(c.topic), c.calls);
        EXPECT_EQ(log.errors(), 1);
        EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), c.message),
                  log.messages.end())
            << ::testing::PrintToString(log.messages);
    }
}

// The table Punkt is known in topic T, yet it is skipped with the unknown topic around it and
// causes no message of its own. Reading resumes after ETOP, so Leer arrives complete.
TEST_F(TransferTest, ATopicTheModelDoesNotKnowIsReportedAndSkipped) {
    const Calls calls = read(
        "SCNT\n////\nMTID M\nMODL M\nTOPI Fehlt\nTABL Punkt\nOBJE 1 1 1\nETAB\nETOP\nTOPI "
        "Leer\nTABL Nichts\nOBJE 1 a\nETAB\nETOP\nEMOD\nENDE\n");
    EXPECT_EQ(calls, (Calls{"beginTransfer", "doBeschreibung ", "doModellName M",
                            "beginModell M (M)", "beginThema Leer (Leer)",
                            "beginTabelle Nichts (Nichts)", "beginBasis", "doObjekt OBJE 1 a",
                            "endBasis", "endTabelle", "endThema", "endModell", "endTransfer"}));
    EXPECT_EQ(log_.errors(), 1);
    EXPECT_NE(std::find(log_.messages.begin(), log_.messages.end(),
                        "Thema <Fehlt> ist im Modell <M> nicht definiert, Thema ignoriert"),
              log_.messages.end());
}

// A target without a model still receives the description and the name from MTID. The read ends
// with an exception before beginModell is recorded.
TEST(TransferWithoutModel, EndsTheReadWithAClearFailure) {
    ModelRecorder target(nullptr);
    std::istringstream in("SCNT\n////\nMTID M\nMODL M\nTOPI T\n");
    BasicTransfer reader(&target.getTransfer());
    try {
        reader.start(in);
        FAIL() << "no exception";
    } catch (const EXili& e) {
        EXPECT_EQ(e.number, 10);
        // rfind with position 0 tests whether the message starts with this text; what follows is
        // left open.
        EXPECT_EQ(e.getMessage().rfind("kein INTERLIS-Datenmodell geladen", 0), 0u);
    }
    EXPECT_EQ(target.calls, (Calls{"beginTransfer", "doBeschreibung ", "doModellName M"}));
}

// The description is read without trouble, then XXXX ends the read, because the default methods do
// not ask for wrong lines to be skipped as the recorder can.
TEST(TransferInterfaceDefaults, NothingOverriddenAbortsAtTheFirstWrongLine) {
    TransferInterface nothing;
    std::istringstream in("SCNT\n////\nXXXX\n");
    BasicTransfer reader(&nothing.getTransfer());
    try {
        reader.start(in);
        FAIL() << "no exception";
    } catch (const EXili& e) {
        EXPECT_EQ(e.number, 8);
    }
}

// Table and attribute names with underscores of their own.
const char* const splitModel = R"(TRANSFER S;

MODEL S
  DOMAIN
    LKoord = COORD2 0.000 0.000 1000.000 1000.000;

  TOPIC T =

    TABLE A =
      B_C: AREA WITH (STRAIGHTS) VERTEX LKoord WITHOUT OVERLAPS > 0.010;
    NO IDENT
    END A;

    TABLE A_B =
      C: SURFACE WITH (STRAIGHTS) VERTEX LKoord WITHOUT OVERLAPS > 0.010;
    NO IDENT
    END A_B;

    TABLE Haus_Nr =
      Bau_Jahr: TEXT*4;
    NO IDENT
    END Haus_Nr;

  END T.

END S.

FORMAT FREE;
CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;
TID = ANY;

END.
)";

struct SplitCase {
    const char* fullName;
    const char* table;
    const char* attribute;
    // GoogleTest finds this function by argument lookup and names a failing case by its table
    // name.
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.fullName; }
};

class SplitTableName : public ::testing::TestWithParam<SplitCase> {
protected:
    // The model is parsed once and shared by all parameters, which only read it. release() hands
    // ownership to the static pointer, so TearDownTestSuite has to delete it.
    static void SetUpTestSuite() { model_ = modelFromText(splitModel).release(); }
    static void TearDownTestSuite() {
        delete model_;
        model_ = nullptr;
    }
    static TransferDef* model_;
};

TransferDef* SplitTableName::model_ = nullptr;

// A split counts only if the left part is a table of the topic and the right part an attribute of
// that table; otherwise the whole name is returned with an empty attribute. Haus_Nr_Bau_Jahr fails
// at Haus, which is no table, and succeeds at Haus_Nr with Bau_Jahr. A_B_C would also fit A_B with
// C, but A with B_C is found first.
TEST_P(SplitTableName, FindsTheFirstUnderscoreThatNamesATableAndItsAttribute) {
    const Thema& topic = model_->get_datenmodell().get_thema("T");
    const Transfer::TableName name = Transfer::splitTableName(topic, GetParam().fullName);
    EXPECT_EQ(name.table, GetParam().table);
    EXPECT_EQ(name.attribute, GetParam().attribute);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SplitTableName,
    ::testing::Values(SplitCase{"A", "A", ""},
                      SplitCase{"A_B", "A_B", ""},     // A has no attribute B: the whole name
                      SplitCase{"A_B_C", "A", "B_C"},  // the first underscore is tried first
                      SplitCase{"Haus_Nr", "Haus_Nr", ""},
                      SplitCase{"Haus_Nr_Bau_Jahr", "Haus_Nr", "Bau_Jahr"},
                      SplitCase{"Haus_Nr_Bau", "Haus_Nr_Bau", ""}, SplitCase{"_A", "_A", ""},
                      SplitCase{"A_", "A_", ""}, SplitCase{"Fehlt_X", "Fehlt_X", ""}));

}  // namespace
