// How values reach the database as the file means them: the model's marks for blanks, undefined
// values and continued lines. Each case is a small model and transfer file run through the real
// program, with the rows it stores and the protocol's problem lines.
#include <algorithm>

#include "Conversion.h"

namespace {

using Lines = std::vector<std::string>;

// Holds what one run leaves behind: exit status and terminal text, the protocol lines that matter,
// and the path of the database. The path is put together whether or not the run wrote the file,
// and it is good only while the TempDir of the case lives.
struct Outcome {
    RunResult run;
    Lines problems;  // the protocol without its time stamp and progress notes
    std::string db;
};

// Recognises a note by one of two fixed beginnings or by three dots at the end. The size test has
// to come before the compare, because size() - 3 would wrap around on a shorter line. A problem
// text ending in three dots would be filtered out as well, so expected problems must not end that
// way.
bool isProgressNote(const std::string& line) {
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    return line.rfind("Interlis-Transferdatei <", 0) == 0 ||
           line.rfind("...INTERLIS Transfer beendet", 0) == 0 ||
           (line.size() >= 3 && line.compare(line.size() - 3, 3, "...") == 0);
}

// Runs kolvari on `itf` with `model` beside it as M.ili (found from "MTID M").
Outcome convert(TempDir& dir, const std::string& model, const std::string& itf,
                std::vector<std::string> args = {}) {
    // The file name follows MTID, not the name of the model inside. A transfer may therefore say
    // "MTID M" and "MODL model", as the first ScaledNumbers test does, but MTID has to stay M for
    // the model to be found.
    dir.write("M.ili", model);
    std::string file = dir.write("t.itf", itf);
    // The options of the case end up between --yes and the file name, which goes last. args is a
    // copy, so the list held by the case stays as it was.
    args.insert(args.begin(), "--yes");
    args.push_back(file);
    // The program runs here, while the braces are evaluated, so the log is there to be read on the
    // next line. Database and log take the name of the transfer file: t.itf gives t.sqlite and
    // t.log.
    Outcome o{kolvari(args), {}, dir.file("t.sqlite")};
    Lines all = protocolLines(dir.file("t.log"));
    // Entry 0 is the time stamp, which differs from run to run. With an empty log the loop does
    // not run and problems stays empty.
    for (size_t i = 1; i < all.size(); ++i)
        if (!all[i].empty() && !isProgressNote(all[i])) o.problems.push_back(all[i]);
    return o;
}

// Replaces each occurrence and goes on searching behind the text just put in. A replacement may
// therefore contain the text searched for, as when a line is replaced by itself plus another one;
// searching from the same place again would never end. `from` must not be empty, since an empty
// text is found at every position.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// $B, $U and $C are places for the three codes, filled in by codesModel. Table A has three
// attributes, so a full object line carries its TID and three values, for example "OBJE 1 a @ 3".
// Name and Zahl are mandatory, Rest may be undefined.
const char* const kCodesModel =
    "TRANSFER Codes;\n"
    "MODEL M\n"
    "  TOPIC T =\n"
    "    TABLE A =\n"
    "      Name: TEXT*10;\n"
    "      Rest: OPTIONAL TEXT*10;\n"
    "      Zahl: [0 .. 99];\n"
    "    NO IDENT\n"
    "    END A;\n"
    "  END T.\n"
    "END M.\n"
    "FORMAT FREE;\n"
    "CODE BLANK = $B, UNDEFINED = $U,\n"
    "     CONTINUE = $C;\n"
    "TID = ANY;\n"
    "END.\n";

// The codes come in as text because their spelling is part of what is tested: DEFAULT, a decimal
// number or a hex number. $B is filled first and $C last, so a code must not itself contain a mark
// that is filled after it.
std::string codesModel(const std::string& blank, const std::string& undefined,
                       const std::string& continuation) {
    return replaced(replaced(replaced(kCodesModel, "$B", blank), "$U", undefined), "$C",
                    continuation);
}

// `objects` goes in unchanged between TABL and ETAB, so it must consist of whole lines and end
// with a line break; otherwise ETAB would become part of the last object.
std::string transferOf(const std::string& objects) {
    return "SCNT\nTest\n////\nMTID M\nMODL M\nTOPI T\nTABL A\n" + objects +
           "ETAB\nETOP\nEMOD\nENDE\n";
}

// In SQL a NULL makes the whole || chain NULL, hence the ifnull around the texts. Zahl has none,
// so this query suits only objects whose Zahl has a value. Sorting by id puts the rows in the
// order of the TIDs.
const char* const kRowsOfA =
    "SELECT ifnull(Name, 'NULL') || '|' || ifnull(Rest, 'NULL') || '|' || Zahl FROM T_A ORDER BY "
    "id";

}  // namespace

