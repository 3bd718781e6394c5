// Single-object failures, model finding, names and other points of a conversion, each a small
// transfer file run through the real program. A failure of one object is reported with its TID
// (or its line) and never stops the conversion.
#include <algorithm>

#include "Conversion.h"

namespace {
const char* const kHeader = "SCNT\nTest\n////\nMTID M\nMODL M\nTOPI T\n";
// Closes one topic, so a body has to end with its last table closed and its last topic still open.
const char* const kFooter = "ETOP\nEMOD\nENDE\n";

// What one run left behind. `db` is only a path into the folder given to `convert`, so that folder
// has to outlive the queries on it.
struct Outcome {
    RunResult run;
    std::vector<std::string> protocol;
    std::string db;
};

// Runs kolvari on `body` between the sample's header and footer, with the sample model beside.
Outcome convert(TempDir& dir, const std::string& body, std::vector<std::string> args = {},
                const std::string& header = kHeader) {
    // A model the test has put into the folder beforehand is kept.
    if (!std::ifstream(dir.file("M.ili")).good())
        dir.write("M.ili", readFile(dataFile("e2e/M.ili")));
    // The results take their names from this file: t.itf gives t.sqlite and t.log in the same
    // folder, because no target is passed.
    std::string itf = dir.write("t.itf", header + body + kFooter);
    // The options of the caller end up between `--yes` and the path, for example `--yes
    // --on-wrong-line=skip .../t.itf`.
    args.insert(args.begin(), "--yes");
    args.push_back(itf);
    Outcome o{kolvari(args), {}, dir.file("t.sqlite")};
    // Read only after the run, which is what writes the log.
    o.protocol = protocolLines(dir.file("t.log"));
    return o;
}

// Compares whole lines, not parts of them. The protocol is in code page 1252, so an expected
// umlaut is a single byte such as \xF6.
bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// One object with a coordinate and an undefined last value, after an empty line table. It converts
// without a counted error into one row of T_Zone, so a test using it can expect status 0.
const std::string kZone = "TABL Zone_Flaeche\nETAB\nTABL Zone\nOBJE 20 5.0 5.0 @\nETAB\n";
}  // namespace

