// Input no producer should write, fed to the whole program: each ends with its message and
// status, without a crash and in bounded memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>

#include "ChildRun.h"
#include "TempDir.h"

namespace {

// Peak memory the program may use for any of these inputs. The sanitizers' shadow memory and
// quarantine come on top in the sanitizer build.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMemoryBoundKb = 700 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long kMemoryBoundKb = 700 * 1024;
#else
constexpr long kMemoryBoundKb = 200 * 1024;
#endif
#else
constexpr long kMemoryBoundKb = 200 * 1024;
#endif

const std::string kHeader = "SCNT\nTest\n////\nMTID M\nMODL M\nTOPI T\n";
const std::string kFooter = "ETOP\nEMOD\nENDE\n";

std::string sampleModel() { return readFile(std::string(KOLVARI_TEST_DATA) + "/e2e/M.ili"); }

// A model of its own, with the sample's closing lines.
std::string modelOf(const std::string& name, const std::string& body) {
    return "TRANSFER " + name + ";\nMODEL " + name + "\n" + body + "END " + name +
           ".\nFORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\n"
           "TID = ANY;\nEND.\n";
}

// The two largest inputs at full size take minutes, because SQLite's work for each new table
// (and, for a million table blocks, the commit at each block's end) grows with the number of
// tables; the suite runs them smaller unless KOLVARI_BAD_INPUT_FULL=1. The full-size model is
// still read in full by the model reader's own test (fuzz_regressions_test).
long sized(long full, long small) {
    const char* all = std::getenv("KOLVARI_BAD_INPUT_FULL");
    return all && *all == '1' ? full : small;
}

struct Case {
    const char* name;
    // Writes the files (M.ili beside t.itf unless it writes its own) into the folder.
    std::function<void(const TempDir&)> prepare;
    int status;
    std::string message;  // a part of standard error (UTF-8) or, for status 1, of the protocol
};

void writeLarge(const std::string& path, const std::function<void(std::ofstream&)>& body) {
    std::ofstream out(path, std::ios::binary);
    body(out);
}

const Case kCases[] = {
    {"empty transfer file", [](const TempDir& d) { d.write("t.itf", ""); }, 1,
     "Transferdatei <@/t.itf> ist unvollst\xE4ndig: die Zeile ENDE fehlt"},
    {"random bytes",
     [](const TempDir& d) {
         std::mt19937 random(8);
         std::string bytes(100000, '\0');
         for (char& c : bytes) c = static_cast<char>(random());
         d.write("t.itf", "\xA7" + bytes);  // never a line code at the start
     },
     2, "Kennung SCNT erwartet"},
    {"UTF-16 text",
     [](const TempDir& d) {
         std::string text = "\xFF\xFE";
         for (char c : kHeader + "TABL Strasse\nETAB\n" + kFooter) {
             text.push_back(c);
             text.push_back('\0');
         }
         d.write("t.itf", text);
     },
     2, "Kennung SCNT erwartet"},
    {"a value line of several megabytes",
     [](const TempDir& d) {
         d.write("t.itf", kHeader + "TABL Strasse\nOBJE 1 " + std::string(6 << 20, 'a') +
                              " @\nELIN\nETAB\n" + kFooter);
     },
     0, ""},
    {"a description of several megabytes",
     [](const TempDir& d) {
         d.write("t.itf", "SCNT\n" + std::string(6 << 20, 'b') +
                              "\n////\nMTID M\nMODL M\nTOPI T\n" + kFooter);
     },
     0, ""},
    {"tens of thousands of nested enumeration levels",
     [](const TempDir& d) {
         std::string open, close;
         for (int i = 0; i < 50000; ++i) open += "(e ", close += ")";
         d.write("N.ili", modelOf("N", "  TOPIC T =\n    TABLE A =\n      E: " + open + close +
                                           ";\n    NO IDENT\n    END A;\n  END T.\n"));
         d.write("t.itf",
                 "SCNT\nx\n////\nMTID N\nMODL N\nTOPI T\nTABL A\nOBJE 1 e\nETAB\n" + kFooter);
     },
     2, "INTERLIS-Datenmodell Datei <@/N.ili> nicht vollst\xC3\xA4ndig gelesen"},
    {"a model of 100 000 topics",
     [](const TempDir& d) {
         std::string topics;
         const long n = sized(100000, 2000);
         for (long i = 0; i < n; ++i)
             topics += "  TOPIC T" + std::to_string(i) +
                       " =\n    TABLE A =\n      X: TEXT*3;\n"
                       "    NO IDENT\n    END A;\n  END T" +
                       std::to_string(i) + ".\n";
         d.write("P.ili", modelOf("P", topics));
         d.write("t.itf",
                 "SCNT\nx\n////\nMTID P\nMODL P\nTOPI T7\nTABL A\nOBJE 1 abc\nETAB\n" + kFooter);
     },
     0, ""},
    {"a million tables of one object",
     [](const TempDir& d) {
         d.write("M.ili", sampleModel());
         writeLarge(d.file("t.itf"), [](std::ofstream& out) {
             out << kHeader;
             const long n = sized(1000000, 3000);
             for (long i = 0; i < n; ++i)
                 out << "TABL Strasse\nOBJE " << i << " n" << i << " @\nELIN\nETAB\n";
             out << kFooter;
         });
     },
     0, ""},
    {"NUL bytes inside values",
     [](const TempDir& d) {
         d.write("t.itf", kHeader + "TABL Strasse\nOBJE 1 ab" + std::string(1, '\0') + "cd 7" +
                              std::string(1, '\0') + "5\nELIN\nETAB\n" + kFooter);
     },
     1, "Objekt <1>"},
    {"numbers far out of range",
     [](const TempDir& d) {
         d.write("t.itf", kHeader +
                              "TABL Parzelle\nOBJE 1 x 1 99999999 1e400 -1e400 1e400 1e400 1e400 "
                              "99999999999999999999 1e999 7\nETAB\n" +
                              kFooter);
     },
     1,
     "au\xDF"
     "erhalb des Zahlenbereichs"},
    {"a TID of a thousand characters",
     [](const TempDir& d) {
         d.write("t.itf", kHeader + "TABL Strasse\nOBJE " + std::string(1000, '7') +
                              " n @\nELIN\nETAB\nTABL Zone\nOBJE 5 1.0 2.0 " +
                              std::string(1000, '7') + "\nETAB\n" + kFooter);
     },
     0, ""},
};

void expectOutcome(const ChildResult& run, const TempDir& dir, int status, std::string message) {
    for (size_t at; (at = message.find('@')) != std::string::npos;)
        message.replace(at, 1, dir.path());
    EXPECT_EQ(run.status, status) << run.err.substr(0, 2000);
    EXPECT_LT(run.peakRssKb, kMemoryBoundKb);
    if (message.empty()) return;
    const std::string where = status == 1 ? readFile(dir.file("t.log")) : run.err;
    EXPECT_NE(where.find(message), std::string::npos) << where.substr(0, 2000);
}

TEST(BadInput, EachEndsWithItsMessageAndStatusInBoundedMemory) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("M.ili", sampleModel());
        c.prepare(dir);
        ChildResult run =
            runChild(KOLVARI_PROGRAM, {"-y", dir.file("t.itf"), dir.file("z.sqlite")});
        expectOutcome(run, dir, c.status, c.message);
        if (run.status <= 1) {
            EXPECT_EQ(integrityOf(dir.file("z.sqlite")), "ok");
        }
    }
}

