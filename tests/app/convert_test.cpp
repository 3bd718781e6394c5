// The whole program on small transfer files: tables, columns and their declared types, rows,
// geometry rows, indexes and the protocol, read back from the SQLite file itself.
#include <algorithm>

#include "Conversion.h"

namespace {
// The program runs once for the whole suite, and the tests merely read what it left behind, so
// they do not depend on their order.
class SampleConversion : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir();
        // The model lies beside the transfer file; the command line names the transfer file alone.
        // The tests expect the database and the protocol in the same folder under the base name
        // "sample".
        dir->write("M.ili", readFile(dataFile("e2e/M.ili")));
        itf = dir->write("sample.itf", readFile(dataFile("e2e/sample.itf")));
        db = dir->file("sample.sqlite");
        result = new RunResult(kolvari({itf}));
    }
    static void TearDownTestSuite() {
        delete result;
        delete dir;
    }
    // Gives one "name|type" entry per column; ordering by cid keeps the order of the table's
    // declaration, which the tests compare as well.
    static std::vector<std::string> columns(const std::string& table) {
        return query(db, "SELECT name, type FROM pragma_table_info('" + table + "') ORDER BY cid");
    }
    // Gives one "name|unique|columns" entry per index, sorted by index name. group_concat joins
    // the columns of an index, so an index over several columns is still one entry.
    static std::vector<std::string> indexes(const std::string& table) {
        std::vector<std::string> list;
        for (const auto& row :
             query(db,
                   "SELECT il.name, il.[unique], group_concat(ii.name) FROM "
                   "pragma_index_list('" +
                       table +
                       "') il, "
                       "pragma_index_info(il.name) ii GROUP BY il.name ORDER BY il.name"))
            list.push_back(row);
        return list;
    }

    static TempDir* dir;
    static std::string itf, db;
    static RunResult* result;
};
TempDir* SampleConversion::dir;
std::string SampleConversion::itf, SampleConversion::db;
RunResult* SampleConversion::result;
}  // namespace

