/*
 * Feeds short transfer texts to BasicTransfer and compares the callbacks it makes, the questions
 * it asks about wrong lines and the messages it logs. The fixture's read() runs a new reader over
 * a string, with a Recorder as target that turns callbacks into texts and answers editLine from a
 * script. A test therefore queues its answers before it reads, and afterwards checks calls,
 * offered and log_. Recorder and log last for the whole test, so a second read adds to the first
 * one's calls unless they are cleared. Many expected line numbers follow from two shared
 * beginnings, header with four lines and inTable with seven.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "MessageLog.h"
#include "basics/bxex.h"
#include "itf/BasicTransfer.h"
#include "itf/LineTokenizer.h"
#include "itf/TransferInterface.h"

namespace {

// Writes the tokens with single blanks between them, beginning with the line code at index 0. Null
// is tested before get, because asking for an undefined value throws, as the test with "MODL @"
// shows.
std::string joined(const LineTokenizer& t) {
    std::string s;
    for (int i = 0; i < t.size(); ++i) {
        if (i > 0) s += ' ';
        s += t.isNull(i) ? std::string("@") : std::string(t.get(i));
    }
    return s;
}

// What the user answers when a wrong line is offered.
struct Answer {
    LineAnswer answer;
    // Used for LineAnswer::Corrected; with the other answers it is ignored.
    std::string correctedLine;
};

// Records every call as one text; wrong lines are answered from a script, 0 (abort) when the
// script is used up.
class Recorder : public BasicTransferInterface {
public:
    void beginModell(const std::string& name) override { calls.push_back("beginModell " + name); }
    void endModell() override { calls.push_back("endModell"); }
    void beginThema(const std::string& name) override { calls.push_back("beginThema " + name); }
    void endThema() override { calls.push_back("endThema"); }
    void beginTabelle(const std::string& name) override { calls.push_back("beginTabelle " + name); }
    void endTabelle() override { calls.push_back("endTabelle"); }
    void doObjekt(LineTokenizer& l) override { calls.push_back("doObjekt " + joined(l)); }
    void beginLinie(LineTokenizer& l) override { calls.push_back("beginLinie " + joined(l)); }
    void endLinie() override { calls.push_back("endLinie"); }
    void doLinienPunkt(LineTokenizer& l) override { calls.push_back("doLinienPunkt " + joined(l)); }
    void doBogenPunkt(LineTokenizer& l) override { calls.push_back("doBogenPunkt " + joined(l)); }
    void beginTransfer() override { calls.push_back("beginTransfer"); }
    void endTransfer() override { calls.push_back("endTransfer"); }
    void doBeschreibung(const std::string& text) override {
        calls.push_back("doBeschreibung " + text);
    }
    void doModellTransfer(const std::string& text) override {
        calls.push_back("doModellTransfer " + text);
    }
    void doModellName(const std::string& name) override { calls.push_back("doModellName " + name); }
    void doPeri(LineTokenizer& l) override { calls.push_back("doPeri " + joined(l)); }
    // The line is recorded before it is changed, so calls shows what the reader offered, not the
    // correction. Changing the parameter is how the new text gets back to the reader.
    LineAnswer editLine(const std::string& message, std::string& line) override {
        calls.push_back("editLine " + line);
        offered.push_back(message);
        // Aborting on an empty script keeps an unexpected wrong line from going unnoticed: the
        // read ends with an exception.
        if (answers.empty()) return LineAnswer::Abort;
        Answer a = answers.front();
        answers.pop_front();
        if (a.answer == LineAnswer::Corrected) line = a.correctedLine;
        return a.answer;
    }

    std::vector<std::string> calls;
    // The messages that came with the offered lines, in step with the "editLine" entries in calls.
    std::vector<std::string> offered;
    std::deque<Answer> answers;
};

const std::string header = "SCNT\nBeschreibung\n////\nMTID M\n";

class BasicTransferTest : public ::testing::Test {
protected:
    // Returns a copy of the calls. If start throws, nothing is returned, and the test looks at
    // target_.calls for what happened before the exception.
    std::vector<std::string> read(const std::string& content) {
        std::istringstream in(content);
        BasicTransfer reader(&target_);
        reader.start(in);
        return target_.calls;
    }

    Recorder target_;
    MessageLog log_;
};

using Calls = std::vector<std::string>;

// beginTransfer comes before the first line is looked at, and the end of the input is not an error
// even here.
TEST_F(BasicTransferTest, EmptyFileOnlyBeginsTheTransfer) {
    EXPECT_EQ(read(""), Calls{"beginTransfer"});
    EXPECT_TRUE(log_.messages.empty());
}

// Walks through each level of nesting once. The first object carries a polyline of start, arc and
// line point; the second is followed by ELIN alone, which gives endLinie without a beginLinie. A
// table without objects and a topic without tables are accepted too. The log names topics, tables
// and the end, but not the model.
TEST_F(BasicTransferTest, CompleteTransferCallsOncePerLine) {
    const Calls calls = read(header +
                             "MODL M\n"
                             "TOPI T\n"
                             "TABL Strasse\n"
                             "OBJE 1 Haupt_strasse @\n"
                             "STPT 10.0 20.0\n"
                             "ARCP 11.0 21.0\n"
                             "LIPT 12.0 22.0\n"
                             "ELIN\n"
                             "OBJE 2 x y\n"
                             "ELIN\n"
                             "PERI 1 2\n"
                             "ETAB\n"
                             "TABL Leer\n"
                             "ETAB\n"
                             "ETOP\n"
                             "TOPI Ohne\n"
                             "ETOP\n"
                             "EMOD\n"
                             "ENDE\n");
    EXPECT_EQ(calls, (Calls{"beginTransfer",
                            "doBeschreibung Beschreibung",
                            "doModellName M",
                            "beginModell M",
                            "beginThema T",
                            "beginTabelle Strasse",
                            "doObjekt OBJE 1 Haupt_strasse @",
                            "beginLinie STPT 10.0 20.0",
                            "doBogenPunkt ARCP 11.0 21.0",
                            "doLinienPunkt LIPT 12.0 22.0",
                            "endLinie",
                            "doObjekt OBJE 2 x y",
                            "endLinie",
                            "doPeri PERI 1 2",
                            "endTabelle",
                            "beginTabelle Leer",
                            "endTabelle",
                            "endThema",
                            "beginThema Ohne",
                            "endThema",
                            "endModell",
                            "endTransfer"}));
    EXPECT_EQ(log_.messages,
              (std::vector<std::string>{"Thema T...", "Tabelle Strasse...", "Tabelle Leer...",
                                        "Thema Ohne...", "...INTERLIS Transfer beendet"}));
    EXPECT_EQ(log_.errors(), 0);
}

// After EMOD the reader is back where another MODL may follow, without a second header.
TEST_F(BasicTransferTest, TwoModelsInOneFile) {
    EXPECT_EQ(read(header + "MODL A\nEMOD\nMODL B\nEMOD\nENDE\n"),
              (Calls{"beginTransfer", "doBeschreibung Beschreibung", "doModellName M",
                     "beginModell A", "endModell", "beginModell B", "endModell", "endTransfer"}));
}

// The two kinds of text block are joined differently: description lines a and b become "ab", while
// the model text keeps the break between its lines, though not one after the last. A MOTR block
// takes the place of the MTID line.
TEST_F(BasicTransferTest, ModelTextIsPassedWithItsLineBreaks) {
    EXPECT_EQ(read("SCNT\na\nb\n////\nMOTR\nMODEL M !! x\nEND M.\n////\nMODL M\nEMOD\nENDE\n"),
              (Calls{"beginTransfer", "doBeschreibung ab", "doModellTransfer MODEL M !! x\nEND M.",
                     "beginModell M", "endModell", "endTransfer"}));
}

TEST_F(BasicTransferTest, MtidNameIsTheLineAfterItsFirstFiveCharacters) {
    read("SCNT\n////\nMTID  Name mit Blanks \n");
    // Cutting "MTID " off leaves the second blank and the trailing one in the name. Index 2 is the
    // call after beginTransfer and doBeschreibung; clearing the calls keeps that index right for
    // the second read, where a line shorter than five characters gives an empty name.
    EXPECT_EQ(target_.calls[2], "doModellName  Name mit Blanks ");
    target_.calls.clear();
    read("SCNT\n////\nMTID\n");
    EXPECT_EQ(target_.calls[2], "doModellName ");
}

// The absent endTransfer is what tells a target that the data stopped early, since neither an
// exception nor a logged error does so here.
TEST_F(BasicTransferTest, FileWithoutEndeEndsWithoutEndTransferOrError) {
    EXPECT_EQ(read(header + "MODL M\nTOPI T\n"),
              (Calls{"beginTransfer", "doBeschreibung Beschreibung", "doModellName M",
                     "beginModell M", "beginThema T"}));
    EXPECT_EQ(log_.errors(), 0);
}

// Without "////" the MTID line counts as part of the description. The input ends inside the block,
// so not even doBeschreibung is called.
TEST_F(BasicTransferTest, UnclosedDescriptionEndsTheRead) {
    EXPECT_EQ(read("SCNT\nab\nMTID M\n"), Calls{"beginTransfer"});
}

TEST_F(BasicTransferTest, EndeWithoutFinalLineFeedIsAccepted) {
    const Calls calls = read(header + "MODL M\nEMOD\nENDE");
    EXPECT_EQ(calls.back(), "endTransfer");
}

// The object line ends in a backslash and goes on in the CONT line, so a CR left between backslash
// and line feed would spoil the joining.
TEST_F(BasicTransferTest, WindowsLineEndsReadAlike) {
    const std::string lf =
        header + "MODL M\nTOPI T\nTABL X\nOBJE 1 a\\\nCONT b\nETAB\nETOP\nEMOD\nENDE\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const Calls fromLf = read(lf);
    target_.calls.clear();
    EXPECT_EQ(read(crlf), fromLf);
    // Equal results alone would also hold if both reads failed to join the lines, so the joined
    // "ab" is checked by itself.
    EXPECT_NE(std::find(fromLf.begin(), fromLf.end(), "doObjekt OBJE 1 ab"), fromLf.end());
}

// GARBAGE would be offered to the target if it were read, so an empty offered list shows that
// reading stops at ENDE.
TEST_F(BasicTransferTest, LinesAfterEndeAreNeverRead) {
    read(header + "MODL M\nEMOD\nENDE\nGARBAGE\nOBJE 1\n");
    EXPECT_EQ(target_.calls.back(), "endTransfer");
    EXPECT_TRUE(target_.offered.empty());
}

// The @ stands for an undefined value. Index 0 is the code MODL, so the missing name is value 1,
// and the exception leaves start unchanged, without an offer to correct the line.
TEST_F(BasicTransferTest, UndefinedNameOnModlPassesTheTokenizerFailure) {
    try {
        read(header + "MODL @\n");
        FAIL() << "no exception";
    } catch (const EXili& e) {
        EXPECT_EQ(e.number, 7);
        EXPECT_EQ(e.getMessage(), "Wert 1 ist NULL");
    }
}

TEST_F(BasicTransferTest, TargetThatOverridesNothingAbortsAtTheFirstWrongLine) {
    BasicTransferInterface nothing;
    std::istringstream in(header + "MODL M\nTOPI T\nTABL X\nETOP\n");
    BasicTransfer reader(&nothing);
    try {
        reader.start(in);
        FAIL() << "no exception";
    } catch (const EXili& e) {
        EXPECT_EQ(e.number, 8);
        // The abort carries the plain message, even where the offered one has context.
        EXPECT_EQ(e.getMessage(), "Zeile 8: Kennung OBJE, PERI oder ETAB erwartet.");
        EXPECT_EQ(e.className, "BasicTransfer");
        EXPECT_EQ(e.methodName, "start");
    }
}

// Position 0 shows that the stream is not touched when there is nobody to call.
TEST_F(BasicTransferTest, NoTargetMeansNoRead) {
    std::istringstream in(header);
    BasicTransfer reader(nullptr);
    EXPECT_NO_THROW(reader.start(in));
    EXPECT_EQ(reader.position(), 0);
}

// A wrong line in each state: the message offered, with its context where the state has one.
struct WrongLineCase {
    // Becomes part of the test's name, where GoogleTest allows letters, digits and underscores but
    // no blanks.
    const char* name;
    std::string content;
    std::string offered;
    // GoogleTest finds this by argument-dependent lookup and prints the short name in place of the
    // raw bytes of the struct.
    friend void PrintTo(const WrongLineCase& c, std::ostream* os) { *os << c.name; }
};

class BasicTransferWrongLine : public BasicTransferTest,
                               public ::testing::WithParamInterface<WrongLineCase> {};

// Each content ends right after its wrong line, or at that line itself, so a single Skip is enough
// and a second offer would be an error.
TEST_P(BasicTransferWrongLine, IsOfferedWithItsMessage) {
    target_.answers.push_back({LineAnswer::Skip, ""});
    read(GetParam().content);
    ASSERT_EQ(target_.offered.size(), 1u);
    EXPECT_EQ(target_.offered[0], GetParam().offered);
}

const std::string inTable = header + "MODL M\nTOPI T\nTABL X\n";

INSTANTIATE_TEST_SUITE_P(
    States, BasicTransferWrongLine,
    ::testing::Values(
        WrongLineCase{"BeforeScnt", "MTID M\n", "Zeile 1: Kennung SCNT erwartet."},
        WrongLineCase{"AfterDescription", "SCNT\n////\nMODL M\n",
                      "Zeile 3: Kennung MTID oder MOTR erwartet."},
        WrongLineCase{"BeforeModl", header + "TOPI T\n", "Zeile 5: Kennung MODL erwartet."},
        WrongLineCase{"InModel", header + "MODL M\nTABL X\n",
                      "Zeile 6: Kennung TOPI oder EMOD erwartet."},
        WrongLineCase{"InTopic", header + "MODL M\nTOPI T\nOBJE 1\n",
                      "Thema <T>, \r\nTabelle <>, \r\nZeile 7: Kennung TABL oder ETOP erwartet."},
        WrongLineCase{
            "EtopInTable", inTable + "ETOP\n",
            "Thema <T>, \r\nTabelle <X>, \r\nZeile 8: Kennung OBJE, PERI oder ETAB erwartet."},
        WrongLineCase{
            "RecognisedButNeverAccepted", inTable + "OBJE 1\nEFLA\n",
            "Thema <T>, \r\nTabelle <X>, \r\nZeile 9: Kennung OBJE, PERI oder ETAB erwartet."},
        WrongLineCase{"ObjectAfterPeri", inTable + "PERI\nOBJE 1\n",
                      "Thema <T>, \r\nTabelle <X>, \r\nZeile 9: Kennung ETAB erwartet."},
        WrongLineCase{
            "InPolyline", inTable + "OBJE 1\nSTPT 1 2\nOBJE 2\n",
            "Thema <T>, \r\nTabelle <X>, \r\nZeile 10: Kennung LIPT, ARCP oder ELIN erwartet."},
        WrongLineCase{"AfterModel", header + "MODL M\nEMOD\nTOPI T\n",
                      "Zeile 7: Kennung MODL oder ENDE erwartet."},
        WrongLineCase{"BlockEndOutsideBlock", header + "////\n",
                      "Zeile 5: Kennung MODL erwartet."}),
    [](const auto& info) { return std::string(info.param.name); });

// The skipped ETOP must not close the table, so the OBJE after it is still accepted. The logged
// text is the plain message with "Zeile ignoriert." added, without the topic and table shown to
// the user.
TEST_F(BasicTransferTest, SkippedLineIsReportedAndReadingGoesOnInTheSameState) {
    target_.answers.push_back({LineAnswer::Skip, ""});
    const Calls calls = read(inTable + "ETOP\nOBJE 1\nETAB\n");
    EXPECT_EQ(calls, (Calls{"beginTransfer", "doBeschreibung Beschreibung", "doModellName M",
                            "beginModell M", "beginThema T", "beginTabelle X", "editLine ETOP",
                            "doObjekt OBJE 1", "endTabelle"}));
    EXPECT_EQ(log_.errors(), 1);
    EXPECT_EQ(log_.messages.back(),
              "Zeile 8: Kennung OBJE, PERI oder ETAB erwartet. Zeile ignoriert.");
}

TEST_F(BasicTransferTest, SkipAlwaysSkipsLaterWrongLinesWithoutAsking) {
    target_.answers.push_back({LineAnswer::SkipAlways, ""});
    read(inTable + "ETOP\nOBJE 1\nEFLA\nXXXX\nETAB\nETOP\nEMOD\nENDE\n");
    EXPECT_EQ(target_.offered.size(), 1u);
    EXPECT_EQ(target_.calls.back(), "endTransfer");
    EXPECT_EQ(log_.errors(), 3);
    EXPECT_NE(std::find(log_.messages.begin(), log_.messages.end(),
                        "Zeile 11: Kennung OBJE, PERI oder ETAB erwartet. Zeile ignoriert."),
              log_.messages.end());
}

// The correction takes the place of the line read, so the topic opens under the corrected name. A
// line put right this way is not logged as an error.
TEST_F(BasicTransferTest, CorrectedLineIsHandledAgainInTheSameState) {
    target_.answers.push_back({LineAnswer::Corrected, "TOPI Korrigiert"});
    const Calls calls = read(header + "MODL M\nTOPX T\nETOP\nEMOD\nENDE\n");
    EXPECT_EQ(calls, (Calls{"beginTransfer", "doBeschreibung Beschreibung", "doModellName M",
                            "beginModell M", "editLine TOPX T", "beginThema Korrigiert", "endThema",
                            "endModell", "endTransfer"}));
    EXPECT_EQ(log_.errors(), 0);
}

// A correction gets the same check as a line from the file. Indexes 0 to 3 are the calls up to
// beginModell, so the first offer is at 4.
TEST_F(BasicTransferTest, CorrectionIntoAnotherWrongLineIsOfferedAgain) {
    target_.answers = {{LineAnswer::Corrected, "TOPX U"}, {LineAnswer::Corrected, "TOPI U"}};
    read(header + "MODL M\nTOPX T\nETOP\nEMOD\nENDE\n");
    EXPECT_EQ(target_.calls[4], "editLine TOPX T");
    EXPECT_EQ(target_.calls[5], "editLine TOPX U");
    EXPECT_EQ(target_.calls[6], "beginThema U");
    EXPECT_EQ(target_.calls.back(), "endTransfer");
}

TEST_F(BasicTransferTest, CorrectedLineDoesNotDisturbTheLineCount) {
    target_.answers = {{LineAnswer::Corrected, "XXXX"}, {LineAnswer::Skip, ""}};
    read("YYYY\n");
    EXPECT_EQ(target_.offered, (std::vector<std::string>{"Zeile 1: Kennung SCNT erwartet.",
                                                         "Zeile 1: Kennung SCNT erwartet."}));
}

std::string wrongLines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "XXXX\n";
    return s;
}

// Twenty is the highest number of wrong header lines that still lets the read go on; the next test
// adds one more.
TEST_F(BasicTransferTest, TwentyWrongLinesInTheHeaderAreTolerated) {
    target_.answers.push_back({LineAnswer::SkipAlways, ""});
    read(wrongLines(20) + header + "MODL M\nEMOD\nENDE\n");
    EXPECT_EQ(target_.calls.back(), "endTransfer");
    EXPECT_EQ(log_.errors(), 20);
}

// The limit is tested before a line is matched, not when a wrong line is counted. The 21st wrong
// line is therefore still skipped and logged, and the exception comes with the next line, even
// though that one is right.
TEST_F(BasicTransferTest, TwentyOneWrongLinesEndTheReadAtTheNextTestedLine) {
    target_.answers.push_back({LineAnswer::SkipAlways, ""});
    try {
        read(wrongLines(21) + header);
        FAIL() << "no exception";
    } catch (const EXili& e) {
        EXPECT_EQ(e.number, 9);
        EXPECT_EQ(e.getMessage(),
                  "Zuviele falsche Zeilenkennungen. Dies ist wahrscheinlich keine "
                  "INTERLIS-Transferdatei.");
    }
    // The right "SCNT" line after them is the one that ends the read.
    EXPECT_EQ(target_.calls.size(), 2u);
    EXPECT_EQ(log_.errors(), 21);
}

// The 21 wrong lines are spread as 10, 6 and 5 over three states. A counter restarted at SCNT or
// MTID would stay below the limit and let MODL through.
TEST_F(BasicTransferTest, WrongLinesAreCountedOverTheWholeHeader) {
    target_.answers.push_back({LineAnswer::SkipAlways, ""});
    EXPECT_THROW(read(wrongLines(10) + "SCNT\n////\n" + wrongLines(6) + "MTID M\n" + wrongLines(5) +
                      "MODL M\n"),
                 EXili);
}

// One line of input is enough to reach the limit, which keeps a target that always returns a wrong
// correction from looping forever. The 30 answers exceed the 21 that are used, so the read ends
// with exception 9 and not with the abort of an empty script.
TEST_F(BasicTransferTest, CorrectionsAreCountedAgainInTheHeader) {
    for (int i = 0; i < 30; ++i) target_.answers.push_back({LineAnswer::Corrected, "XXXX"});
    try {
        read("XXXX\n");
        FAIL() << "no exception";
    } catch (const EXili& e) {
        EXPECT_EQ(e.number, 9);
    }
    EXPECT_EQ(target_.offered.size(), 21u);
}

// Here 50 wrong lines in a table and 30 between EMOD and ENDE pass, so the limit of 20 does not
// apply once the first model has begun.
TEST_F(BasicTransferTest, WrongLinesInsideTopicsNeverEndTheReadByTheirNumber) {
    target_.answers.push_back({LineAnswer::SkipAlways, ""});
    read(inTable + wrongLines(50) + "ETAB\nETOP\nEMOD\n" + wrongLines(30) + "ENDE\n");
    EXPECT_EQ(target_.calls.back(), "endTransfer");
    EXPECT_EQ(log_.errors(), 80);
}

TEST_F(BasicTransferTest, PositionFollowsTheScanner) {
    class Probe : public BasicTransferInterface {
    public:
        // Set after construction, because the reader needs its target first and the probe needs
        // the reader.
        BasicTransfer* reader = nullptr;
        std::vector<long> positions;
        void endModell() override { positions.push_back(reader->position()); }
    } probe;
    BasicTransfer reader(&probe);
    probe.reader = &reader;
    const std::string content = header + "MODL M\nEMOD\nENDE\n";
    std::istringstream in(content);
    reader.start(in);
    ASSERT_EQ(probe.positions.size(), 1u);
    // "ENDE\n" has five characters, so during endModell the position is just behind the EMOD line:
    // the reader has not read ahead.
    EXPECT_EQ(probe.positions[0], static_cast<long>(content.size() - 5));
}

}  // namespace