// The header with each of its lines left out in turn: a wrong line where the line was expected
// (non-interactive runs abort at the first), or, without the end of the description, a file
// that never gets past its header.
TEST(BadInput, HeaderMissingEachOfItsLines) {
    const std::vector<std::string> lines = {"SCNT",   "Test",   "////",      "MTID M",
                                            "MODL M", "TOPI T", "TABL Zone", "OBJE 5 1.0 2.0 @",
                                            "ETAB",   "ETOP",   "EMOD",      "ENDE"};
    struct Expected {
        int status;
        std::string message;
    };
    const Expected expected[] = {
        {2, "Kennung SCNT erwartet"},
        {0, ""},                                            // the description may be empty
        {1, "ist unvollst\xE4ndig: die Zeile ENDE fehlt"},  // all of it becomes the description
        {2, "MTID"},
        {2, "MODL"},
        {2, "TOPI"},
        {2, "TABL"},
        {0, ""},  // a table without objects
        {2, "ETAB"},
        {2, "ETOP"},
        {2, "EMOD"},
        {1, "ist unvollst\xE4ndig: die Zeile ENDE fehlt"},
    };
    for (size_t left = 0; left < lines.size(); ++left) {
        SCOPED_TRACE("without " + lines[left]);
        TempDir dir;
        dir.write("M.ili", sampleModel());
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i)
            if (i != left) text += lines[i] + "\n";
        dir.write("t.itf", text);
        ChildResult run =
            runChild(KOLVARI_PROGRAM, {"-y", dir.file("t.itf"), dir.file("z.sqlite")});
        expectOutcome(run, dir, expected[left].status, expected[left].message);
    }
}

}  // namespace