TEST_F(SampleConversion, EndsCleanlyWithAnIntactDatabase) {
    EXPECT_EQ(result->status, 0) << result->err;
    EXPECT_EQ(integrity(db), "ok");
    // SQLite sorts by byte value, so capitals come before small letters: "T_Zone" before
    // "enum_M_Art", and "enum_M_HALIGNMENT" before "enum_columns".
    EXPECT_EQ(query(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
              (std::vector<std::string>{"T_Parzelle", "T_Parzelle_Form", "T_Strasse",
                                        "T_Strasse_Achse", "T_Zone", "T_Zone_Flaeche", "enum_M_Art",
                                        "enum_M_HALIGNMENT", "enum_columns"}));
}

TEST_F(SampleConversion, ColumnsFollowTheAttributeTypes) {
    // A coordinate takes a column per axis: Lage has _re and _ho, Hoehe also _z. Form is a single
    // INTEGER, the gid of its rows in T_Parzelle_Form.
    EXPECT_EQ(columns("T_Parzelle"),
              (std::vector<std::string>{
                  "id|INTEGER", "Nummer|TEXT", "Form|INTEGER", "Farbe|INTEGER", "Datum|DATE",
                  "Lage_re|DOUBLE", "Lage_ho|DOUBLE", "Hoehe_re|DOUBLE", "Hoehe_ho|DOUBLE",
                  "Hoehe_z|DOUBLE", "Klasse|DOUBLE", "Winkel|DOUBLE", "Ausr|SMALLINT"}));
    EXPECT_EQ(columns("T_Zone"),
              (std::vector<std::string>{"id|INTEGER", "Flaeche_re|DOUBLE", "Flaeche_ho|DOUBLE",
                                        "Strasse|INTEGER"}));
    EXPECT_EQ(
        columns("T_Strasse_Achse"),
        (std::vector<std::string>{"gid|INTEGER", "eseq|INTEGER", "etype|INTEGER", "seq|INTEGER",
                                  "x0|DOUBLE", "y0|DOUBLE", "x1|DOUBLE", "y1|DOUBLE"}));
}

TEST_F(SampleConversion, ObjectsBecomeRowsWithTheirValues) {
    // Object ids count from 0, geometry ids from 1, so the first row has id 0 and Form 1. Values
    // absent from the second parcel are NULL, not zero or empty.
    EXPECT_EQ(
        query(db, "SELECT * FROM T_Parzelle ORDER BY id"),
        (std::vector<std::string>{"0|1 a|1|1|2000-12-31|600000.5|200000.5|1.0|2.0|3.0|5.0|100.0|0",
                                  "1|2|2|2|NULL|NULL|NULL|NULL|NULL|NULL|9.0|0.0|1"}));
    // The rows above are compared as text, which does not show how a value is stored. typeof does:
    // Farbe is an integer, Klasse a real, and Datum is text although declared DATE.
    EXPECT_EQ(queryOne(db,
                       "SELECT typeof(Farbe) || typeof(Klasse) || typeof(Datum) FROM "
                       "T_Parzelle WHERE id = 0"),
              "integerrealtext");
}

TEST_F(SampleConversion, AForwardReferenceGetsTheNumberItsObjectReceivesLater) {
    // The last column is the reference: 0 is the id of Nebenstrasse in the next check. The
    // protocol test shows table Zone coming before Strasse, so the number is needed before the
    // road is read.
    EXPECT_EQ(query(db, "SELECT * FROM T_Zone"), std::vector<std::string>{"0|5.0|5.0|0"});
    EXPECT_EQ(query(db, "SELECT id, Name, Achse, Breite FROM T_Strasse ORDER BY Achse"),
              (std::vector<std::string>{"1|Hauptstrasse|1|7.5", "0|Nebenstrasse|2|NULL"}));
}

// Expected rows hold gid, eseq, etype and seq, then the start and end points. In the first line of
// T_Parzelle_Form, segment 1 starts at 1.0|0.0, where segment 0 ends; the second line has eseq 2
// and its seq starts again at 0.
TEST_F(SampleConversion, LinesBecomeSegmentRows) {
    // The arc point is dropped: the arc becomes the segment between its neighbours. The
    // second road has no line, so its geometry id has no rows.
    EXPECT_EQ(query(db, "SELECT * FROM T_Strasse_Achse"),
              std::vector<std::string>{"1|1|2|0|600000.0|200000.0|600002.0|200000.0"});
    // Both boundary lines of parcel 200 are elements of its one geometry.
    EXPECT_EQ(query(db, "SELECT * FROM T_Parzelle_Form ORDER BY gid, eseq, seq"),
              (std::vector<std::string>{"1|1|2|0|0.0|0.0|1.0|0.0", "1|1|2|1|1.0|0.0|1.0|1.0",
                                        "1|2|2|0|5.0|5.0|6.0|6.0"}));
    // One line of three segments: eseq stays 1 while seq runs from 0 to 2.
    EXPECT_EQ(query(db, "SELECT gid, eseq, seq FROM T_Zone_Flaeche ORDER BY seq"),
              (std::vector<std::string>{"1|1|0", "1|1|1", "1|1|2"}));
}

TEST_F(SampleConversion, KeysAreCreatedAfterTheRows) {
    auto strasse = indexes("T_Strasse");
    // ASSERT, not EXPECT, because the lines below index into the list and must not run on a
    // shorter one.
    ASSERT_EQ(strasse.size(), 2u);
    // The search text covers the end of the index name, the unique flag 1 and the column, which
    // leaves the beginning of the name open.
    EXPECT_TRUE(strasse[0].find("idx0|1|id") != std::string::npos) << strasse[0];
    EXPECT_TRUE(strasse[1].find("idx1|1|Name") != std::string::npos) << strasse[1];
    auto geometry = indexes("T_Parzelle_Form");
    ASSERT_EQ(geometry.size(), 1u);
    EXPECT_TRUE(geometry[0].find("gid_pk|1|") != std::string::npos) << geometry[0];
    EXPECT_EQ(indexes("T_Zone").size(), 1u);
}

TEST_F(SampleConversion, TheProtocolTellsTopicsTablesAndTheEnd) {
    auto lines = protocolLines(dir->file("sample.log"));
    // Guards lines[1] and the range from begin() + 2, which would be invalid on a shorter
    // protocol.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Interlis-Transferdatei <" + itf + ">");
    std::vector<std::string> rest(lines.begin() + 2, lines.end());
    // The whole list is compared, so order counts: Zone_Flaeche is reported before Zone, but
    // Parzelle_Form after Parzelle.
    EXPECT_EQ(rest, (std::vector<std::string>{"Thema T...", "Tabelle Zone_Flaeche...",
                                              "Tabelle Zone...", "Tabelle Strasse...",
                                              "Tabelle Parzelle...", "Tabelle Parzelle_Form...",
                                              "...INTERLIS Transfer beendet"}));
}
