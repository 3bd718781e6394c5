// The model lexer: token kinds, longest match, priorities, numbers, explanations, comments,
// illegal characters and the line counter.
#include <gtest/gtest.h>

#include <cstdio>

#include "interlis/iliLexer.h"

namespace {

// Writes a token as its kind, with the value where it has one. %g keeps six significant digits and
// drops trailing zeros, so 007 becomes 7 and -200.000 becomes -200; longer numbers would be
// shortened, which is why LexerNumbers compares values directly.
std::string describe(IliToken t, const IliLexer& lexer) {
    char number[64];
    switch (t) {
        case IliToken::Name:
            return "Name:" + lexer.text();
        case IliToken::PosNumber:
        case IliToken::Number:
        case IliToken::HexNumber:
            std::snprintf(number, sizeof number, ":%g", lexer.number());
            return iliTokenName(t) + std::string(number);
        case IliToken::Explanation:
            return "Expl:" + lexer.text();
        default:
            return iliTokenName(t);
    }
}

// The end token stops the loop and is not listed, so empty or blank input gives an empty list.
std::vector<std::string> lex(const std::string& text) {
    IliLexer lexer(text);
    std::vector<std::string> out;
    // text() and number() belong to the token read last, so each token is described before the
    // next call replaces them.
    for (IliToken t = lexer.next(); t != IliToken::End; t = lexer.next())
        out.push_back(describe(t, lexer));
    return out;
}

using Tokens = std::vector<std::string>;

struct LexCase {
    const char* input;
    Tokens tokens;
};

class LexerTokens : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerTokens, GivesExactlyTheseTokens) {
    // Some cases contain characters that the lexer reports, such as the underscore in "_x". The
    // output is caught and dropped here; the LexerDiagnostics tests check its wording.
    testing::internal::CaptureStderr();
    EXPECT_EQ(lex(GetParam().input), GetParam().tokens) << GetParam().input;
    testing::internal::GetCapturedStderr();
}

// Many rows probe where a token has to stop. A point belongs to a number only with a digit after
// it, so "1.5." gives 1.5 and a point, and "1." gives 1 and a point. A prefix that does not
// complete falls apart: "0xG" is 0 and the name xG, "1S" is 1 and the name S. A complete scale
// factor is worked in: 1.5S-2 is 1.5 times 10 to the power -2, or 0.015. Characters that fit no
// token vanish from the list, as the minus in "A-B".
INSTANTIATE_TEST_SUITE_P(
    Cases, LexerTokens,
    ::testing::Values(
        LexCase{"TEXT*20", {"TEXT", "*", "PosNumber:20"}},
        LexCase{"[0..10]", {"[", "PosNumber:0", "..", "PosNumber:10", "]"}},
        LexCase{"-1..+1", {"Number:-1", "..", "Number:1"}}, LexCase{"1.5.", {"Number:1.5", "."}},
        LexCase{"1.", {"PosNumber:1", "."}}, LexCase{".5", {".", "PosNumber:5"}},
        LexCase{"1.5E3", {"Number:1.5", "Name:E3"}}, LexCase{"0x1F", {"HexNumber:31"}},
        LexCase{"0X5f", {"HexNumber:95"}}, LexCase{"0x", {"PosNumber:0", "Name:x"}},
        LexCase{"0xG", {"PosNumber:0", "Name:xG"}}, LexCase{"END.", {"END", "."}},
        LexCase{"ENDE", {"Name:ENDE"}},
        LexCase{"MODELX MODEL_1 model Model",
                {"Name:MODELX", "Name:MODEL_1", "Name:model", "Name:Model"}},
        LexCase{"a_1 B2c", {"Name:a_1", "Name:B2c"}}, LexCase{"007", {"PosNumber:7"}},
        LexCase{"-200.000 5000.000", {"Number:-200", "Number:5000"}},
        // Scale factors: "S" and a whole exponent of ten, signed or not.
        LexCase{"1S10", {"Number:1e+10"}},
        LexCase{"9S10..1.5S-2", {"Number:9e+10", "..", "Number:0.015"}},
        LexCase{"-2S+3", {"Number:-2000"}}, LexCase{"1S", {"PosNumber:1", "Name:S"}},
        LexCase{"1SX", {"PosNumber:1", "Name:SX"}}, LexCase{"1S-", {"PosNumber:1", "Name:S"}},
        LexCase{"-> <- .. . , = ; : * [ ] ( ) >",
                {"->", "<-", "..", ".", ",", "=", ";", ":", "*", "[", "]", "(", ")", ">"}},
        LexCase{"a->b", {"Name:a", "->", "Name:b"}}, LexCase{"!! comment ; = TABLE\nX", {"Name:X"}},
        LexCase{"!x", {"Name:x"}}, LexCase{"A-B", {"Name:A", "Name:B"}},
        LexCase{"a//b c / d //e", {"Name:a", "Expl:", "Name:e"}},
        LexCase{"// x/ //y", {"Expl:", "Name:y"}}, LexCase{"_x", {"Name:x"}},
        LexCase{"\xE4rger", {"Name:rger"}}, LexCase{"\t  \n\n", {}}, LexCase{"", {}}));