// The geometry numbers show how far a failing object got. An object without TID takes none, so the
// polyline of the next object is 1 (`1:3.0`). An object whose point line fails has already used 1,
// so the next polyline is 2 (`2:3.0`).
TEST(SingleObjectFailures, AreReportedAndTheConversionGoesOn) {
    struct Case {
        const char* name;
        std::string body;
        // Empty where no particular protocol line is expected; the status, the closing line and
        // the query still have to match.
        std::string message;
        // Has to yield a single value. Joining with || gives NULL as soon as one part is NULL,
        // hence the ifnull around the missing height. count(Datum) skips NULL where count(*) does
        // not, so 30 February gives `1,0`: the row is there, its date is empty.
        const char* check;
        // For the repeated TID this is `0,0`: both rows get the same id, so no unique key can be
        // made over them.
        const char* expected;
    } cases[] = {
        {"undefined TID of a main-table object: its line is named, its polyline skipped",
         "TABL Strasse\nOBJE @ Eins 1\nSTPT 1 1\nLIPT 2 2\nELIN\nOBJE 101 Zwei 2\nSTPT 3 3\nLIPT "
         "4 4\nELIN\nETAB\n",
         "Objekt in Zeile 8: Wert 1 ist NULL",
         "SELECT (SELECT group_concat(Name) FROM T_Strasse) || ';' || (SELECT group_concat(gid "
         "|| ':' || x0) FROM T_Strasse_Achse)",
         "Zwei;1:3.0"},
        {"undefined reference of a surface boundary: its lines are skipped",
         "TABL Parzelle\nOBJE 200 a 1 @ 1 1 1 1 1 1 1 0\nETAB\nTABL Parzelle_Form\nOBJE 300 "
         "@\nSTPT 0 0\nLIPT 1 1\nELIN\nOBJE 301 200\nSTPT 5 5\nLIPT 6 6\nELIN\nETAB\n",
         "Objekt <300> Wert 2 ist NULL", "SELECT group_concat(x0) FROM T_Parzelle_Form", "5.0"},
        {"a surface boundary of an unknown object",
         "TABL Parzelle\nOBJE 200 a 1 @ 1 1 1 1 1 1 1 0\nETAB\nTABL Parzelle_Form\nOBJE 300 "
         "999\nSTPT 0 0\nLIPT 1 1\nELIN\nETAB\n",
         "Objekt <300> kein Eintrag mit dieser TID '999'", "SELECT count(*) FROM T_Parzelle_Form",
         "0"},
        {"an undefined coordinate on a point line",
         "TABL Strasse\nOBJE 100 Eins 1\nSTPT 1 @\nLIPT 2 2\nELIN\nOBJE 101 Zwei 2\nSTPT 3 "
         "3\nLIPT 4 4\nELIN\nETAB\n",
         "Objekt <100> Wert 2 ist NULL",
         "SELECT group_concat(gid || ':' || x0) FROM T_Strasse_Achse", "2:3.0"},
        {"a date that is no date leaves its cell empty",
         "TABL Parzelle\nOBJE 200 a 1 20010230 1 1 1 1 1 1 1 0\nETAB\n", "",
         "SELECT count(*) || ',' || count(Datum) FROM T_Parzelle", "1,0"},
        {"a 3D coordinate without height", "TABL Parzelle\nOBJE 200 a 1 @ 1 1 1 2 @ 1 1 0\nETAB\n",
         "Objekt <200> Attribut <Hoehe> Ostwert ist nicht NULL, H\xF6henwert ist NULL",
         "SELECT Hoehe_re || ',' || Hoehe_ho || ',' || ifnull(Hoehe_z, 'NULL') || ',' || Klasse "
         "FROM T_Parzelle",
         "1.0,2.0,NULL,1.0"},
        {"two objects with one TID: both rows stay, the key is refused",
         "TABL Strasse\nOBJE 100 Eins 1\nELIN\nOBJE 100 Zwei 2\nELIN\nETAB\n", "",
         "SELECT group_concat(id) FROM T_Strasse", "0,0"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        Outcome o = convert(dir, c.body);
        // Status 1 stands for a run that reached its end with counted errors; a run that breaks
        // off ends with 2.
        EXPECT_EQ(o.run.status, 1) << c.name << "\n" << o.run.err;
        if (!c.message.empty()) {
            EXPECT_TRUE(has(o.protocol, c.message)) << c.name;
        }
        // The closing line has to be the last one, which shows that the run went on past the
        // failing object.
        EXPECT_EQ(o.protocol.back(), "...INTERLIS Transfer beendet") << c.name;
        EXPECT_EQ(queryOne(o.db, c.check), c.expected) << c.name;
        EXPECT_EQ(integrity(o.db), "ok") << c.name;
    }
}

// The TIDs differ and only the name `Eins` repeats, so it is the index over Name that is refused,
// not the key over the ids.
TEST(SingleObjectFailures, ARefusedKeyNamesTableAndColumns) {
    TempDir dir;
    Outcome o = convert(dir, "TABL Strasse\nOBJE 100 Eins 1\nELIN\nOBJE 101 Eins 2\nELIN\nETAB\n");
    auto line = std::find_if(o.protocol.begin(), o.protocol.end(), [](const std::string& l) {
        // Only the start is compared; the reason after the colon is left open.
        return l.rfind("Tabelle <T_Strasse> Index (Name): ", 0) == 0;
    });
    EXPECT_NE(line, o.protocol.end());
}

TEST(Geometry, IdsStayUniqueWhenATableBlockComesAgain) {
    TempDir dir;
    // The first topic is closed and opened again within the body; the footer closes the second
    // one.
    std::string body =
        "TABL Strasse\nOBJE 100 Eins 1\nSTPT 1 1\nLIPT 2 2\nELIN\nETAB\nETOP\n"
        "TOPI T\nTABL Strasse\nOBJE 101 Zwei 2\nSTPT 3 3\nLIPT 4 4\nELIN\nETAB\n";
    Outcome o = convert(dir, body);
    EXPECT_EQ(o.run.status, 0) << o.run.err;
    // Achse holds the gid of the polyline in T_Strasse_Achse. If the second block started again at
    // 1, both streets would point to the same geometry, so the two queries have to agree.
    EXPECT_EQ(queryOne(o.db, "SELECT group_concat(Achse) FROM T_Strasse"), "1,2");
    EXPECT_EQ(queryOne(o.db, "SELECT group_concat(gid) FROM T_Strasse_Achse"), "1,2");

    // Boundaries of one surface in two blocks of its line table: the second block's lines are
    // further elements of the same geometry, and the geometry key is made.
    TempDir again;
    // The block of T_Strasse in between makes the run leave the line table and come back to it,
    // with another polyline numbered meanwhile.
    o = convert(again,
                "TABL Parzelle\nOBJE 200 a 1 @ 1 1 1 1 1 1 1 0\nETAB\nTABL Parzelle_Form\nOBJE "
                "300 200\nSTPT 0 0\nLIPT 1 1\nELIN\nETAB\nTABL Strasse\nOBJE 100 Eins 1\nSTPT 1 "
                "1\nLIPT 2 2\nELIN\nETAB\nTABL Parzelle_Form\nOBJE 301 200\nSTPT 5 5\nLIPT 6 "
                "6\nELIN\nETAB\n");
    EXPECT_EQ(o.run.status, 0) << o.run.err;
    // Both lines belong to object 200 and share gid 1, while eseq goes on from 1 to 2. Starting
    // again at 1 would give two rows `1:1`. The inner query sorts the rows before they are joined.
    EXPECT_EQ(queryOne(o.db,
                       "SELECT group_concat(gid || ':' || eseq || ':' || x0) FROM "
                       "(SELECT * FROM T_Parzelle_Form ORDER BY gid, eseq)"),
              "1:1:0.0,1:2:5.0");
    EXPECT_EQ(queryOne(o.db,
                       "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                       "tbl_name = 'T_Parzelle_Form'"),
              "1");
}

// The copy of the model the transfer file carries is gone after the run, whether the model
// could be read or not.
TEST(ModelFinding, TheEmbeddedModelIsReadFromATemporaryFileThatIsRemoved) {
    const std::string model = readFile(dataFile("e2e/M.ili"));
    // The broken model is the first half of the real one followed by a stray brace, so reading it
    // fails after the temporary copy was needed.
    const struct {
        const char* name;
        std::string model;
        int status;
    } cases[] = {
        {"a model that reads", model, 0},
        {"a broken model", model.substr(0, model.size() / 2) + "\n}\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `tmp` serves only as TMPDIR and starts empty, so whatever is found in it afterwards was
        // left by the run.
        TempDir dir, tmp;
        // MOTR takes the place of MTID: the model text follows it up to the next `////`. No M.ili
        // is written to the folder, so the embedded text is the only model there.
        std::string header = "SCNT\nTest\n////\nMOTR\n" + c.model + "////\nMODL M\nTOPI T\n";
        std::string itf = dir.write("t.itf", header + kZone + kFooter);
        RunResult r = runProgram(KOLVARI_PROGRAM, {"--yes", itf}, "", {"TMPDIR=" + tmp.path()});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_EQ(queryOne(dir.file("t.sqlite"), "SELECT count(*) FROM T_Zone"), "1");
        }
        // `-A` lists hidden files too, so empty output means an empty folder.
        auto left = runProgram("/bin/sh", {"-c", "ls -A " + tmp.path()});
        EXPECT_EQ(left.out, "");
    }
}

// INTERLIS1 matches no model file in these cases, which leaves the MODL name M to find m.ILI or
// models/M.ili. The name `../M` ends the run although M.ili lies in the folder and would fit the
// MODL name.
TEST(ModelFinding, SearchOrderAndRefusedNames) {
    struct Case {
        const char* name;
        const char* mtid;
        const char* modelFile;  // where the model lies, relative to the transfer folder
        std::vector<std::string> extra;
        int status;
        // A `%` stands for the transfer folder, whose path is known only at run time; an empty
        // text means no message is checked.
        const char* message;
    } cases[] = {
        {"the name as given", "M", "M", {}, 0, ""},
        {"the name plus .ili", "M", "M.ili", {}, 0, ""},
        {"the MODL name, another case", "INTERLIS1", "m.ILI", {}, 0, ""},
        {"a model folder", "INTERLIS1", "models/M.ili", {"--modeldir", "models"}, 0, ""},
        {"nothing found",
         "INTERLIS1",
         "elsewhere/M.ili",
         {},
         2,
         "Kann INTERLIS-Datenmodell Datei <%/INTERLIS1> nicht zum lesen \xF6"
         "ffnen"},
        {"a name that leaves the folder", "../M", "M.ili", {}, 2, "Modellname <../M>"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::string target = dir.file(c.modelFile);
        // Creates the folder of the model, such as models or elsewhere. For a file directly in the
        // transfer folder, `-p` accepts that the folder exists.
        runProgram("/bin/mkdir", {"-p", target.substr(0, target.rfind('/'))});
        dir.write(c.modelFile, readFile(dataFile("e2e/M.ili")));
        std::vector<std::string> args = c.extra;
        // The placeholder becomes the full path, so the result does not depend on the working
        // directory of the program.
        for (auto& a : args)
            if (a == "models") a = dir.file("models");
        std::string header = std::string("SCNT\nTest\n////\nMTID ") + c.mtid + "\nMODL M\nTOPI T\n";
        std::string itf = dir.write("t.itf", header + kZone + kFooter);
        args.insert(args.begin(), "--yes");
        args.push_back(itf);
        RunResult r = kolvari(args);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        std::string message = c.message;
        if (auto p = message.find('%'); p != std::string::npos) message.replace(p, 1, dir.path());
        if (!message.empty()) {
            // Searched as one text, since the expected message may be only part of a line.
            std::string protocol = readFile(dir.file("t.log"));
            EXPECT_NE(protocol.find(message), std::string::npos) << c.name << "\n" << protocol;
        }
    }
}

TEST(WrongLines, SkippedLinesAreReportedAndTheReadGoesOn) {
    TempDir dir;
    Outcome o = convert(dir, "TABL Strasse\nOBJX 1 2\nOBJE 100 Eins 1\nELIN\nETAB\n",
                        {"--on-wrong-line=skip"});
    EXPECT_EQ(o.run.status, 1) << o.run.err;
    EXPECT_TRUE(
        has(o.protocol, "Zeile 8: Kennung OBJE, PERI oder ETAB erwartet. Zeile ignoriert."));
    EXPECT_EQ(queryOne(o.db, "SELECT count(*) FROM T_Strasse"), "1");
}

// Same kind of wrong line, but without the option that decides what to do. The object comes first
// here, so that a row exists when the run breaks off.
TEST(WrongLines, WithoutAnyoneToAskTheFirstOneEndsTheRun) {
    TempDir dir;
    Outcome o = convert(dir, "TABL Strasse\nOBJE 100 Eins 1\nELIN\nOBJX 1 2\nETAB\n");
    EXPECT_EQ(o.run.status, 2) << o.run.err;
    // The failure itself is the last line: there is no closing line and no note that the line was
    // ignored.
    EXPECT_EQ(o.protocol.back(), "Zeile 10: Kennung OBJE, PERI oder ETAB erwartet.");
    // Rows written before the failure stay.
    EXPECT_EQ(queryOne(o.db, "SELECT count(*) FROM T_Strasse"), "1");
    EXPECT_EQ(integrity(o.db), "ok");
}

// Names longer than the tables allow are shortened, and a name taken already (the engines do
// not tell case apart) is numbered; each change is reported with both names.
TEST(Names, LongNamesAreShortenedAndTakenNamesNumbered) {
    // With 33, 30 and 28 characters, the topic, table and attribute names are all above the limits
    // checked below (18, 23 and 20).
    const std::string topic = "Gebaeudeadressen_und_Lokalisation";
    const std::string table = "Lokalisationsnamenbeschreibung";
    const std::string attribute = "Strassenachsengeometrie_lang";
    TempDir dir;
    dir.write("N.ili", "TRANSFER N;\nMODEL N\n  TOPIC " + topic + " =\n    TABLE " + table +
                           " =\n      Name: TEXT*10;\n      " + attribute +
                           ": POLYLINE WITH (STRAIGHTS) VERTEX COORD2 0 0 1000 1000;\n"
                           "    NO IDENT\n    END " +
                           table +
                           ";\n    TABLE Punkt =\n      Name: TEXT*10;\n    NO IDENT\n"
                           "    END Punkt;\n    TABLE PUNKT =\n      Name: TEXT*10;\n"
                           "    NO IDENT\n    END PUNKT;\n  END " +
                           topic +
                           ".\nEND N.\n\nFORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED = "
                           "DEFAULT, CONTINUE = DEFAULT;\nTID = ANY;\nEND.\n");
    // The values differ per table, b for Punkt and c for PUNKT, so the rows can be told apart
    // after the renaming.
    const std::string itf = dir.write(
        "n.itf", "SCNT\nTest\n////\nMTID N\nMODL N\nTOPI " + topic + "\nTABL " + table +
                     "\nOBJE 1 a\nSTPT 1 1\nLIPT 2 2\nELIN\nETAB\nTABL Punkt\nOBJE 2 b\nETAB\n"
                     "TABL PUNKT\nOBJE 3 c\nETAB\nETOP\nEMOD\nENDE\n");
    RunResult r = kolvari({"--yes", itf});
    EXPECT_EQ(r.status, 1) << r.err;  // the changes are counted in the protocol

    // The new name of each change, from its protocol line.
    const std::vector<std::string> protocol = protocolLines(dir.file("n.log"));
    // Returns what stands between the last `<` and the closing `>` of the first matching line. For
    // `zu <abc>` the size is 8 and `open` is 3, so 8 - 3 - 2 = 3 characters are taken from
    // position 4: `abc`.
    auto changedTo = [&](const std::string& start) {
        for (const std::string& line : protocol) {
            if (line.rfind(start, 0) != 0) continue;
            const size_t open = line.rfind('<');
            return line.substr(open + 1, line.size() - open - 2);
        }
        // A fatal assertion needs a function returning void, so the failure is only recorded and
        // an empty name returned.
        ADD_FAILURE() << "no line starting with " << start;
        return std::string();
    };
    // Comes first because the protocol names the tables with the shortened topic, which the search
    // for the numbered name needs.
    const std::string t = changedTo("Thema <" + topic + ">: Name gek\xFCrzt zu <");
    const std::string n = changedTo("Tabelle <" + table + ">: Name gek\xFCrzt zu <");
    const std::string g =
        changedTo("Attribut <" + attribute + ">: Geometrie-Tabellenname gek\xFCrzt zu <");
    // The tables go in the order of their names: PUNKT comes first and keeps its name.
    const std::string numbered =
        changedTo("Tabelle <" + t + "_Punkt> (Thema <" + topic +
                  ">, Tabelle <Punkt>): Name bereits vergeben, umbenannt zu <");
    // Topic, table and attribute are joined by underscores, so a geometry table name has at most
    // 18 + 1 + 23 + 1 + 20 = 63 characters.
    EXPECT_LE(t.size(), 18u);
    EXPECT_LE(n.size(), 23u);
    EXPECT_LE(g.size(), 20u);
    EXPECT_EQ(numbered, t + "_Punkt_2");

    const std::string db = dir.file("n.sqlite");
    // The list is complete, so an extra table fails the test too. SQLite sorts by bytes here,
    // which puts `_PUNKT` before `_Punkt_2`.
    EXPECT_EQ(query(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              (std::vector<std::string>{t + "_" + n, t + "_" + n + "_" + g, t + "_PUNKT",
                                        t + "_Punkt_2"}));
    EXPECT_EQ(queryOne(db, "SELECT count(*) FROM \"" + t + "_" + n + "_" + g + "\""), "1");
    // Checks that the rows followed the renaming: c came from the block PUNKT, b from the block
    // Punkt.
    EXPECT_EQ(queryOne(db, "SELECT \"Name\" FROM \"" + t + "_PUNKT\""), "c");
    EXPECT_EQ(queryOne(db, "SELECT \"Name\" FROM \"" + t + "_Punkt_2\""), "b");
}
