// The whole program on small transfer files, on each engine with the same expectations:
// tables, columns and their declared types, rows, geometry rows, indexes and the protocol.
#include <algorithm>
#include <set>

#include "EngineConversion.h"

namespace {

using Rows = std::vector<std::string>;

// Compares whole lines; a line that merely contains the text does not count.
bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Converts the sample once per test in SetUp. The outcome is only stored there, so each test
// asserts result.status before it looks at the target.
class Sample : public OnEachEngine {
protected:
    void SetUp() override {
        OnEachEngine::SetUp();
        // A skip in the base class only returns from the base's SetUp. Without this check the
        // conversion would still be tried on an engine that is not there.
        if (IsSkipped()) return;
        // No --model is passed below, so the model must lie beside the transfer file.
        dir.write("M.ili", readFile(dataFile("e2e/M.ili")));
        itf = dir.write("sample.itf", readFile(dataFile("e2e/sample.itf")));
        target = std::make_unique<EngineTarget>(GetParam(), dir, "sample");
        // Runs without --yes: a first conversion has nothing to replace and must succeed without
        // consent.
        result = kolvariInto(*target, itf);
    }
    // Declared before the target, so it is destroyed after it.
    TempDir dir;
    std::string itf;
    std::unique_ptr<EngineTarget> target;
    RunResult result;
};

// One set of expectations for both engines: EngineTarget gives types and cells in common words
// such as Long or NULL, so no expected value here depends on the engine.
TEST_P(Sample, GivesTheSameTablesTypesRowsIndexesAndProtocol) {
    const EngineTarget& t = *target;
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(t.intact());
    // Byte order, in which capitals come before small letters: the T_ tables precede the enum_
    // ones.
    EXPECT_EQ(t.tables(),
              (Rows{"T_Parzelle", "T_Parzelle_Form", "T_Strasse", "T_Strasse_Achse", "T_Zone",
                    "T_Zone_Flaeche", "enum_M_Art", "enum_M_HALIGNMENT", "enum_columns"}));
    // The enumerations' lookup tables: leaves numbered as the file writes them, nested ones
    // with their path; the mapping names the lookup table of each enumeration column.
    EXPECT_EQ(t.query("SELECT * FROM \"enum_M_Art\" ORDER BY \"code\""),
              (Rows{"0|rot|rot", "1|gruen.hell|hell", "2|gruen.dunkel|dunkel", "3|blau|blau"}));
    EXPECT_EQ(t.query("SELECT * FROM \"enum_M_HALIGNMENT\" ORDER BY \"code\""),
              (Rows{"0|Left|Left", "1|Center|Center", "2|Right|Right"}));
    // Each row gives table, column and lookup table. Ausr has its entry although its enumeration,
    // HALIGNMENT, is not one of the sample's own colours.
    EXPECT_EQ(t.query("SELECT * FROM \"enum_columns\" ORDER BY \"column_name\""),
              (Rows{"T_Parzelle|Ausr|enum_M_HALIGNMENT", "T_Parzelle|Farbe|enum_M_Art"}));
    EXPECT_EQ(t.columns("enum_M_Art"), (Rows{"code|Long", "name|Text", "text|Text"}));

    // A coordinate attribute becomes one column per axis: Lage gives _re and _ho, Hoehe also _z.
    // Form is a Long because it holds the number of a geometry, whose lines are in
    // T_Parzelle_Form.
    EXPECT_EQ(t.columns("T_Parzelle"),
              (Rows{"id|Long", "Nummer|Text", "Form|Long", "Farbe|Long", "Datum|Date",
                    "Lage_re|Double", "Lage_ho|Double", "Hoehe_re|Double", "Hoehe_ho|Double",
                    "Hoehe_z|Double", "Klasse|Double", "Winkel|Double", "Ausr|Integer"}));
    EXPECT_EQ(t.columns("T_Zone"),
              (Rows{"id|Long", "Flaeche_re|Double", "Flaeche_ho|Double", "Strasse|Long"}));
    // One row per segment, with its start in x0, y0 and its end in x1, y1. gid names the geometry,
    // eseq the line within it and seq the segment within the line.
    EXPECT_EQ(t.columns("T_Strasse_Achse"),
              (Rows{"gid|Long", "eseq|Long", "etype|Long", "seq|Long", "x0|Double", "y0|Double",
                    "x1|Double", "y1|Double"}));

    // Farbe 1 in the first row is gruen.hell in enum_M_Art, and Ausr 0 is Left. In the second row
    // the missing date and both missing coordinates give six NULLs, one for each column they fill.
    EXPECT_EQ(t.query("SELECT * FROM \"T_Parzelle\" ORDER BY \"id\""),
              (Rows{"0|1 a|1|1|2000-12-31|600000.5|200000.5|1.0|2.0|3.0|5.0|100.0|0",
                    "1|2|2|2|NULL|NULL|NULL|NULL|NULL|NULL|9.0|0.0|1"}));
    EXPECT_EQ(t.query("SELECT * FROM \"T_Zone\""), Rows{"0|5.0|5.0|0"});
    // Ids and geometry numbers are counted apart: Hauptstrasse has id 1 and Achse 1, Nebenstrasse
    // id 0 and Achse 2. The lines of a street are therefore found by Achse = gid, not by its id.
    EXPECT_EQ(t.query("SELECT \"id\", \"Name\", \"Achse\", \"Breite\" FROM \"T_Strasse\" ORDER BY "
                      "\"Achse\""),
              (Rows{"1|Hauptstrasse|1|7.5", "0|Nebenstrasse|2|NULL"}));
    // Only gid 1 has a row, so Nebenstrasse keeps its Achse number 2 without a line behind it.
    EXPECT_EQ(t.query("SELECT * FROM \"T_Strasse_Achse\""),
              Rows{"1|1|2|0|600000.0|200000.0|600002.0|200000.0"});
    EXPECT_EQ(
        t.query("SELECT * FROM \"T_Parzelle_Form\" ORDER BY \"gid\", \"eseq\", \"seq\""),
        (Rows{"1|1|2|0|0.0|0.0|1.0|0.0", "1|1|2|1|1.0|0.0|1.0|1.0", "1|2|2|0|5.0|5.0|6.0|6.0"}));
    EXPECT_EQ(t.query("SELECT \"gid\", \"eseq\", \"seq\" FROM \"T_Zone_Flaeche\" ORDER BY \"seq\""),
              (Rows{"1|1|0", "1|1|1", "1|1|2"}));

    // The key on id comes first as idx0, and the identification by Name follows as idx1. Zone
    // shows idx0 alone, and geometry tables have one key over gid, eseq and seq, since a gid
    // repeats for each of its segments.
    EXPECT_EQ(t.indexes("T_Strasse"), (Rows{"idx0|1|id", "idx1|1|Name"}));
    EXPECT_EQ(t.indexes("T_Parzelle_Form"), Rows{"gid_pk|1|gid,eseq,seq"});
    EXPECT_EQ(t.indexes("T_Zone"), Rows{"idx0|1|id"});

    auto lines = protocolLines(dir.file("sample.log"));
    // Guards lines[1] and the range from the third line on; with fewer lines both would reach past
    // the end.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Interlis-Transferdatei <" + itf + ">");
    // The tables appear in the order of the file. The lines of Zone come before their objects and
    // those of Parzelle after them, so both orders pass through the program here.
    EXPECT_EQ(
        Rows(lines.begin() + 2, lines.end()),
        (Rows{"Thema T...", "Tabelle Zone_Flaeche...", "Tabelle Zone...", "Tabelle Strasse...",
              "Tabelle Parzelle...", "Tabelle Parzelle_Form...", "...INTERLIS Transfer beendet"}));
}

// Runs the same file into the target twice more, first without consent and then with --yes, and
// tells the two outcomes apart by rows planted beforehand.
TEST_P(Sample, AnExistingTargetIsReplacedOnlyWithConsentAndOtherTablesStay) {
    const EngineTarget& t = *target;
    ASSERT_EQ(result.status, 0) << result.err;
    // Fremd stands for a table the conversion does not know. The extra zone 99 is a marker: T_Zone
    // has two rows while the old data stands and one after it was replaced.
    t.execute(
        "CREATE TABLE \"Fremd\" (a INTEGER); INSERT INTO \"Fremd\" VALUES (42); "
        "INSERT INTO \"T_Zone\" (\"id\") VALUES (99)");

    RunResult declined = kolvariInto(t, itf);
    // A refusal has a status of its own, 3, apart from 1 for reported failures and 2 for a run
    // that ended early.
    EXPECT_EQ(declined.status, 3) << declined.err;
    EXPECT_NE(declined.err.find("Daten in dieser Datei erseten? " + t.shownName()),
              std::string::npos)
        << declined.err;
    // Still two: the declined run left the marker, so nothing was deleted before the question was
    // answered.
    EXPECT_EQ(t.queryOne("SELECT count(*) FROM \"T_Zone\""), "2");

    RunResult replaced = kolvariInto(t, itf, {"--yes"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(t.queryOne("SELECT a FROM \"Fremd\""), "42");
    EXPECT_EQ(t.queryOne("SELECT count(*) FROM \"T_Zone\""), "1");
    // Three again, not six: the geometry rows are replaced together with those of the objects.
    EXPECT_EQ(t.queryOne("SELECT count(*) FROM \"T_Parzelle_Form\""), "3");
    EXPECT_TRUE(t.intact());
}
KOLVARI_ON_EACH_ENGINE(Sample);

const char* const kHeader = "SCNT\nTest\n////\nMTID M\nMODL M\nTOPI T\n";
const char* const kFooter = "ETOP\nEMOD\nENDE\n";

// A transfer body wrapped in kHeader and kFooter, with the outcome it must have on both engines.
struct TransferCase {
    const char* name;
    // A view with a length, because one body holds a NUL character. Its literal is given with all
    // 40 characters; taken as a C string it would end after 24, in the middle of the name.
    std::string_view body;  // between the header and the footer
    // 1 when failures were reported and the run went on to its end, 2 when a wrong line ended it.
    int status;
    // Where it is empty, only the status and the rows are checked.
    const char* message;  // a line of the protocol, or empty
    const char* check;    // a query and its rows, joined by ";"
    const char* expected;
};

// Single-object failures and a failure that ends the run: reported, and the rows stay.
const TransferCase kTransferCases[] = {
    {"undefined TID of a main-table object: its line is named, its polyline skipped",
     "TABL Strasse\nOBJE @ Eins 1\nSTPT 1 1\nLIPT 2 2\nELIN\nOBJE 101 Zwei 2\nSTPT 3 3\nLIPT 4 "
     "4\nELIN\nETAB\n",
     1, "Objekt in Zeile 8: Wert 1 ist NULL",
     "SELECT s.\"Name\", a.\"gid\", a.\"x0\" FROM \"T_Strasse\" s, \"T_Strasse_Achse\" a",
     "Zwei|1|3.0"},
    {"a surface boundary of an unknown object",
     "TABL Parzelle\nOBJE 200 a 1 @ 1 1 1 1 1 1 1 0\nETAB\nTABL Parzelle_Form\nOBJE 300 "
     "999\nSTPT 0 0\nLIPT 1 1\nELIN\nETAB\n",
     1, "Objekt <300> kein Eintrag mit dieser TID '999'",
     "SELECT count(*) FROM \"T_Parzelle_Form\"", "0"},
    {"a date that is no date leaves its cell empty",
     "TABL Parzelle\nOBJE 200 a 1 20010230 1 1 1 1 1 1 1 0\nETAB\n", 1, "",
     "SELECT count(*), count(\"Datum\") FROM \"T_Parzelle\"", "1|0"},
    {"two objects with one TID: both rows stay, the key is refused",
     "TABL Strasse\nOBJE 100 Eins 1\nELIN\nOBJE 100 Zwei 2\nELIN\nETAB\n", 1, "",
     "SELECT \"id\" FROM \"T_Strasse\"", "0;0"},
    {"duplicate values of an identification: the unique index is refused, the rows stay",
     "TABL Strasse\nOBJE 100 Eins 1\nELIN\nOBJE 101 Eins 2\nELIN\nETAB\n", 1,
     "Tabelle <T_Strasse> Index (Name): Index <idx1> nicht erstellt: die Spalten (Name) haben "
     "doppelte Werte",
     "SELECT \"id\" FROM \"T_Strasse\" ORDER BY \"id\"", "0;1"},
    {"a NUL character in a text leaves its cell empty",
     std::string_view("TABL Strasse\nOBJE 100 Ei\0ns 1\nELIN\nETAB\n", 40), 1, "",
     "SELECT count(*), count(\"Name\") FROM \"T_Strasse\"", "1|0"},
    {"a wrong line ends the run; rows written before it stay",
     "TABL Strasse\nOBJE 100 Eins 1\nELIN\nOBJX 1 2\nETAB\n", 2,
     "Zeile 10: Kennung OBJE, PERI oder ETAB erwartet.", "SELECT count(*) FROM \"T_Strasse\"", "1"},
};

// Turns "0;1" into the rows "0" and "1". An empty text gives one empty row rather than none, so an
// expectation of no rows cannot be written this way; the cases use count(*) instead.
Rows split(const std::string& joined) {
    Rows rows;
    size_t start = 0;
    // The comparison includes the end of the text, so "0;" gives "0" and an empty last row. After
    // the last piece, start is one past the end and the loop stops.
    while (start <= joined.size()) {
        size_t end = joined.find(';', start);
        if (end == std::string::npos) end = joined.size();
        rows.push_back(joined.substr(start, end - start));
        start = end + 1;
    }
    return rows;
}

// Has no SetUp of its own, since each test brings its own model and transfer.
class Transfers : public OnEachEngine {};

TEST_P(Transfers, FailuresAreReportedAlikeOnEachEngine) {
    for (const TransferCase& c : kTransferCases) {
        // A new directory for each case, so that neither the protocol nor the target of the case
        // before can satisfy this one.
        TempDir dir;
        dir.write("M.ili", readFile(dataFile("e2e/M.ili")));
        // The body goes through std::string with its length, which keeps the NUL character in the
        // file.
        std::string itf = dir.write("t.itf", kHeader + std::string(c.body) + kFooter);
        EngineTarget target(GetParam(), dir, "t");
        RunResult r = kolvariInto(target, itf, {"--yes"});
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        auto protocol = protocolLines(dir.file("t.log"));
        if (*c.message) {
            EXPECT_TRUE(has(protocol, c.message)) << c.name;
        }
        // Rows are compared in order. A check without ORDER BY is used only where it gives one row
        // or equal rows, as "0;0" for the two objects with one TID.
        EXPECT_EQ(target.query(c.check), split(c.expected)) << c.name;
        EXPECT_TRUE(target.intact()) << c.name;
    }
}

// A table may come again in a later block of the file (the topic once more). Its keys are made
// over the rows of all blocks: the rows and lines of the second block all stay, and a TID that
// both blocks use still refuses the key at the end, as within one block.
TEST_P(Transfers, ATableInTwoBlocksGetsItsKeysOverTheRowsOfBoth) {
    TempDir dir;
    dir.write("M.ili", readFile(dataFile("e2e/M.ili")));
    // One closed line of three segments, zone 20 and street 100. The second block repeats the
    // pattern with zone 21, but uses street 100 again and adds 102.
    const std::string block1 =
        "TABL Zone_Flaeche\nOBJE 1\nSTPT 0 0\nLIPT 10 0\nLIPT 10 10\nLIPT 0 0\nELIN\nETAB\n"
        "TABL Zone\nOBJE 20 5 5 @\nETAB\nTABL Strasse\nOBJE 100 Eins 1\nSTPT 1 1\nLIPT 2 "
        "2\nELIN\nETAB\n";
    const std::string block2 =
        "TABL Zone_Flaeche\nOBJE 2\nSTPT 20 0\nLIPT 30 0\nLIPT 30 10\nLIPT 20 0\nELIN\nETAB\n"
        "TABL Zone\nOBJE 21 25 5 @\nETAB\nTABL Strasse\nOBJE 100 Zwei 2\nSTPT 3 3\nLIPT 4 "
        "4\nELIN\nOBJE 102 Drei 3\nELIN\nETAB\n";
    // ETOP closes the topic and TOPI T opens it again, which makes the second block.
    std::string itf = dir.write("t.itf", kHeader + block1 + "ETOP\nTOPI T\n" + block2 + kFooter);
    EngineTarget target(GetParam(), dir, "t");
    RunResult r = kolvariInto(target, itf, {"--yes"});
    // 1 and not 2: the refused key on T_Strasse is reported, and the run still reaches its end.
    EXPECT_EQ(r.status, 1) << r.err;
    // Both objects with TID 100 get id 0, and 102 gets 1. Sorting by Breite keeps the order fixed
    // although an id occurs twice.
    EXPECT_EQ(target.query("SELECT \"id\", \"Name\", \"Breite\" FROM \"T_Strasse\" ORDER BY 3"),
              (Rows{"0|Eins|1.0", "0|Zwei|2.0", "1|Drei|3.0"}));
    // Two lines for three streets: Drei has no points and so no geometry row.
    EXPECT_EQ(target.query("SELECT \"x0\" FROM \"T_Strasse_Achse\" ORDER BY 1"),
              (Rows{"1.0", "3.0"}));
    // Three segments from each block. The key on gid, eseq and seq checked below could not exist
    // if the second block numbered its geometries from the start again.
    EXPECT_EQ(target.queryOne("SELECT count(*) FROM \"T_Zone_Flaeche\""), "6");
    EXPECT_EQ(target.query("SELECT \"id\" FROM \"T_Zone\" ORDER BY 1"), (Rows{"0", "1"}));
    // Only the key on id is missing; the names differ, so idx1 is still made.
    EXPECT_EQ(target.indexes("T_Strasse"), Rows{"idx1|1|Name"});
    EXPECT_EQ(target.indexes("T_Strasse_Achse"), Rows{"gid_pk|1|gid,eseq,seq"});
    EXPECT_EQ(target.indexes("T_Zone_Flaeche"), Rows{"gid_pk|1|gid,eseq,seq"});
    EXPECT_EQ(target.indexes("T_Zone"), Rows{"idx0|1|id"});
    EXPECT_TRUE(has(protocolLines(dir.file("t.log")),
                    "Tabelle <T_Strasse> Index (id): Index <idx0> nicht erstellt: die Spalten "
                    "(id) haben doppelte Werte"));
    EXPECT_TRUE(target.intact());
}

// The protocol of a run with refused values is the same on both engines, word for word.
TEST_P(Transfers, RefusedValuesAreDescribedInTheSameWords) {
    TempDir dir;
    std::string itf = dir.write("Beispiel1b.itf", readFile(dataFile("itf/Beispiel1b.itf")));
    std::string model = dir.write("Beispiel1.ili", readFile(dataFile("interlis/Beispiel1.ili")));
    EngineTarget target(GetParam(), dir, "Beispiel1b");
    RunResult r = kolvariInto(target, itf, {"--model", model});
    EXPECT_EQ(r.status, 1) << r.err;
    auto lines = protocolLines(dir.file("Beispiel1b.log"));
    // Only lines about a single column's value are collected; other messages of the run are not
    // held to the wording.
    Rows refusals;
    for (const auto& l : lines)
        if (l.find("(Spalte <") != std::string::npos) refusals.push_back(l);
    // Must stop the test here, because an empty list would let the loop pass unnoticed and leave
    // no refusals[0] to read.
    ASSERT_FALSE(refusals.empty());
    for (const auto& l : refusals) EXPECT_NE(l.find(", Typ "), std::string::npos) << l;
    // The words are fixed here once, so that both engines are held to them.
    EXPECT_NE(refusals[0].find("Typ DOUBLE)"), std::string::npos) << refusals[0];
}
// A code that is not in its enumeration: the value is stored as the file gives it; PostgreSQL
// refuses the column's foreign key to its lookup table, which is reported like any refused key
// and does not end the run. SQLite adds no foreign keys to tables that hold rows (and reports
// such codes only with --check).
TEST_P(Transfers, ACodeOutsideItsEnumerationIsReportedByTheForeignKey) {
    TempDir dir;
    dir.write("M.ili", readFile(dataFile("e2e/M.ili")));
    // Each object breaks one enumeration: 200 has Farbe 7, where M_Art ends at 3, and 201 has Ausr
    // 9, where HALIGNMENT ends at 2. Their other code is valid, so each foreign key must name
    // exactly one value.
    std::string itf = dir.write(
        "t.itf", kHeader +
                     std::string("TABL Parzelle\nOBJE 200 a 7 @ 1 1 1 1 1 1 1 0\nOBJE 201 b 2 "
                                 "@ 1 1 1 1 1 1 1 9\nETAB\n") +
                     kFooter);
    EngineTarget target(GetParam(), dir, "t");
    RunResult r = kolvariInto(target, itf, {"--yes"});
    // Whether this engine adds foreign keys after loading; the status and both messages depend on
    // it.
    const bool keys = target.kind() == EngineKind::Postgres;
    EXPECT_EQ(r.status, keys ? 1 : 0) << r.err;
    EXPECT_EQ(target.query("SELECT \"Farbe\", \"Ausr\" FROM \"T_Parzelle\" ORDER BY \"id\""),
              (Rows{"7|0", "2|9"}));
    // The protocol is written in a one-byte encoding, so the expected lines spell the umlaut as
    // the single byte FC.
    auto protocol = protocolLines(dir.file("t.log"));
    for (const char* line :
         {"Tabelle <T_Parzelle> Fremdschl\xFCssel (Farbe) auf <enum_M_Art>: Werte ohne Eintrag in "
          "<enum_M_Art>: 7",
          "Tabelle <T_Parzelle> Fremdschl\xFCssel (Ausr) auf <enum_M_HALIGNMENT>: Werte ohne "
          "Eintrag in <enum_M_HALIGNMENT>: 9"})
        EXPECT_EQ(has(protocol, line), keys) << line;
    // The closing line shows that the refused foreign keys did not cut the run short.
    EXPECT_EQ(protocol.back(), "...INTERLIS Transfer beendet");
    EXPECT_TRUE(target.intact());
}

// Two models in one target: the second conversion replaces its own lookup tables and mapping
// rows and leaves the first model's, which its tables' foreign keys still refer to.
TEST_P(Transfers, AnotherModelsConversionKeepsTheLookupTablesOfTheFirst) {
    TempDir dir;
    // A template for two models, with MNAME and TNAME to be filled in. It has one enumeration as a
    // named domain, D, and one written directly at an attribute, b, because their lookup tables
    // are named differently.
    const std::string model =
        "TRANSFER X;\nMODEL MNAME\nDOMAIN D = (eins, zwei, drei);\nTOPIC TNAME =\nTABLE X =\n"
        "a: D;\nb: (ja, nein);\nNO IDENT\nEND X;\nEND TNAME.\nEND MNAME.\nFORMAT FREE;\nCODE "
        "BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\nTID = ANY;\nEND.\n";
    // Replaces until the text no longer occurs. The new text must not contain the old one, or the
    // loop would not end; "MA" for "MNAME" meets this.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (size_t at; (at = text.find(from)) != std::string::npos;)
            text.replace(at, from.size(), to);
        return text;
    };
    const std::string body = "TABL X\nOBJE 1 2 1\nETAB\n";
    // Made once outside the loop, so both conversions go into the same target.
    EngineTarget target(GetParam(), dir, "a");
    for (const char* name : {"A", "B"}) {
        const std::string m = std::string("M") + name, t = std::string("T") + name;
        dir.write(m + ".ili", replaced(replaced(model, "MNAME", m), "TNAME", t));
        std::string itf = dir.write(std::string(name) + ".itf",
                                    "SCNT\nTest\n////\nMTID " + m + "\nMODL " + m + "\nTOPI " + t +
                                        "\n" + body + "ETOP\nEMOD\nENDE\n");
        RunResult r = kolvariInto(target, itf, {"--yes"});
        EXPECT_EQ(r.status, 0) << name << "\n" << r.err;
    }
    // A named domain's lookup table carries the model's name, as enum_MA_D; that of an attribute's
    // own enumeration carries topic, table and attribute, as enum_TA_X_b. All four rows must be
    // there: the first model's two survived the second run.
    EXPECT_EQ(
        target.query("SELECT * FROM \"enum_columns\" ORDER BY 1, 2"),
        (Rows{"TA_X|a|enum_MA_D", "TA_X|b|enum_TA_X_b", "TB_X|a|enum_MB_D", "TB_X|b|enum_TB_X_b"}));
    // Three leaves each: the first lookup table was neither emptied nor filled a second time.
    EXPECT_EQ(target.queryOne("SELECT count(*) FROM \"enum_MA_D\""), "3");
    EXPECT_EQ(target.queryOne("SELECT count(*) FROM \"enum_MB_D\""), "3");
    EXPECT_TRUE(target.intact());
}

// Names that differ only in case are one name to SQLite and two to PostgreSQL; both engines get
// the same tables and columns, the later name numbered and reported.
struct CaseNameCase {
    const char* name;
    const char* tables;  // the tables of topic T, inside the model
    const char* body;    // the transfer between TOPI and ETOP
    // The complete protocol line, which names the place in the model and the new name.
    const char* message;
    const char* check;  // a query and its rows, joined by ";"
    const char* expected;
};

// The later name gets "_2". Clashes with names the program makes itself count too: ID meets the
// key column id, and P meets P_HO through its own P_ho, whereupon both of P's columns move to
// P_2_re and P_2_ho. In the enumeration case the lookup table is renamed with the column, and the
// mapping must lead from ART_2 to it.
const CaseNameCase kCaseNameCases[] = {
    {"two attributes of one table", "TABLE X = Name: TEXT*5; NAME: TEXT*5; NO IDENT END X;",
     "TABL X\nOBJE 1 a b\nETAB\n",
     "Spalte <NAME> (Thema <T>, Tabelle <X>, Attribut <NAME>): Name bereits vergeben, umbenannt "
     "zu <NAME_2>",
     "SELECT \"Name\", \"NAME_2\" FROM \"T_X\"", "a|b"},
    {"an attribute and the key column", "TABLE X = ID: TEXT*5; NO IDENT END X;",
     "TABL X\nOBJE 1 a\nETAB\n",
     "Spalte <ID> (Thema <T>, Tabelle <X>, Attribut <ID>): Name bereits vergeben, umbenannt zu "
     "<ID_2>",
     "SELECT \"id\", \"ID_2\" FROM \"T_X\"", "0|a"},
    {"an attribute and a coordinate's column",
     "TABLE X = P_HO: TEXT*5; P: COORD2 0 0 10 10; NO IDENT END X;", "TABL X\nOBJE 1 a 1 2\nETAB\n",
     "Spalte <P> (Thema <T>, Tabelle <X>, Attribut <P>): Name bereits vergeben, umbenannt zu "
     "<P_2>",
     "SELECT \"P_HO\", \"P_2_re\", \"P_2_ho\" FROM \"T_X\"", "a|1.0|2.0"},
    {"two enumerations of their own: the columns, their lookup tables and the mapping",
     "TABLE X = Art: (a, b); ART: (c, d, e); NO IDENT END X;", "TABL X\nOBJE 1 1 2\nETAB\n",
     "Tabelle <enum_T_X_ART>: Name bereits vergeben, umbenannt zu <enum_T_X_ART_2>",
     "SELECT x.\"Art\", x.\"ART_2\", m.\"enum_table\", e.\"name\" FROM \"T_X\" x, "
     "\"enum_columns\" m, \"enum_T_X_ART_2\" e WHERE m.\"column_name\" = 'ART_2' AND e.\"code\" "
     "= x.\"ART_2\"",
     "1|2|enum_T_X_ART_2|e"},
    {"two tables of one topic",
     "TABLE A = N: TEXT*5; NO IDENT END A; TABLE a = N: TEXT*5; NO IDENT END a;",
     "TABL A\nOBJE 1 x\nETAB\nTABL a\nOBJE 2 y\nETAB\n",
     "Tabelle <T_a> (Thema <T>, Tabelle <a>): Name bereits vergeben, umbenannt zu <T_a_2>",
     "SELECT (SELECT \"N\" FROM \"T_A\"), (SELECT \"N\" FROM \"T_a_2\")", "x|y"},
    {"two line attributes and the key of their table",
     "TABLE X = F: SURFACE WITH (STRAIGHTS) VERTEX COORD2 0 0 10 10 LINEATTR = Gid: TEXT*5; "
     "END; NO IDENT END X;",
     "TABL X\nOBJE 1\nETAB\nTABL X_F\nOBJE 2 1 a\nSTPT 0 0\nLIPT 1 1\nELIN\nETAB\n",
     "Spalte <Gid> (Thema <T>, Tabelle <X>, Attribut <F>, Attribut <Gid>): Name bereits "
     "vergeben, umbenannt zu <Gid_2>",
     "SELECT \"gid\", \"eseq\", \"Gid_2\" FROM \"T_X_F_lineattr\"", "1|1|a"},
};

// Each case gets a model C built around its tables and a transfer for it, so a case states only
// what differs.
TEST_P(Transfers, NamesThatDifferOnlyInCaseAreToldApartAlike) {
    for (const CaseNameCase& c : kCaseNameCases) {
        TempDir dir;
        dir.write("C.ili", std::string("TRANSFER C;\nMODEL C\nTOPIC T =\n") + c.tables +
                               "\nEND T.\nEND C.\nFORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED "
                               "= DEFAULT, CONTINUE = DEFAULT;\nTID = ANY;\nEND.\n");
        std::string itf = dir.write(
            "c.itf", std::string("SCNT\nTest\n////\nMTID C\nMODL C\nTOPI T\n") + c.body + kFooter);
        EngineTarget target(GetParam(), dir, "c");
        RunResult r = kolvariInto(target, itf, {"--yes"});
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.err;  // the rename is counted
        EXPECT_TRUE(has(protocolLines(dir.file("c.log")), c.message)) << c.name;
        // The query uses the new names in quotes, so it also fails if a column or table was
        // reported as renamed but not made so.
        EXPECT_EQ(target.query(c.check), split(c.expected)) << c.name;
        EXPECT_TRUE(target.intact()) << c.name;
    }
}

// gtest joins tests with their instantiation when the program starts, so the test below this line
// also runs on each engine.
KOLVARI_ON_EACH_ENGINE(Transfers);

// Names at the limit: a data table of 57 characters, its geometry table of 63. The index names
// that the table's name qualifies are longer than PostgreSQL keeps; they must still be there,
// distinct, and no longer than the server keeps.
TEST_P(Transfers, LongNamesFitAndIndexNamesStayDistinct) {
    // "T_", 54 letters and a digit make 57 characters, and "_Achse" brings them to 63. The two
    // tables differ only in their last character, so index names cut carelessly would fall
    // together.
    const std::string a(54, 'a');
    const std::string model =
        "TRANSFER L;\nMODEL L\n  TOPIC T =\n    TABLE " + a +
        "1 =\n      Name: TEXT*10;\n"
        "      Achse: POLYLINE WITH (STRAIGHTS) VERTEX COORD2 0 0 1000 1000;\n    IDENT Name;\n"
        "    END " +
        a + "1;\n    TABLE " + a +
        "2 =\n      Name: TEXT*10;\n"
        "      Achse: POLYLINE WITH (STRAIGHTS) VERTEX COORD2 0 0 1000 1000;\n    NO IDENT\n"
        "    END " +
        a +
        "2;\n  END T.\nEND L.\n\nFORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED = "
        "DEFAULT, CONTINUE = DEFAULT;\nTID = ANY;\nEND.\n";
    TempDir dir;
    std::string ili = dir.write("L.ili", model);
    // Only the first table has a block in the file.
    std::string itf = dir.write("l.itf", "SCNT\nTest\n////\nMTID L\nMODL L\nTOPI T\nTABL " + a +
                                             "1\nOBJE 1 x\nSTPT 1 1\n"
                                             "LIPT 2 2\nELIN\nETAB\nETOP\nEMOD\nENDE\n");
    EngineTarget target(GetParam(), dir, "l");
    RunResult r = kolvariInto(target, itf, {"--model", ili});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string t1 = "T_" + a + "1";
    // The second table and its geometry table are made as well, although the transfer has no
    // object for them.
    EXPECT_EQ(target.tables(), (Rows{t1, t1 + "_Achse", "T_" + a + "2", "T_" + a + "2_Achse"}));
    Rows names = target.indexNames();
    // Two for the first table, id and Name, one for the second, which has no identification, and
    // one for each of the two geometry tables.
    EXPECT_EQ(names.size(), 5u);
    // PostgreSQL keeps 63 bytes of a name; SQLite has no such limit.
    if (GetParam() == EngineKind::Postgres) {
        for (const auto& n : names) EXPECT_LE(n.size(), 63u) << n;
    }
    // A set drops repeats, so equal sizes mean that no two index names are the same.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(target.indexes(t1).size(), 2u);
    EXPECT_EQ(target.query("SELECT \"gid\", \"x1\" FROM \"" + t1 + "_Achse\""), Rows{"1|2.0"});
}

}  // namespace