TEST(LexerKeywords, AllFiftyOneAreRecognisedAndOnlyInUpperCase) {
    const char* words[] = {
        "ANY",       "ARCS",        "AREA",      "BASE",       "BLANK",    "CODE",
        "CONTINUE",  "CONTOUR",     "COORD2",    "COORD3",     "DATE",     "DEFAULT",
        "DEGREES",   "DERIVATIVES", "DIM1",      "DIM2",       "DOMAIN",   "END",
        "FIX",       "FONT",        "FORMAT",    "FREE",       "GRADS",    "HALIGNMENT",
        "I16",       "I32",         "IDENT",     "LINEATTR",   "LINESIZE", "MODEL",
        "NO",        "OPTIONAL",    "OVERLAPS",  "PERIPHERY",  "POLYLINE", "RADIANS",
        "STRAIGHTS", "SURFACE",     "TABLE",     "TEXT",       "TID",      "TIDSIZE",
        "TOPIC",     "TRANSFER",    "UNDEFINED", "VALIGNMENT", "VERTEX",   "VERTEXINFO",
        "VIEW",      "WITH",        "WITHOUT"};
    // Ties the table to the number in the test's name, so a word lost from it is noticed.
    EXPECT_EQ(std::size(words), 51u);
    for (const char* w : words) {
        EXPECT_EQ(lex(w), (Tokens{w}));
        std::string lower(w);
        // The cast to unsigned char is needed because tolower() is undefined for negative values
        // other than EOF.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(lex(lower), (Tokens{"Name:" + lower}));
        // One more name character makes the longer match win, so the keyword turns into an
        // ordinary name.
        EXPECT_EQ(lex(std::string(w) + "_"), (Tokens{"Name:" + std::string(w) + "_"}));
    }
}

TEST(LexerNumbers, ValuesAreTheNumbersWritten) {
    // The second number is 2 to the power 32 and the third 2 to the power 40 less 1, both too
    // large for 32 bits, yet a double holds them exactly.
    IliLexer lexer("+12.25 4294967296 0xFFFFFFFFFF");
    EXPECT_EQ(lexer.next(), IliToken::Number);
    EXPECT_DOUBLE_EQ(lexer.number(), 12.25);
    EXPECT_EQ(lexer.next(), IliToken::PosNumber);
    EXPECT_DOUBLE_EQ(lexer.number(), 4294967296.0);
    EXPECT_EQ(lexer.next(), IliToken::HexNumber);
    EXPECT_DOUBLE_EQ(lexer.number(), 1099511627775.0);
}