// In decimal, 94 is "^", 34 is the double quote and 96 is the backquote; 0x5E, 0x22 and 0x60 are
// the same three. A continuation mark at the end of a token joins it to the first token after
// CONT: "a\" and "_b" give "a_b", stored as "a b". A mark standing alone only carries the line on,
// so in "x `" followed by "CONT 2" the 2 is a value of its own.
TEST(ModelCodes, MarkBlanksUndefinedValuesAndContinuedLines) {
    struct Case {
        const char* what;
        const char* blank;
        const char* undefined;
        const char* continuation;
        const char* objects;
        Lines rows;
        // A code refused for its value does not stop the run. With BLANK = 7 and CONTINUE = 256
        // the default marks hold, the row is stored as usual, and each refused code gives one
        // protocol line.
        Lines problems;
    } cases[] = {
        {"default marks: each blank mark of a text is a blank",
         "DEFAULT",
         "DEFAULT",
         "DEFAULT",
         "OBJE 1 a_b__c @ 1\nOBJE 2 _x a\\\nCONT _b 2\n",
         {"a b  c|NULL|1.0", " x|a b|2.0"},
         {}},
        {"decimal codes",
         "94",
         "34",
         "96",
         "OBJE 1 a_b^c \" 1\nOBJE 2 \" x `\nCONT 2\n",
         {"a_b c|NULL|1.0", "NULL|x|2.0"},
         {}},
        {"hex codes; the mark continues the token it ends",
         "0x5E",
         "0x22",
         "0x60",
         "OBJE 1 x`\nCONT ^y \" 2\n",
         {"x y|NULL|2.0"},
         {}},
        {"under other codes the default marks are plain characters",
         "94",
         "34",
         "96",
         "OBJE 1 @x_ \\ 4\n",
         {"@x_|\\|4.0"},
         {}},
        {"BLANK = 0x20: texts hold no blank mark",
         "0x20",
         "DEFAULT",
         "DEFAULT",
         "OBJE 1 a_b @ 3\n",
         {"a_b|NULL|3.0"},
         {}},
        {"a code that is no character of a line keeps its default",
         "7",
         "DEFAULT",
         "256",
         "OBJE 1 a_b @ \\\nCONT 5\n",
         {"a b|NULL|5.0"},
         {"Modell <M>: Code BLANK = 7 ist kein Zeichen einer Transferdatei; es gilt <_>",
          "Modell <M>: Code CONTINUE = 256 ist kein Zeichen einer Transferdatei; es gilt <\\>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps the model, database and log of one case away from the
        // next.
        TempDir dir;
        Outcome o =
            convert(dir, codesModel(c.blank, c.undefined, c.continuation), transferOf(c.objects));
        // The exit status follows from the protocol: 0 when there is nothing to report, 1 when the
        // run finished but reported problems. Faults that end the run give 2, as the
        // GermanMessages cases show.
        EXPECT_EQ(o.run.status, c.problems.empty() ? 0 : 1) << o.run.err;
        EXPECT_EQ(query(o.db, kRowsOfA), c.rows);
        EXPECT_EQ(o.problems, c.problems);
    }
}

TEST(ModelCodes, AnEmbeddedModelsMarksHoldFromTheLineAfterItsText) {
    // The header up to the model text is read with the default marks; a "\" there is text.
    TempDir dir;
    std::string model = codesModel("94", "34", "96");
    // The model text stands between MOTR and the line of slashes. Header text "Weg\" comes before
    // it and the object after it, so one file shows both sets of marks. If the backslash continued
    // its line, the slashes that close the header would be drawn into the text.
    std::string itf = "SCNT\nWeg\\\n////\nMOTR\n" + model +
                      "////\nMODL M\nTOPI T\nTABL A\nOBJE 1 a^b \" `\nCONT 7\nETAB\nETOP\nEMOD\n"
                      "ENDE\n";
    std::string file = dir.write("t.itf", itf);
    // The program is called directly because convert would put M.ili into the folder. With just
    // t.itf there, the model has to come from the transfer file.
    RunResult r = kolvari({"--yes", file});
    EXPECT_EQ(r.status, 0) << r.err;
    // After the model text "^" is the blank, the double quote leaves Rest undefined, and the lone
    // backquote carries on to CONT, where 7 becomes Zahl.
    EXPECT_EQ(query(dir.file("t.sqlite"), kRowsOfA), Lines{"a b|NULL|7.0"});
}

TEST(ModelCodes, CorpusFilesStoreTheirTextsWithBlanks) {
    struct Case {
        const char* itf;
        const char* model;
        // A query that yields a single value, compared as text even when it is a count. In a LIKE
        // pattern a bare underscore matches any character, so it is escaped; without that, every
        // text of at least one character would be counted.
        const char* check;
        const char* expected;
    } cases[] = {
        {"itf/format-test.itf", "interlis/format-test.ili",
         "SELECT Text1 || '|' || Text2 || '|' || ifnull(Text3, 'NULL') || '|' || Number FROM "
         "FormatTests_FormatTests",
         "aa_bb|cc dd|NULL|1.0"},
        {"itf/av_test.itf", "interlis/DM01AVCH24LV95D.ili",
         "SELECT group_concat(Name) FROM Gemeindegrenzen_Gemeinde", "Rohr (SO),Trimbach"},
        // Texts that still hold an underscore after decoding: none.
        {"itf/254900.itf", "interlis/dm01avso24lv95.ili",
         "SELECT count(*) FROM Gebaeudeadressen_Lokalisationsname WHERE Text LIKE '%\\_%' "
         "ESCAPE '\\'",
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.itf);
        TempDir dir;
        // The corpus files are copied because database and log are written beside the transfer
        // file. The model is passed with --model, since its copy is called m.ili whatever the
        // transfer file asks for.
        std::string itf = dir.write("t.itf", readFile(dataFile(c.itf)));
        std::string model = dir.write("m.ili", readFile(dataFile(c.model)));
        RunResult r = kolvari({"--yes", "--model", model, itf});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(queryOne(dir.file("t.sqlite"), c.check), c.expected);
    }
}

// The TID is not counted: "OBJE 1 a b" has 2 of 3 values, and "OBJE 2" has none but still gives a
// row of NULLs. In "a b 3 4 @" the undefined mark counts too, which makes five; the first three
// are kept by position.
TEST(ObjectLines, TooFewOrTooManyValuesAreReportedAndThoseThereKept) {
    struct Case {
        const char* what;
        const char* objects;
        Lines rows;
        // The protocol is in Latin-1, where \xFC is a u umlaut. The literal is split after it
        // because a hex escape takes in every hex digit that follows, and the "b" and "e" of the
        // word would be read as part of the number.
        Lines problems;
    } cases[] = {
        {"as many as the table has attributes", "OBJE 1 a @ 3\n", {"a|NULL|3.0"}, {}},
        {"too few",
         "OBJE 1 a b\nOBJE 2\n",
         {"a|b|NULL", "NULL|NULL|NULL"},
         {"Tabelle <A>, Objekt <1>: 2 statt 3 Werte, die fehlenden bleiben leer",
          "Tabelle <A>, Objekt <2>: 0 statt 3 Werte, die fehlenden bleiben leer"}},
        {"too many",
         "OBJE 1 a b 3 4 @\n",
         {"a|b|3.0"},
         {"Tabelle <A>, Objekt <1>: 5 statt 3 Werte, die \xFC"
          "berz\xE4hligen werden ignoriert"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Outcome o =
            convert(dir, codesModel("DEFAULT", "DEFAULT", "DEFAULT"), transferOf(c.objects));
        EXPECT_EQ(o.run.status, c.problems.empty() ? 0 : 1) << o.run.err;
        // This query is written out instead of using kRowsOfA because Zahl can be missing here,
        // and without ifnull the whole row would come back as NULL.
        EXPECT_EQ(query(o.db,
                        "SELECT ifnull(Name, 'NULL') || '|' || ifnull(Rest, 'NULL') || '|' "
                        "|| ifnull(Zahl, 'NULL') FROM T_A ORDER BY id"),
                  c.rows);
        EXPECT_EQ(o.problems, c.problems);
    }
}

TEST(ObjectLines, TheCorpusFileWithAValueShortIsReported) {
    TempDir dir;
    std::string itf = dir.write("t.itf", readFile(dataFile("itf/format-default.itf")));
    std::string model = dir.write("m.ili", readFile(dataFile("itf/format-default@c5760c7.ili")));
    RunResult r = kolvari({"--yes", "--model", model, itf});
    EXPECT_EQ(r.status, 1) << r.err;
    // Values go to the attributes by position, whatever their type. With one value short, the 1
    // lands in the text attribute Text3 and Number, the last attribute, stays empty.
    EXPECT_EQ(queryOne(dir.file("t.sqlite"),
                       "SELECT Text1 || '|' || Text2 || '|' || ifnull(Text3, 'NULL') || '|' || "
                       "ifnull(Number, 'NULL') FROM FormatTests_FormatTests"),
              "aa bb|cc^dd|1|NULL");
    Lines protocol = protocolLines(dir.file("t.log"));
    // Just this one line is looked for, anywhere in the protocol; what else the corpus file causes
    // is left open.
    EXPECT_NE(std::find(protocol.begin(), protocol.end(),
                        "Tabelle <FormatTests>, Objekt <0>: 3 statt 4 Werte, die fehlenden bleiben "
                        "leer"),
              protocol.end());
}

TEST(UnknownBlocks, ATopicOrTableTheModelLacksIsSkippedAndTheRunGoesOn) {
    TempDir dir;
    // Topic X has a table named like the known table A, so its object 1 would show up in T_A if
    // the topic were not skipped as a whole. Table B holds an object with line points, which must
    // be passed over up to its ETAB. Table A after it must be read again.
    std::string itf =
        "SCNT\nTest\n////\nMTID M\nMODL M\nTOPI X\nTABL A\nOBJE 1 a @ 1\nETAB\nETOP\nTOPI "
        "T\nTABL B\nOBJE 2 b @ 2\nSTPT 1 1\nELIN\nETAB\nTABL A\nOBJE 3 c @ 3\nETAB\nETOP\nEMOD\n"
        "ENDE\n";
    Outcome o = convert(dir, codesModel("DEFAULT", "DEFAULT", "DEFAULT"), itf);
    EXPECT_EQ(o.run.status, 1) << o.run.err;
    EXPECT_EQ(query(o.db, kRowsOfA), Lines{"c|NULL|3.0"});
    // One line for each skipped block, none for the objects inside it.
    EXPECT_EQ(o.problems,
              (Lines{"Thema <X> ist im Modell <M> nicht definiert, Thema ignoriert",
                     "Tabelle <B> ist im Thema <T> des Modells <M> nicht definiert, Tabelle "
                     "ignoriert"}));
}

namespace {

// S is defined before A because A refers to it, and a relation to a table defined later is
// refused. The codes of Art number the leaves in order: rot 0, hell 1, dunkel 2, blau 3; gruen has
// no code of its own. Zahl allows one decimal because of its bound 9.5, Laenge none.
const char* const kCheckModel =
    "TRANSFER Pruefung;\n"
    "MODEL M\n"
    "  DOMAIN\n"
    "    LKoord = COORD2 0.000 0.000 100.000 100.000;\n"
    "  TOPIC T =\n"
    "    TABLE S =\n"
    "      Name: TEXT*4;\n"
    "      Achse: POLYLINE WITH (STRAIGHTS, ARCS) VERTEX LKoord;\n"
    "    IDENT Name;\n"
    "    END S;\n"
    "    TABLE A =\n"
    "      Name: TEXT*4;\n"
    "      Zahl: OPTIONAL [0 .. 9.5];\n"
    "      Laenge: OPTIONAL DIM1 1 10000;\n"
    "      Art: OPTIONAL (rot, gruen (hell, dunkel), blau);\n"
    "      Lage: OPTIONAL LKoord;\n"
    "      Hoehe: OPTIONAL COORD3 0 0 0 10 10 10;\n"
    "      Strasse: OPTIONAL -> S;\n"
    "      HAli: OPTIONAL HALIGNMENT;\n"
    "    IDENT Name, Art;\n"
    "    END A;\n"
    "  END T.\n"
    "END M.\n"
    "FORMAT FREE;\n"
    "CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\n"
    "TID = ANY;\n"
    "END.\n";

// Eleven values for eight attributes: Name a, Zahl 1.5, Laenge 10, Art 0, then two numbers for
// Lage, three for Hoehe, the TID s1 for Strasse and 0 for HAli. The cases below change single
// places in this line, so a value added or lost would shift those behind it.
const char* const kGoodObject = "OBJE 1 a 1.5 10 0 1 1 1 1 1 s1 0\n";
// Achse takes no place on the object line; its points follow as lines of their own up to ELIN. The
// TID s1 is the one kGoodObject refers to.
const char* const kGoodStreet = "OBJE s1 x\nSTPT 1 1\nARCP 2 2\nLIPT 3 3\nELIN\n";

// Table A comes before S, so each reference in Strasse names an object not read yet. A missing one
// can be told only after S has been read.
std::string checkTransfer(const std::string& a, const std::string& s) {
    return "SCNT\nTest\n////\nMTID M\nMODL M\nTOPI T\nTABL A\n" + a + "ETAB\nTABL S\n" + s +
           "ETAB\nETOP\nEMOD\nENDE\n";
}

// The beginning shared by the check's lines, up to the dot after the topic; a case goes on with
// the table, as in "A>, Objekt <1>". It is a std::string so that + can join literals to it. The
// split after \xFC keeps the following "f" out of the hex escape.
const std::string kCheck =
    "Pr\xFC"
    "fung: Tabelle <T.";

}  // namespace

TEST(ValueCheck, EachViolationIsOneLineAndTheValuesAreStoredAllTheSame) {
    struct Case {
        const char* what;
        std::string a;
        std::string s;
        // Bounds are printed with the decimals of the domain, so 0 .. 9.5 reads "0.0 .. 9.5",
        // while coordinates show three decimals even where the model gives whole numbers. Decimals
        // are counted without trailing zeros: 10.00 fits a domain with none, 10.5 does not.
        Lines problems;
        // Filled only for duplicates, where a unique index cannot be built even without the check.
        // Object 4 repeats the key (a, 0) of the first object; object 3 has (a, 1) and does not
        // clash. The doubled TID spoils the index on id, the doubled keys the other two.
        Lines plainProblems = {};  // the conversion's own, with and without the check
    } cases[] = {
        {"every value fits; a reference to a street that comes later",
         kGoodObject,
         kGoodStreet,
         {}},
        {"a text longer than its TEXT*n",
         "OBJE 1 ab_de 1.5 10 0 1 1 1 1 1 s1 0\n",
         kGoodStreet,
         {kCheck + "A>, Objekt <1>, Attribut <Name>: <ab_de> ist l\xE4nger als 4 Zeichen"}},
        {"numbers outside their range",
         "OBJE 1 a 9.6 0 0 1 1 1 1 1 s1 0\n",
         kGoodStreet,
         {kCheck + "A>, Objekt <1>, Attribut <Zahl>: <9.6> liegt nicht im Bereich 0.0 .. 9.5",
          kCheck + "A>, Objekt <1>, Attribut <Laenge>: <0> liegt nicht im Bereich 1 .. 10000"}},
        {"more decimals than the domain has; trailing zeros do not count",
         "OBJE 1 a 1.25 10.00 0 1 1 1 1 1 s1 0\nOBJE 2 b 1.0 10.5 0 1 1 1 1 1 s1 0\n",
         kGoodStreet,
         {kCheck + "A>, Objekt <1>, Attribut <Zahl>: <1.25> hat mehr Dezimalstellen als 1",
          kCheck + "A>, Objekt <2>, Attribut <Laenge>: <10.5> hat mehr Dezimalstellen als 0"}},
        {"codes that do not exist: the leaves of the enumeration count, and alignments",
         "OBJE 1 a 1.5 10 4 1 1 1 1 1 s1 3\nOBJE 2 b 1.5 10 3 1 1 1 1 1 s1 2\n",
         kGoodStreet,
         {kCheck + "A>, Objekt <1>, Attribut <Art>: <4> ist kein Code der Aufz\xE4hlung (0 .. 3)",
          kCheck + "A>, Objekt <1>, Attribut <HAli>: <3> ist kein Code der Aufz\xE4hlung (0 .. "
                   "2)"}},
        {"an undefined value of a mandatory attribute",
         "OBJE 1 @ @ @ @ @ @ @ @ @ @ @\n",
         kGoodStreet,
         {kCheck + "A>, Objekt <1>, Attribut <Name>: kein Wert, das Attribut ist nicht optional"}},
        {"coordinates outside their domain",
         "OBJE 1 a 1.5 10 0 101 1 1 1 11 s1 0\n",
         kGoodStreet,
         {kCheck + "A>, Objekt <1>, Attribut <Lage>: Koordinate <101 1> liegt nicht im Bereich "
                   "<0.000 0.000> .. <100.000 100.000>",
          kCheck + "A>, Objekt <1>, Attribut <Hoehe>: Koordinate <1 1 11> liegt nicht im Bereich "
                   "<0.000 0.000> .. <10.000 10.000>, H\xF6he 0.000 .. 10.000"}},
        {"line points outside the vertex domain, arc points too",
         kGoodObject,
         "OBJE s1 x\nSTPT 1 1\nARCP -2 2\nLIPT 3 300\nELIN\n",
         {kCheck + "S>, Objekt <s1>, Attribut <Achse>: St\xFCtzpunkt <-2.000 2.000> liegt nicht "
                   "im Bereich <0.000 0.000> .. <100.000 100.000>",
          kCheck + "S>, Objekt <s1>, Attribut <Achse>: St\xFCtzpunkt <3.000 300.000> liegt nicht "
                   "im Bereich <0.000 0.000> .. <100.000 100.000>"}},
        {"a reference to a TID that never appears in the referenced table",
         "OBJE 1 a 1.5 10 0 1 1 1 1 1 s9 0\nOBJE 2 b 1.5 10 0 1 1 1 1 1 s1 0\n",
         kGoodStreet,
         {kCheck + "A>, Objekt <1>, Attribut <Strasse>: Verweis <s9> auf ein Objekt, das in "
                   "Tabelle <T.S> nicht vorkommt"}},
        {"two objects with the same TID, and an IDENT key used twice",
         "OBJE 1 a 1.5 10 0 1 1 1 1 1 s1 0\nOBJE 1 b 1.5 10 0 1 1 1 1 1 s1 0\nOBJE 3 a 1.5 10 1 "
         "1 1 1 1 1 s1 0\nOBJE 4 a 1.5 10 0 1 1 1 1 1 s1 0\n",
         "OBJE s1 x\nSTPT 1 1\nELIN\nOBJE s2 x\nSTPT 1 1\nELIN\n",
         {kCheck + "A>, Objekt <1>: die TID kommt in der Tabelle mehrfach vor",
          kCheck + "A>, Objekt <4>: Schl\xFCssel (Name, Art) <a 0> kommt mehrfach vor",
          kCheck + "S>, Objekt <s2>: Schl\xFCssel (Name) <x> kommt mehrfach vor"},
         {"Tabelle <T_A> Index (id): Index <idx0> nicht erstellt: die Spalten (id) haben doppelte "
          "Werte",
          "Tabelle <T_A> Index (Name, Art): Index <idx1> nicht erstellt: die Spalten (Name, Art) "
          "haben doppelte Werte",
          "Tabelle <T_S> Index (Name): Index <idx1> nicht erstellt: die Spalten (Name) haben "
          "doppelte Werte"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both runs use the same file names and both databases are queried at the end, so each run
        // needs a folder of its own.
        TempDir checked, plain;
        const std::string itf = checkTransfer(c.a, c.s);
        Outcome o = convert(checked, kCheckModel, itf, {"--check"});
        // The lists are compared in order, so the lines of the check have to stand in the protocol
        // before those about the indexes.
        Lines all = c.problems;
        all.insert(all.end(), c.plainProblems.begin(), c.plainProblems.end());
        EXPECT_EQ(o.run.status, all.empty() ? 0 : 1) << o.run.err;
        EXPECT_EQ(o.problems, all);
        // Without the check the same file converts as before, into the same rows.
        Outcome p = convert(plain, kCheckModel, itf);
        EXPECT_EQ(p.run.status, c.plainProblems.empty() ? 0 : 1) << p.run.err;
        EXPECT_EQ(p.problems, c.plainProblems);
        const char* rows = "SELECT * FROM T_A ORDER BY id";
        // The values the check complains about must be stored exactly as without it: 9.6 stays 9.6
        // although the range ends at 9.5.
        EXPECT_EQ(query(o.db, rows), query(p.db, rows));
        // Points of Achse lie in a table of their own, so those outside the vertex domain need
        // this second comparison.
        EXPECT_EQ(query(o.db, "SELECT * FROM T_S_Achse"), query(p.db, "SELECT * FROM T_S_Achse"));
    }
}

TEST(ValueCheck, CorpusFilesWithAndWithoutTheCheck) {
    struct Case {
        const char* itf;
        const char* model;
        int statusPlain;  // without --check
        int violations;   // with --check
    } cases[] = {
        {"itf/254900.itf", "interlis/dm01avso24lv95.ili", 0, 0},
        {"itf/2463.itf", "interlis/dm01avso24lv95.ili", 0, 0},
        {"itf/ch_254900.itf", "interlis/DM01AVCH24LV95D.ili", 0, 0},
        {"itf/av_test.itf", "interlis/DM01AVCH24LV95D.ili", 0, 0},
        {"itf/Beispiel1a.itf", "interlis/Beispiel1.ili", 0, 0},
        // "abc" for a number is the conversion's own report; the check adds the rest.
        {"itf/Beispiel1b.itf", "interlis/Beispiel1.ili", 1, 5},
        {"itf/Beispiel1e.itf", "interlis/Beispiel1.ili", 0, 1},
        {"itf/encoding-test.itf", "itf/format-default.ili", 0, 1},
        {"itf/format-test.itf", "interlis/format-test.ili", 0, 1},
        {"itf/enum-test.itf", "interlis/enum-test.ili", 0, 0},
        {"itf/surface.itf", "interlis/surface.ili", 1, 1},
        {"itf/surface_complex.itf", "interlis/surface.ili", 0, 0},
        {"itf/multigeom.itf", "interlis/multigeom.ili", 0, 0},
        {"itf/Simple10a.itf", "itf/Simple10-20200310.ili", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.itf);
        TempDir dir;
        std::string itf = dir.write("t.itf", readFile(dataFile(c.itf)));
        std::string model = dir.write("m.ili", readFile(dataFile(c.model)));
        RunResult plain = kolvari({"--yes", "--model", model, itf});
        EXPECT_EQ(plain.status, c.statusPlain) << plain.err;
        // Both runs write t.log in the same folder, so the first protocol has to be read before
        // the second run replaces it.
        Lines before = protocolLines(dir.file("t.log"));
        RunResult checked = kolvari({"--yes", "--check", "--model", model, itf});
        // A violation raises the status to 1. Without one the check changes nothing, and a file
        // that already gave 1 keeps it.
        EXPECT_EQ(checked.status, c.violations > 0 ? 1 : c.statusPlain) << checked.err;
        Lines after = protocolLines(dir.file("t.log"));
        Lines violations;
        for (const std::string& line : after)
            if (line.rfind("Pr\xFC"
                           "fung: ",
                           0) == 0)
                violations.push_back(line);
        // The found lines are printed on failure, because a wrong count alone would not say which
        // violation is new or gone.
        EXPECT_EQ(static_cast<int>(violations.size()), c.violations)
            << ::testing::PrintToString(violations);
        // Apart from the violations (and the time stamp) the protocol stays as it was.
        Lines rest;
        // Starts behind the time stamp, as the comparison with the first protocol does. Lines left
        // over from the check, or missing because of it, would both make the lists differ.
        for (size_t i = 1; i < after.size(); ++i)
            if (after[i].rfind("Pr\xFC"
                               "fung: ",
                               0) != 0)
                rest.push_back(after[i]);
        EXPECT_EQ(rest, Lines(before.begin() + 1, before.end()));
    }
}

TEST(GermanMessages, FailuresOfTheModelAndTheLibrariesReachTheUserInGerman) {
    // Each model fault ends the run; its words reach the terminal and the protocol.
    const std::string tail =
        "FORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\nTID = "
        "ANY;\nEND.\n";
    const std::string head = "TRANSFER T;\nMODEL M\n";
    struct Case {
        const char* what;
        std::string model;
        Lines protocol;   // the protocol after its time stamp and the file line
        // The same word has different bytes in the two places: an a umlaut is \xE4 in the protocol
        // and \xC3\xA4 on the terminal. The texts differ as well. "Zeile 5: Syntaxfehler" goes to
        // the protocol alone, while the messages about a bad character and an unclosed explanation
        // appear only on the terminal.
        std::string err;  // what the terminal shows, in UTF-8
    } cases[] = {
        {"two tables with one name",
         head +
             "TOPIC P =\nTABLE A = X: DATE; NO IDENT END A;\nTABLE A = Y: DATE; NO IDENT END "
             "A;\nEND P.\nEND M.\n" +
             tail,
         {"Tabelle <A> ist doppelt definiert"},
         "Kolvari: Tabelle <A> ist doppelt definiert\n"},
        {"two topics with one name",
         head +
             "TOPIC P =\nTABLE A = X: DATE; NO IDENT END A;\nEND P.\nTOPIC P =\nTABLE A = X: "
             "DATE; NO IDENT END A;\nEND P.\nEND M.\n" +
             tail,
         {"Thema <P> ist doppelt definiert"},
         "Kolvari: Thema <P> ist doppelt definiert\n"},
        {"a relation to a table defined later",
         head +
             "TOPIC P =\nTABLE B = R: -> A; NO IDENT END B;\nTABLE A = X: DATE; NO IDENT END "
             "A;\nEND P.\nEND M.\n" +
             tail,
         {"Tabelle <A> ist nicht definiert"},
         "Kolvari: Tabelle <A> ist nicht definiert\n"},
        {"two domains with one name",
         "TRANSFER T;\nDOMAIN D = DATE; D = DATE;\nMODEL M\nTOPIC P =\nTABLE A = X: D; NO IDENT "
         "END A;\nEND P.\nEND M.\n" +
             tail,
         {"Wertebereich <D> ist doppelt definiert"},
         "Kolvari: Wertebereich <D> ist doppelt definiert\n"},
        {"a syntax error",
         head + "TOPIC P =\nTABLE A = X: DATE\nNO IDENT END A;\nEND P.\nEND M.\n" + tail,
         {"Zeile 5: Syntaxfehler",
          "INTERLIS-Datenmodell Datei <M.ili> nicht vollst\xE4ndig gelesen"},
         "Kolvari: INTERLIS-Datenmodell Datei <M.ili> nicht vollst\xC3\xA4ndig gelesen\n"},
        {"an explanation the file never closes, and a character no token has",
         head + "TOPIC P =\nTABLE A = X: DATE; ? // offen\n",
         {"Zeile 5: Syntaxfehler",
          "INTERLIS-Datenmodell Datei <M.ili> nicht vollst\xE4ndig gelesen"},
         "unzul\xC3\xA4ssige Zeichen\nZeile 5: Dateiende in einer Erkl\xC3\xA4rung\nKolvari: "
         "INTERLIS-Datenmodell Datei <M.ili> nicht vollst\xC3\xA4ndig gelesen\n"},
        {"LINEATTR inside LINEATTR",
         head +
             "DOMAIN K = COORD2 0 0 1 1;\nTOPIC P =\nTABLE A = S: SURFACE WITH (STRAIGHTS) "
             "VERTEX K LINEATTR = T: SURFACE WITH (STRAIGHTS) VERTEX K LINEATTR = U: DATE; "
             "NO IDENT END; NO IDENT END;\nNO IDENT END A;\nEND P.\nEND M.\n" +
             tail,
         {"Zeile 5: Syntaxfehler: LINEATTR innerhalb von LINEATTR",
          "INTERLIS-Datenmodell Datei <M.ili> nicht vollst\xE4ndig gelesen"},
         "Kolvari: INTERLIS-Datenmodell Datei <M.ili> nicht vollst\xC3\xA4ndig gelesen\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The transfer file has an empty topic and nothing to report by itself, so whatever is
        // reported comes from the model.
        Outcome o =
            convert(dir, c.model, "SCNT\nx\n////\nMTID M\nMODL M\nTOPI P\nETOP\nEMOD\nENDE\n");
        // Names are shown within their folder; the test's folder is left out.
        const std::string folder = dir.path() + "/";
        for (std::string& line : o.problems) line = replaced(line, folder, "");
        // Status 2 is for a run that was given up, as opposed to 1 for one that finished with
        // problems.
        EXPECT_EQ(o.run.status, 2);
        EXPECT_EQ(replaced(o.run.err, folder, ""), c.err);
        EXPECT_EQ(o.problems, c.protocol);
    }
}

namespace {

// Zone has an AREA and Parz a SURFACE because the two kinds lay out their line tables differently.
// Art is mandatory, with fest as 0 and lose as 1; Name is optional. The comment before END checks
// that the model reader accepts one there.
const char* const kLineAttrModel =
    "TRANSFER L;\n"
    "MODEL M\n"
    "  DOMAIN\n"
    "    LKoord = COORD2 0 0 100 100;\n"
    "  TOPIC T =\n"
    "    TABLE Zone =\n"
    "      Flaeche: AREA WITH (STRAIGHTS) VERTEX LKoord WITHOUT OVERLAPS > 0.001\n"
    "        LINEATTR =\n"
    "          Art: (fest, lose);\n"
    "          Name: OPTIONAL TEXT*4;\n"
    "          !! a comment before the end\n"
    "        END;\n"
    "    NO IDENT\n"
    "    END Zone;\n"
    "    TABLE Parz =\n"
    "      Form: SURFACE WITH (STRAIGHTS) VERTEX LKoord WITHOUT OVERLAPS > 0.001\n"
    "        LINEATTR =\n"
    "          Art: (fest, lose);\n"
    "        END;\n"
    "    NO IDENT\n"
    "    END Parz;\n"
    "  END T.\n"
    "END M.\n"
    "FORMAT FREE;\n"
    "CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\n"
    "TID = ANY;\n"
    "END.\n";

// The lines of the AREA come before their table, those of the SURFACE after it. An AREA line has
// its own TID and then its attributes ("OBJE 1 0 a_b"); a SURFACE line names its object in between
// ("OBJE 21 20 0" belongs to Parz 20). Surface lines must therefore refer to 20.
std::string lineAttrTransfer(const std::string& areaLines, const std::string& surfaceLines) {
    return "SCNT\nTest\n////\nMTID M\nMODL M\nTOPI T\nTABL Zone_Flaeche\n" + areaLines +
           "ETAB\nTABL Zone\nOBJE 10 5 5\nETAB\nTABL Parz\nOBJE 20\nETAB\nTABL Parz_Form\n" +
           surfaceLines + "ETAB\nETOP\nEMOD\nENDE\n";
}

// One open line is enough, since the tests look at the attributes and not at closed areas. This is
// a plain pointer, so the text before it is wrapped in std::string to make + possible.
const char* const kLine = "STPT 0 0\nLIPT 10 0\nELIN\n";

}  // namespace

TEST(LineAttributes, EachBoundaryLineKeepsItsAttributesInATableOfItsGeometry) {
    struct Case {
        const char* what;
        std::string areaLines;
        std::string surfaceLines;
        std::vector<std::string> args;
        Lines areaRows;     // gid|eseq|Art|Name
        // gid is not the TID of the line. Both surface lines belong to object 20, so they share
        // gid 1 and are told apart by eseq 1 and 2; the area lines each get a gid of their own
        // with eseq 1.
        Lines surfaceRows;  // gid|eseq|Art
        // The count for a surface line includes the reference to its object, so "OBJE 21 20" has 1
        // of 2 values, while "OBJE 1" of the area has 0 of 2. A value that is no number, such as z
        // for Art, is stored as NULL; 5 is a number and is kept, and only the check objects to it.
        Lines problems;
    } cases[] = {
        {"values as written; the blank mark is a blank",
         std::string("OBJE 1 0 a_b\n") + kLine + "OBJE 2 1 @\n" + kLine,
         std::string("OBJE 21 20 0\n") + kLine + "OBJE 22 20 1\n" + kLine,
         {},
         {"1|1|0|a b", "2|1|1|NULL"},
         {"1|1|0", "1|2|1"},
         {}},
        {"too few and too many values are reported, those there kept",
         std::string("OBJE 1\n") + kLine + "OBJE 2 1 x y\n" + kLine,
         std::string("OBJE 21 20\n") + kLine,
         {},
         {"1|1|NULL|NULL", "2|1|1|x"},
         {"1|1|NULL"},
         {"Tabelle <Zone_Flaeche>, Objekt <1>: 0 statt 2 Werte, die fehlenden bleiben leer",
          "Tabelle <Zone_Flaeche>, Objekt <2>: 3 statt 2 Werte, die \xFC"
          "berz\xE4hligen werden ignoriert",
          "Tabelle <Parz_Form>, Objekt <21>: 1 statt 2 Werte, die fehlenden bleiben leer"}},
        {"a refused value is reported like a data column's",
         std::string("OBJE 1 z a\n") + kLine,
         std::string("OBJE 21 20 0\n") + kLine,
         {},
         {"1|1|NULL|a"},
         {"1|1|0"},
         {"Objekt <1> Attribut <Art> Wert <z> ist keine Zahl (Spalte <Art>, Typ INTEGER)"}},
        {"the value check holds line attributes to the model",
         std::string("OBJE 1 5 abcde\n") + kLine + "OBJE 2 @ a\n" + kLine,
         std::string("OBJE 21 20 0\n") + kLine,
         {"--check"},
         {"1|1|5|abcde", "2|1|NULL|a"},
         {"1|1|0"},
         {"Pr\xFC"
          "fung: Tabelle <T.Zone_Flaeche>, Objekt <1>, Attribut <Art>: <5> ist kein Code der "
          "Aufz\xE4hlung (0 .. 1)",
          "Pr\xFC"
          "fung: Tabelle <T.Zone_Flaeche>, Objekt <1>, Attribut <Name>: <abcde> ist l\xE4nger als "
          "4 Zeichen",
          "Pr\xFC"
          "fung: Tabelle <T.Zone_Flaeche>, Objekt <2>, Attribut <Art>: kein Wert, das Attribut "
          "ist nicht optional"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Outcome o =
            convert(dir, kLineAttrModel, lineAttrTransfer(c.areaLines, c.surfaceLines), c.args);
        EXPECT_EQ(o.run.status, c.problems.empty() ? 0 : 1) << o.run.err;
        EXPECT_EQ(o.problems, c.problems);
        EXPECT_EQ(query(o.db,
                        "SELECT gid || '|' || eseq || '|' || ifnull(Art, 'NULL') || '|' || "
                        "ifnull(Name, 'NULL') FROM T_Zone_Flaeche_lineattr ORDER BY gid"),
                  c.areaRows);
        // Sorted by eseq too, because several lines can share a gid and their order would
        // otherwise be left to the database.
        EXPECT_EQ(query(o.db,
                        "SELECT gid || '|' || eseq || '|' || ifnull(Art, 'NULL') FROM "
                        "T_Parz_Form_lineattr ORDER BY gid, eseq"),
                  c.surfaceRows);
        // Each row names one line of the geometry table.
        EXPECT_EQ(queryOne(o.db,
                           "SELECT count(*) FROM T_Zone_Flaeche_lineattr a WHERE NOT EXISTS "
                           "(SELECT 1 FROM T_Zone_Flaeche g WHERE g.gid = a.gid AND g.eseq = "
                           "a.eseq)"),
                  "0");
    }
}

TEST(LineAttributes, TheTableHasTheColumnTypesOfDataColumnsAndAKey) {
    TempDir dir;
    // No surface lines are given: a Parz without a boundary is no problem for the conversion, and
    // the status stays 0.
    Outcome o =
        convert(dir, kLineAttrModel, lineAttrTransfer(std::string("OBJE 1 0 a\n") + kLine, ""));
    EXPECT_EQ(o.run.status, 0) << o.run.err;
    EXPECT_EQ(
        query(o.db, "SELECT name || ' ' || type FROM pragma_table_info('T_Zone_Flaeche_lineattr')"),
        (Lines{"gid INTEGER", "eseq INTEGER", "Art INTEGER", "Name TEXT"}));
    // Exactly one index is expected. sqlite_master also lists indexes SQLite makes by itself for a
    // key, so they would count here.
    EXPECT_EQ(queryOne(o.db,
                       "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                       "'T_Zone_Flaeche_lineattr'"),
              "1");
}

// The comparison inside the query yields 1 when both counts agree. A boundary line can fill
// several rows of the geometry table, so they are counted by distinct gid and eseq. The colon
// keeps pairs apart that would otherwise read alike, such as 1 and 12 against 11 and 2.
TEST(LineAttributes, CorpusBoundariesKeepTheirLineType) {
    TempDir dir;
    std::string itf = dir.write("t.itf", readFile(dataFile("itf/254900.itf")));
    std::string model = dir.write("m.ili", readFile(dataFile("interlis/dm01avso24lv95.ili")));
    RunResult r = kolvari({"--yes", "--model", model, itf});
    EXPECT_EQ(r.status, 0) << r.err;
    // One row per boundary line of the municipal boundary and of the parcels.
    EXPECT_EQ(
        queryOne(dir.file("t.sqlite"),
                 "SELECT (SELECT count(*) FROM Gemeindegrenzen_Gemeindegrenze_Geometrie_lineattr) "
                 "= (SELECT count(DISTINCT gid || ':' || eseq) FROM "
                 "Gemeindegrenzen_Gemeindegrenze_Geometrie)"),
        "1");
}

TEST(ScaledNumbers, ARangeWithAScaleFactorGivesANumberColumnAndItsBounds) {
    TempDir dir;
    std::string model = readFile(dataFile("interlis/decimal_GenerateIli1DecWithScaling.ili"));
    // MTID names the file M.ili that convert writes, MODL the model inside it. 20000000000 does
    // not fit into 32 bits and lies within the range; 5 lies below the lower bound but must be
    // stored all the same.
    std::string itf =
        "SCNT\nTest\n////\nMTID M\nMODL model\nTOPI topic\nTABL Knoten\nOBJE 1 "
        "20000000000\nOBJE 2 5\nETAB\nETOP\nEMOD\nENDE\n";
    Outcome o = convert(dir, model, itf, {"--check"});
    EXPECT_EQ(o.run.status, 1) << o.run.err;
    EXPECT_EQ(query(o.db,
                    "SELECT typeof(Name_Nummer) || ' ' || Name_Nummer FROM topic_Knoten "
                    "ORDER BY id"),
              (Lines{"real 20000000000.0", "real 5.0"}));
    EXPECT_EQ(o.problems, Lines{"Pr\xFC"
                                "fung: Tabelle <topic.Knoten>, Objekt <2>, Attribut <Name_Nummer>: "
                                "<5> liegt nicht im Bereich 10000000000 .. 90000000000"});
}

namespace {

// S stands for a power of ten: 1S10 is 10000000000 and 1S6 is 1000000. A scaled bound is shown
// with the decimals of the domain, so Flaeche ends at 1000000.0. All attributes are optional, so a
// case can leave any of them undefined.
const char* const kScaledModel =
    "TRANSFER Skalen;\n"
    "MODEL M\n"
    "  DOMAIN\n"
    "    LKoord = COORD2 2600000.000 1200000.000 2700000.000 1300000.000;\n"
    "  TOPIC T =\n"
    "    TABLE A =\n"
    "      Nummer: OPTIONAL [1S10 .. 9S10];\n"
    "      Anteil: OPTIONAL [0 .. 100];\n"
    "      Laenge: OPTIONAL DIM1 0.00 1000.00;\n"
    "      Flaeche: OPTIONAL DIM2 0.0 1S6;\n"
    "      Winkel: OPTIONAL DEGREES 0.0 360.0;\n"
    "      Lage: OPTIONAL LKoord;\n"
    "    NO IDENT\n"
    "    END A;\n"
    "  END T.\n"
    "END M.\n"
    "FORMAT FREE;\n"
    "CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\n"
    "TID = ANY;\n"
    "END.\n";

// Lage fills two columns, Lage_re and Lage_ho, which gives seven fields for six attributes. The
// ifnull calls keep one missing value from turning the whole row into NULL.
const char* const kRowsOfScaled =
    "SELECT ifnull(Nummer, 'NULL') || '|' || ifnull(Anteil, 'NULL') || '|' || ifnull(Laenge, "
    "'NULL') || '|' || ifnull(Flaeche, 'NULL') || '|' || ifnull(Winkel, 'NULL') || '|' || "
    "ifnull(Lage_re, 'NULL') || '|' || ifnull(Lage_ho, 'NULL') FROM T_A ORDER BY id";

}  // namespace

TEST(ScaledNumbers, ValuesWithAScaleFactorAreStoredAsTheNumberTheyMean) {
    struct Case {
        const char* what;
        // Seven values, the last two for Lage. The number is multiplied by the power of ten after
        // the S: 1.5S2 is 150, 125S-1 is 12.5 and 26000.015S2 is 2600001.5. Number and exponent
        // may both carry a sign.
        const char* values;  // Nummer Anteil Laenge Flaeche Winkel Lage
        std::vector<std::string> args;
        const char* row;
        // Refused are a missing number or exponent (S3, 2S), a small s, a dot without a digit
        // after it (1.S1) and an exponent with a fraction (2S1.5). "@" is merely undefined and
        // gives no line. When the first half of Lage is refused, the valid 1S1 behind it is not
        // stored either, and the pair gives one line.
        Lines problems;
    };
    // In the check case the number meant is what counts: 1.25S1 is 12.5 and has one decimal too
    // many, 3.61S2 is 361 and exceeds 360. 1S10 equals the lower bound and passes. The messages
    // quote the value as it is written in the file.
    const std::vector<Case> cases = {
        {"every kind of number scaled",
         "2S10 5S1 1.5S2 2S5 9S1 2.6S6 1.2S6",
         {},
         "20000000000.0|50.0|150.0|200000.0|90.0|2600000.0|1200000.0",
         {}},
        {"signs, fractions and small exponents",
         "+25S9 125S-1 -15S-1 1S+3 0.9S0 26000.015S2 120000.05S+1",
         {},
         "25000000000.0|12.5|-1.5|1000.0|0.9|2600001.5|1200000.5",
         {}},
        {"plain numbers as before",
         "20000000000 50 150.5 200000 90 2600000.000 1200000.000",
         {},
         "20000000000.0|50.0|150.5|200000.0|90.0|2600000.0|1200000.0",
         {}},
        {"what is no scaled number stays refused",
         "2S 5s1 S3 @ 1.S1 2S1.5 1S1",
         {},
         "NULL|NULL|NULL|NULL|NULL|NULL|NULL",
         {"Objekt <1> Attribut <Nummer> Wert <2S> ist keine Zahl (Spalte <Nummer>, Typ DOUBLE)",
          "Objekt <1> Attribut <Anteil> Wert <5s1> ist keine Zahl (Spalte <Anteil>, Typ DOUBLE)",
          "Objekt <1> Attribut <Laenge> Wert <S3> ist keine Zahl (Spalte <Laenge>, Typ DOUBLE)",
          "Objekt <1> Attribut <Winkel> Wert <1.S1> ist keine Zahl (Spalte <Winkel>, Typ DOUBLE)",
          "Objekt <1> Attribut <Lage> Wert <2S1.5> ist keine Zahl (Spalte <Lage_re>, Typ DOUBLE)"}},
        {"the check holds the number meant against the model",
         "1S10 1.25S1 1.5S3 2S6 3.61S2 2.7001S6 1.2S6",
         {"--check"},
         "10000000000.0|12.5|1500.0|2000000.0|361.0|2700100.0|1200000.0",
         {"Pr\xFC"
          "fung: Tabelle <T.A>, Objekt <1>, Attribut <Anteil>: <1.25S1> hat mehr "
          "Dezimalstellen als 0",
          "Pr\xFC"
          "fung: Tabelle <T.A>, Objekt <1>, Attribut <Laenge>: <1.5S3> liegt nicht im Bereich "
          "0.00 .. 1000.00",
          "Pr\xFC"
          "fung: Tabelle <T.A>, Objekt <1>, Attribut <Flaeche>: <2S6> liegt nicht im Bereich "
          "0.0 .. 1000000.0",
          "Pr\xFC"
          "fung: Tabelle <T.A>, Objekt <1>, Attribut <Winkel>: <3.61S2> liegt nicht im Bereich "
          "0.0 .. 360.0",
          "Pr\xFC"
          "fung: Tabelle <T.A>, Objekt <1>, Attribut <Lage>: Koordinate <2.7001S6 1.2S6> liegt "
          "nicht im Bereich <2600000.000 1200000.000> .. <2700000.000 1300000.000>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Outcome o = convert(dir, kScaledModel,
                            "SCNT\nTest\n////\nMTID M\nMODL M\nTOPI T\nTABL A\nOBJE 1 " +
                                std::string(c.values) + "\nETAB\nETOP\nEMOD\nENDE\n",
                            c.args);
        EXPECT_EQ(o.run.status, c.problems.empty() ? 0 : 1) << o.run.err;
        EXPECT_EQ(query(o.db, kRowsOfScaled), Lines{c.row});
        EXPECT_EQ(o.problems, c.problems);
    }
}

TEST(ScaledNumbers, LinePointsWithAScaleFactorAreStoredAsTheNumberTheyMean) {
    TempDir dir;
    // Adds a line attribute to the model by replacing the Lage line with itself plus one more. The
    // spaces must match kScaledModel exactly; otherwise nothing is replaced and the model has no
    // Linie.
    const std::string model =
        replaced(kScaledModel, "      Lage: OPTIONAL LKoord;\n",
                 "      Lage: OPTIONAL LKoord;\n"
                 "      Linie: POLYLINE WITH (STRAIGHTS, ARCS) VERTEX LKoord;\n");
    // The points mix scaled and plain numbers: 26001S2 is 2600100 and 12001S2 is 1200100. Some lie
    // exactly on the lower bound of LKoord, and the check has to accept them.
    Outcome o = convert(dir, model,
                        "SCNT\nTest\n////\nMTID M\nMODL M\nTOPI T\nTABL A\nOBJE 1 @ @ @ @ @ @ @\n"
                        "STPT 2.6S6 1.2S6\nLIPT 26001S2 12001S2\nLIPT 2600200.000 1.2S6\n"
                        "ELIN\nETAB\nETOP\nEMOD\nENDE\n",
                        {"--check"});
    EXPECT_EQ(o.run.status, 0) << o.run.err;
    EXPECT_EQ(o.problems, Lines{});
    // Three points make two rows, each with the start and end of one segment. The second starts
    // where the first ends, so the scaled middle point has to come out the same in both.
    EXPECT_EQ(query(o.db,
                    "SELECT x0 || ' ' || y0 || ' ' || x1 || ' ' || y1 FROM T_A_Linie ORDER BY "
                    "seq"),
              (Lines{"2600000.0 1200000.0 2600100.0 1200100.0",
                     "2600100.0 1200100.0 2600200.0 1200000.0"}));
}
