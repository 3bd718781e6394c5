// How the parser fails: model operation failures pass through unchanged, syntax errors are
// reported once with the line of the token that did not fit.
#include <gtest/gtest.h>

#include "ili_test_util.h"
#include "interlis/iliParser.h"

using ilitest::inTopic;
using ilitest::readText;
using ilitest::thrown;
using ilitest::withDomains;

namespace {

// The expected type is given as text, because the rows mix EXassoc and EXili and the loop catches
// their common base.
struct ActionFailure {
    const char* what;
    std::string model;
    const char* exName;
    int number;
    std::string message;
};

// Names are looked up while the text is read. A table can be found only after its END, so a
// relation to a later table or to its own fails with 2. Line attributes belong to their surface,
// so the table's IDENT does not find L. A derived topic does not see the tables of the model's
// topics, so its relation to A fails as well.
TEST(ActionFailures, PassThroughUnchangedWithoutAParseErrorMessage) {
    const std::vector<ActionFailure> rows = {
        {"two topics with one name",
         "TRANSFER T; MODEL M TOPIC P = TABLE A = X: DATE; NO IDENT END A; END P.\n"
         "TOPIC P = TABLE A = X: DATE; NO IDENT END A; END P. END M. FORMAT FREE; CODE BLANK = "
         "DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT; TID = ANY; END.",
         "EXassoc", 1, "Thema <P> ist doppelt definiert"},
        {"two tables with one name",
         inTopic("TABLE A = X: DATE; NO IDENT END A; TABLE A = Y: DATE; NO IDENT END A;"),
         "EXassoc", 1, "Tabelle <A> ist doppelt definiert"},
        {"two domains with one name",
         withDomains("", "D = DATE; D = TEXT*2;", "TABLE A = X: D; NO IDENT END A;"), "EXassoc", 1,
         "Wertebereich <D> ist doppelt definiert"},
        {"two DOMAIN sections in one topic",
         inTopic("DOMAIN D = DATE; TABLE A = X: D; NO IDENT END A; DOMAIN E = DATE;"), "EXassoc", 3,
         "schon ein <wertebereichdefmap> verbunden"},
        {"relation to a later table",
         inTopic("TABLE B = R: -> A; NO IDENT END B; TABLE A = X: DATE; NO IDENT END A;"),
         "EXassoc", 2, "Tabelle <A> ist nicht definiert"},
        {"relation to its own table", inTopic("TABLE A = R: -> A; NO IDENT END A;"), "EXassoc", 2,
         "Tabelle <A> ist nicht definiert"},
        {"domain defined nowhere", inTopic("TABLE A = X: Xy; NO IDENT END A;"), "EXili", 3,
         "Wertebereich <Xy> nicht definiert"},
        {"domain defined nowhere, with transfer domains",
         withDomains("T = DATE;", "", "TABLE A = X: Xy; NO IDENT END A;"), "EXassoc", 2,
         "Wertebereich <Xy> ist nicht definiert"},
        {"vertex domain defined nowhere",
         inTopic("TABLE A = X: POLYLINE WITH (STRAIGHTS) VERTEX LK; NO IDENT END A;"), "EXili", 3,
         "Wertebereich <LK> nicht definiert"},
        {"IDENT naming an unknown attribute", inTopic("TABLE A = X: DATE; IDENT X, Y; END A;"),
         "EXili", 6, "kein Attribut <Y> definiert"},
        {"IDENT naming a line attribute in the table",
         inTopic("TABLE A = S: SURFACE WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1 LINEATTR = L: DATE; "
                 "NO IDENT END; IDENT L; END A;"),
         "EXili", 6, "kein Attribut <L> definiert"},
        {"relation inside a derived topic",
         "TRANSFER T; MODEL M TOPIC P = TABLE A = X: DATE; NO IDENT END A; END P. END M.\n"
         "DERIVATIVES D TOPIC Q = TABLE B = R: -> A; NO IDENT END B; END Q. END D.\n"
         "FORMAT FREE; CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT; TID = ANY; "
         "END.",
         "EXassoc", 2, "Tabelle <A> ist nicht definiert"},
    };
    for (const ActionFailure& row : rows) {
        SCOPED_TRACE(row.what);
        ilitest::CollectedMessages messages;
        // The collector instance is shared and its count keeps running, so the test compares with
        // the value before the read and not with zero.
        const int before = yyerr::instance().count();
        try {
            readText(row.model);
            ADD_FAILURE() << "no failure";
        } catch (const EXroot& e) {
            // exName replaces the type check that catching by the base class gives up. An
            // exception outside EXroot is not caught here and fails the test.
            EXPECT_EQ(e.exName, row.exName);
            EXPECT_EQ(e.number, row.number);
            EXPECT_EQ(e.getMessage(), row.message);
        }
        EXPECT_EQ(yyerr::instance().count(), before);
        EXPECT_TRUE(messages.messages.empty());
    }
}

// Reads `model`, which must fail with a syntax error, and returns the one collector message.
std::string syntaxErrorOf(const std::string& model) {
    ilitest::CollectedMessages messages;
    const int before = yyerr::instance().count();
    ilitest::TempModel file(model);
    // The output to stderr is caught and thrown away. The capture must be ended again before the
    // next call, since gtest allows only one at a time.
    testing::internal::CaptureStderr();
    // A syntax error shows in two places: the collector gets one message with the line, and the
    // caller gets EXili 5, which names the file but not the line.
    EXili e = thrown<EXili>([&] { readili(file.path(), nullptr); });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(e.number, 5);
    EXPECT_EQ(e.getMessage(),
              "INTERLIS-Datenmodell Datei <" + file.path() + "> nicht vollst\xE4ndig gelesen");
    EXPECT_EQ(yyerr::instance().count(), before + 1);
    EXPECT_EQ(messages.messages.size(), 1u);
    // The EXPECT on the size does not stop the function, so an empty list must be handled before
    // the first entry is read.
    return messages.messages.empty() ? std::string() : messages.messages[0];
}

struct SyntaxCase {
    const char* what;
    std::string model;
    std::string report;
};

TEST(SyntaxErrors, ReportedOnceWithTheLineOfTheTokenThatDidNotFit) {
    const std::vector<SyntaxCase> rows = {
        {"missing semicolon after an attribute",
         inTopic("TABLE A =\nX: DATE\nY: DATE; NO IDENT END A;"), "Zeile 6: Syntaxfehler\n"},
        {"AREA without overlaps",
         inTopic("TABLE A = G: AREA WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1;\nNO IDENT END A;"),
         "Zeile 4: Syntaxfehler\n"},
        {"table without identification", inTopic("TABLE A = X: DATE;\nEND A;"),
         "Zeile 5: Syntaxfehler\n"},
        {"topic without parts", inTopic(""), "Zeile 5: Syntaxfehler\n"},
        {"signed TEXT length", inTopic("TABLE A = X: TEXT*-3; NO IDENT END A;"),
         "Zeile 4: Syntaxfehler\n"},
        {"fraction as code value",
         "TRANSFER T; MODEL M TOPIC P = TABLE A = X: DATE; NO IDENT END A; END P. END M.\nFORMAT "
         "FREE;\n"
         "CODE BLANK = 9.5, UNDEFINED = DEFAULT, CONTINUE = DEFAULT; TID = ANY; END.",
         "Zeile 3: Syntaxfehler\n"},
        {"scaled TEXT length", inTopic("TABLE A =\nX: TEXT*1S1;\nNO IDENT END A;"),
         "Zeile 5: Syntaxfehler\n"},
        {"end of input before CODE ends",
         "TRANSFER T; MODEL M TOPIC P = TABLE A = X: DATE; NO IDENT END A; END P. END M.\nFORMAT "
         "FREE;\n"
         "CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT; TID = ANY;\n\n",
         "Zeile 5: Syntaxfehler\n"},
        {"token after the end", std::string(ilitest::kSmallestModel) + "\n\nEND.",
         "Zeile 3: Syntaxfehler\n"},
        {"empty file", "", "Zeile 1: Syntaxfehler\n"},
        {"nested LINEATTR",
         inTopic("TABLE A = S: SURFACE WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1 LINEATTR =\n"
                 " T: SURFACE WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1\n LINEATTR = U: DATE; NO "
                 "IDENT END;\n"
                 " NO IDENT END;\nNO IDENT END A;"),
         "Zeile 6: Syntaxfehler: LINEATTR innerhalb von LINEATTR\n"},
        {"unterminated explanation", inTopic("TABLE A = X: DATE // open\n\n"),
         "Zeile 13: Syntaxfehler\n"},
    };
    for (const SyntaxCase& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(syntaxErrorOf(row.model), row.report);
    }
}

// The second P is refused as soon as its TOPIC line is read, so EXassoc 1 comes before the parser
// gets to the word garbage.
TEST(SyntaxErrors, ATopicNameIsCheckedAtItsTopicLineBeforeLaterErrors) {
    const std::string model =
        "TRANSFER T; MODEL M TOPIC P = TABLE A = X: DATE; NO IDENT END A; END P.\n"
        "TOPIC P = garbage";
    EXassoc e = thrown<EXassoc>([&] { readText(model); });
    EXPECT_EQ(e.number, 1);
}

TEST(SyntaxErrors, ATableNameIsCheckedOnlyAtItsEnd) {
    EXPECT_EQ(syntaxErrorOf(inTopic("TABLE A = X: DATE; NO IDENT END A;\nTABLE A = X DATE;")),
              "Zeile 5: Syntaxfehler\n");
}

// The 500 is written out here while the tests use IliParser::kMaxEnumerationDepth, so a new limit
// needs a change in both places.
const std::string kTooDeep =
    "Zeile 4: Syntaxfehler: Aufz\xE4hlung tiefer als 500 Stufen verschachtelt\n";

// An enumeration of `depth` levels, each level's sub-enumeration after `element`.
std::string nested(int depth, const std::string& element = "e (") {
    // Both loops start at 1 because the return line adds the outermost level: depth 3 gives (e (e
    // (leaf))). element must open exactly one parenthesis, as the second loop closes one per
    // level.
    std::string type;
    for (int i = 1; i < depth; ++i) type += element;
    type += "leaf";
    for (int i = 1; i < depth; ++i) type += ")";
    return inTopic("TABLE A = X: (" + type + "); NO IDENT END A;");
}

TEST(StackOverflow, TensOfThousandsOfNestedEnumerationsAreReportedNotCrashed) {
    EXPECT_EQ(syntaxErrorOf(nested(30000)), kTooDeep);
}

// The limit holds for every shape: nested under the first element of each level or under later
// ones; the deepest enumeration allowed is read whole.
TEST(StackOverflow, OneLevelBeyondTheLimitIsRefusedInAnyShape) {
    for (const char* element : {"e (", "a, e ("}) {
        SCOPED_TRACE(element);
        // One level too many is refused and the limit itself is read, which fixes the limit from
        // both sides.
        EXPECT_EQ(syntaxErrorOf(nested(IliParser::kMaxEnumerationDepth + 1, element)), kTooDeep);
        auto td = readText(nested(IliParser::kMaxEnumerationDepth, element));
        EXPECT_TRUE(td->get_datenmodell().get_thema("P").has_tabelle("A"));
    }
}

}  // namespace
