/*
 * Checks how a transfer line is split into tokens and how the marks of ItfCodes are applied.
 * `setLine` splits with the codes valid at that moment, after which tokens are fetched by index,
 * with the keyword at 0. A token may be undefined: `isNull` reports it and `get` throws, so
 * callers ask first. Blank marks are not part of the splitting; `decodeBlanks` replaces them in a
 * separate step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basics/bxex.h"
#include "itf/LineTokenizer.h"

namespace {

// The tokens of a line, undefined ones shown as "<null>".
std::vector<std::string> tokensOf(const LineTokenizer& t) {
    std::vector<std::string> out;
    for (int i = 0; i < t.size(); ++i)
        out.push_back(t.isNull(i) ? "<null>" : std::string(t.get(i)));
    return out;
}

struct SplitCase {
    const char* line;
    std::vector<std::string> tokens;
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }
};

class LineTokenizerSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LineTokenizerSplit, YieldsTheValues) {
    LineTokenizer t;
    t.setLine(GetParam().line);
    EXPECT_EQ(tokensOf(t), GetParam().tokens);
}

// Blanks and tabs separate, a lone CR does not. The undefined mark is a token by itself at a
// token's start, so "@x" gives an undefined value and "x", but inside a token, as in "a@b", it is
// plain text. Blank marks stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineTokenizerSplit,
    ::testing::Values(SplitCase{"OBJE 1 a", {"OBJE", "1", "a"}},
                      SplitCase{"  OBJE \t\t 1    a  \t", {"OBJE", "1", "a"}}, SplitCase{"", {}},
                      SplitCase{"   \t  ", {}}, SplitCase{"OBJE @ x", {"OBJE", "<null>", "x"}},
                      SplitCase{"OBJE @x", {"OBJE", "<null>", "x"}},
                      SplitCase{"OBJE @@", {"OBJE", "<null>", "<null>"}},
                      SplitCase{"OBJE a@b", {"OBJE", "a@b"}},
                      SplitCase{"OBJE Haupt_strasse", {"OBJE", "Haupt_strasse"}},
                      SplitCase{"OBJE @", {"OBJE", "<null>"}},
                      SplitCase{"OBJE \xE4\xF6\xFC", {"OBJE", "\xE4\xF6\xFC"}},
                      SplitCase{"OBJE\ra", {"OBJE\ra"}}));

TEST(LineTokenizer, TheModelsUndefinedMarkHoldsFromTheNextLineOn) {
    LineTokenizer t;
    t.setLine("OBJE @ \" x");
    ItfCodes codes;
    codes.undefined = '"';
    t.setCodes(codes);
    // The line was split before the new codes came, so its "@" is still undefined and its quote
    // still a value.
    EXPECT_EQ(tokensOf(t), (std::vector<std::string>{"OBJE", "<null>", "\"", "x"}));
    t.setLine("OBJE @ \" \"x a\"");
    // Now the roles are swapped: "@" is text, the quote before x splits off as undefined, and the
    // one at the end of a" belongs to its token.
    EXPECT_EQ(tokensOf(t), (std::vector<std::string>{"OBJE", "@", "<null>", "<null>", "x", "a\""}));
}

TEST(ItfCodes, BlankMarksBecomeBlanksWithoutCopyingTextsThatHoldNone) {
    ItfCodes codes;
    std::string buffer;
    const std::string plain = "Rohr";
    // Equal data pointers show that the result refers to the argument's own characters. The
    // argument therefore has to outlive the result.
    EXPECT_EQ(codes.decodeBlanks(plain, buffer).data(), plain.data());
    EXPECT_EQ(codes.decodeBlanks("Rohr_(SO)_", buffer), "Rohr (SO) ");
    codes.blank = '^';
    EXPECT_EQ(codes.decodeBlanks("a_b^c", buffer), "a_b c");
    // A blank as the blank mark leaves nothing to replace, and the underscore has lost its
    // meaning.
    codes.blank = ' ';
    EXPECT_EQ(codes.decodeBlanks("a_b", buffer), "a_b");
}

TEST(LineTokenizer, GetOfAnUndefinedTokenThrowsWithItsIndex) {
    LineTokenizer t;
    t.setLine("OBJE 1 @ x");
    try {
        (void)t.get(2);
        FAIL() << "no exception";
    } catch (const EXili& e) {
        EXPECT_EQ(e.number, 7);
        EXPECT_EQ(e.getMessage(), "Wert 2 ist NULL");
        EXPECT_EQ(e.className, "LineTokenizer");
        EXPECT_EQ(e.methodName, "get");
    }
    // The tokenizer stays usable.
    EXPECT_EQ(t.get(3), "x");
}

// Tokens 0 and 1 exist. Other indexes, negative ones too, behave like an undefined value, so a
// caller can ask for a missing column without comparing with `size()` first.
TEST(LineTokenizer, AnIndexPastTheLastTokenIsUndefined) {
    LineTokenizer t;
    t.setLine("OBJE 1");
    for (int index : {2, 3, 1000, -1}) {
        EXPECT_TRUE(t.isNull(index)) << index;
        try {
            (void)t.get(index);
            FAIL() << "no exception for " << index;
        } catch (const EXili& e) {
            EXPECT_EQ(e.number, 7);
            EXPECT_EQ(e.getMessage(), "Wert " + std::to_string(index) + " ist NULL");
        }
    }
}

TEST(LineTokenizer, ALaterLineReplacesEveryToken) {
    LineTokenizer t;
    t.setLine("OBJE 1 2 3 4 5 6");
    // Seven tokens are followed by one; index 1 must not show the "1" of the earlier line.
    t.setLine("ELIN");
    EXPECT_EQ(tokensOf(t), std::vector<std::string>{"ELIN"});
    EXPECT_TRUE(t.isNull(1));
}

TEST(LineTokenizer, KeepsItsOwnCopyOfTheLine) {
    LineTokenizer t;
    std::string line = "OBJE 17";
    t.setLine(line);
    // The new text has the same length, so it can overwrite the old characters in place. A
    // tokenizer that merely pointed at them would now return "YY".
    line.assign("XXXX YY");
    EXPECT_EQ(t.get(1), "17");
}
}  // namespace