TEST(LexerLines, CountsEveryLineFeedIncludingThoseInCommentsAndExplanations) {
    // The lines are: 1 A, 2 the comment, 3 to 5 the explanation, 6 B, 7 empty, 8 C. After a token,
    // line() gives the line on which that token ends, so the explanation that starts on 3 reports
    // 5, and A still reports 1 because the line feed behind it has not been read yet.
    IliLexer lexer("A\n!! c\n// one\ntwo\n //\nB\n\nC");
    EXPECT_EQ(lexer.line(), 1);
    EXPECT_EQ(lexer.next(), IliToken::Name);
    EXPECT_EQ(lexer.line(), 1);
    EXPECT_EQ(lexer.next(), IliToken::Explanation);
    EXPECT_EQ(lexer.line(), 5);
    EXPECT_EQ(lexer.next(), IliToken::Name);
    EXPECT_EQ(lexer.text(), "B");
    EXPECT_EQ(lexer.line(), 6);
    EXPECT_EQ(lexer.next(), IliToken::Name);
    EXPECT_EQ(lexer.line(), 8);
    EXPECT_EQ(lexer.next(), IliToken::End);
}

TEST(LexerLines, ASlashBeforeALineFeedInsideAnExplanationStillCountsIt) {
    // Inside an explanation a slash might begin the closing pair, so the character after it is
    // looked at separately; if that is a line feed, it must count all the same. The X behind the
    // real end shows that the single slash closed nothing.
    IliLexer lexer("// a/\nb //X");
    EXPECT_EQ(lexer.next(), IliToken::Explanation);
    EXPECT_EQ(lexer.line(), 2);
    EXPECT_EQ(lexer.next(), IliToken::Name);
}

TEST(LexerDiagnostics, IllegalCharactersAreNotedAndSkipped) {
    testing::internal::CaptureStderr();
    // The carriage return is not a blank: it separates A from B but is reported. "<" and "+" are
    // reported too, because here they do not begin an arrow or a signed number.
    EXPECT_EQ(lex("A\rB ? / ' \" <x +"), (Tokens{"Name:A", "Name:B", "Name:x"}));
    std::string expected;
    // One message for each character, not one for a run of them, hence seven equal lines.
    for (int i = 0; i < 7; ++i) expected += "unzul\xC3\xA4ssige Zeichen\n";  // CR ? / ' " < +
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
}

TEST(LexerDiagnostics, UnterminatedExplanationIsNotedWithItsLineThenEndFollows) {
    testing::internal::CaptureStderr();
    IliLexer lexer("A\n// never\nclosed /");
    EXPECT_EQ(lexer.next(), IliToken::Name);
    EXPECT_EQ(lexer.next(), IliToken::Explanation);
    EXPECT_EQ(lexer.next(), IliToken::End);
    // Asking again after the end gives the end again.
    EXPECT_EQ(lexer.next(), IliToken::End);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Zeile 3: Dateiende in einer Erkl\xC3\xA4rung\n");
}

TEST(LexerLimits, TokensAndCommentsOfAnyLengthReadFine) {
    const std::string longName(100000, 'a');
    const std::string longComment = "!!" + std::string(50000, '=') + "\n";
    const std::string longExplanation = "//" + std::string(40000, 'x') + "//";
    const std::string blanks(30000, ' ');
    // The name runs straight into the explanation without a blank, so it has to end at the slashes
    // and not at a length limit.
    IliLexer lexer(longComment + blanks + longName + longExplanation + " 1");
    EXPECT_EQ(lexer.next(), IliToken::Name);
    // The full length must come back: a name cut or split at some buffer size would be shorter.
    EXPECT_EQ(lexer.text().size(), longName.size());
    EXPECT_EQ(lexer.next(), IliToken::Explanation);
    EXPECT_EQ(lexer.next(), IliToken::PosNumber);
    EXPECT_EQ(lexer.line(), 2);
}

}  // namespace
