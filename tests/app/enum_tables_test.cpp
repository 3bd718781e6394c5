// The lookup tables of the enumerations, checked against the model text itself: a small
// counter here reads the .ili file on its own (no part of the model reader) and says how many
// enumerations it declares and how many codes they have; the converted database must hold one
// lookup table per enumeration with exactly those codes, and every code of the real data must
// be found in the lookup table its column names.
#include <algorithm>
#include <cctype>

#include "Conversion.h"

namespace {

struct ModelCount {
    int tables = 0;  // enumerations, each named domain or attribute once, plus the alignments
    int codes = 0;   // their leaves
};

// Tokens of an INTERLIS 1 model without comments (!! to the line's end) and explanations
// (between // and //).
std::vector<std::string> tokens(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (text.compare(i, 2, "!!") == 0) {
            i = text.find('\n', i);
            if (i == std::string::npos) break;
        } else if (text.compare(i, 2, "//") == 0) {
            i = text.find("//", i + 2);
            if (i == std::string::npos) break;
            i += 2;
        } else if (std::isalnum(c) || c == '_') {
            size_t start = i;
            while (i < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
                ++i;
            out.push_back(text.substr(start, i - start));
        } else {
            if (!std::isspace(c)) out.push_back(std::string(1, text[i]));
            ++i;
        }
    }
    return out;
}

ModelCount countEnumerations(const std::string& modelText) {
    std::vector<std::string> t = tokens(modelText);
    ModelCount count;
    bool horizontal = false, vertical = false;
    for (size_t i = 0; i < t.size(); ++i) {
        horizontal = horizontal || t[i] == "HALIGNMENT";
        vertical = vertical || t[i] == "VALIGNMENT";
        if (t[i] != "(" || i == 0) continue;
        const std::string& before = t[i - 1];
        if (before != "=" && before != ":" && before != "OPTIONAL") continue;
        ++count.tables;
        int depth = 0;
        for (; i < t.size(); ++i) {
            if (t[i] == "(") {
                ++depth;
            } else if (t[i] == "," || t[i] == ")") {
                if (t[i - 1] != ")") ++count.codes;  // a name that has no nested enumeration
                if (t[i] == ")" && --depth == 0) break;
            }
        }
    }
    count.tables += horizontal + vertical;
    count.codes += (horizontal ? 3 : 0) + (vertical ? 5 : 0);
    return count;
}

struct EnumCase {
    const char* itf;
    const char* model;
};

const EnumCase kCases[] = {
    {"itf/2463.itf", "interlis/dm01avso24lv95.ili"},
    {"itf/ch_254900.itf", "interlis/DM01AVCH24LV95D.ili"},
    {"itf/enum-test.itf", "interlis/enum-test.ili"},
    {"itf/Beispiel1a.itf", "interlis/Beispiel1.ili"},
};

class EnumTables : public ::testing::TestWithParam<EnumCase> {};

TEST_P(EnumTables, OneLookupTablePerEnumerationWithEveryCodeTheDataUses) {
    const EnumCase& c = GetParam();
    TempDir dir;
    std::string itf = dir.write("t.itf", readFile(dataFile(c.itf)));
    std::string modelText = readFile(dataFile(c.model));
    std::string model = dir.write("m.ili", modelText);
    RunResult r = kolvari({"--yes", "--model", model, itf});
    ASSERT_LE(r.status, 1) << r.err;
    std::string db = dir.file("t.sqlite");

    ModelCount expected = countEnumerations(modelText);
    std::vector<std::string> lookups =
        query(db,
              "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'enum\\_%' "
              "ESCAPE '\\' AND name <> 'enum_columns'");
    EXPECT_EQ(static_cast<int>(lookups.size()), expected.tables);
    int codes = 0;
    for (const std::string& table : lookups) {
        codes += std::stoi(queryOne(db, "SELECT count(*) FROM \"" + table + "\""));
        // Codes run from 0 without gaps, as the transfer file numbers the leaves.
        EXPECT_EQ(queryOne(db, "SELECT count(*) = max(code) + 1 AND min(code) = 0 FROM \"" + table +
                                   "\""),
                  "1")
            << table;
    }
    EXPECT_EQ(codes, expected.codes);

    // Every enumeration column of the data finds each of its codes in its lookup table.
    std::vector<std::string> uses =
        query(db, "SELECT table_name, column_name, enum_table FROM enum_columns");
    EXPECT_FALSE(uses.empty());
    for (const std::string& use : uses) {
        size_t a = use.find('|'), b = use.rfind('|');
        std::string table = use.substr(0, a), column = use.substr(a + 1, b - a - 1),
                    lookup = use.substr(b + 1);
        EXPECT_EQ(queryOne(db, "SELECT count(*) FROM \"" + table + "\" WHERE \"" + column +
                                   "\" IS NOT NULL AND \"" + column +
                                   "\" NOT IN (SELECT code FROM \"" + lookup + "\")"),
                  "0")
            << use;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, EnumTables, ::testing::ValuesIn(kCases));

// What the issue's own example says: land cover 0 is a building, 2 a pavement, and a user reads
// the texts by joining the mapping's lookup table.
TEST(EnumTablesText, LandCoverCodesReadAsTheirNames) {
    TempDir dir;
    std::string itf = dir.write("t.itf", readFile(dataFile("itf/2463.itf")));
    std::string model = dir.write("m.ili", readFile(dataFile("interlis/dm01avso24lv95.ili")));
    RunResult r = kolvari({"--yes", "--model", model, itf});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string db = dir.file("t.sqlite");
    std::string lookup = queryOne(db,
                                  "SELECT enum_table FROM enum_columns WHERE table_name = "
                                  "'Bodenbedeckung_BoFlaeche' AND column_name = 'Art'");
    EXPECT_EQ(lookup, "enum_DM01AVSO24LV95_Bodenbedeckung_BBArt");
    EXPECT_EQ(query(db, "SELECT code, name, text FROM \"" + lookup +
                            "\" WHERE code IN (0, 2, 12) ORDER BY code"),
              (std::vector<std::string>{"0|Gebaeude|Gebaeude", "2|befestigt.Trottoir|Trottoir",
                                        "12|befestigt.uebrige_befestigte.uebrige_befestigte|"
                                        "uebrige befestigte"}));
    EXPECT_EQ(queryOne(db, "SELECT count(*) FROM Bodenbedeckung_BoFlaeche b JOIN \"" + lookup +
                               "\" e ON e.code = b.Art WHERE e.text = 'Gebaeude'"),
              queryOne(db, "SELECT count(*) FROM Bodenbedeckung_BoFlaeche WHERE Art = 0"));
}

}  // namespace

// The deepest enumeration a model may hold is converted, with the value check and its lookup
// table, on a stack of 256 KB (a thirty-second of what a program gets); one level more is refused
// by the model reader with its line.
TEST(EnumTables, TheDeepestNestingConvertsOnASmallStackAndOneMoreIsRefused) {
    for (const int depth : {500, 501}) {
        SCOPED_TRACE(depth);
        TempDir dir;
        std::string type = "leaf";
        for (int i = 1; i < depth; ++i) type = "e (" + type + ")";
        dir.write("D.ili",
                  "TRANSFER D;\nMODEL D\nTOPIC T =\nTABLE X =\nA: (" + type +
                      ", b);\nNO IDENT\nEND X;\nEND T.\nEND D.\nFORMAT FREE;\nCODE BLANK = "
                      "DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\nTID = ANY;\nEND.\n");
        const std::string itf = dir.write("d.itf",
                                          "SCNT\nx\n////\nMTID D\nMODL D\nTOPI T\nTABL X\nOBJE 1 "
                                          "0\nOBJE 2 1\nOBJE 3 2\nETAB\nETOP\nEMOD\nENDE\n");
        RunResult r = runProgram("/bin/sh", {"-c", "ulimit -s 256 && exec \"$0\" \"$@\"",
                                             KOLVARI_PROGRAM, "--check", "--yes", itf});
        const std::vector<std::string> protocol = protocolLines(dir.file("d.log"));
        const auto has = [&](const std::string& line) {
            return std::find(protocol.begin(), protocol.end(), line) != protocol.end();
        };
        if (depth == 500) {
            EXPECT_EQ(r.status, 1) << r.err;  // the code 2 is none of the enumeration
            EXPECT_TRUE(
                has("Pr\xFC"
                    "fung: Tabelle <T.X>, Objekt <3>, Attribut <A>: <2> ist kein Code der "
                    "Aufz\xE4hlung (0 .. 1)"));
            std::string path;
            for (int i = 1; i < depth; ++i) path += "e.";
            EXPECT_EQ(query(dir.file("d.sqlite"), "SELECT * FROM enum_T_X_A ORDER BY code"),
                      (std::vector<std::string>{"0|" + path + "leaf|leaf", "1|b|b"}));
        } else {
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_TRUE(
                has("Zeile 5: Syntaxfehler: Aufz\xE4hlung tiefer als 500 Stufen "
                    "verschachtelt"));
        }
    }
}
