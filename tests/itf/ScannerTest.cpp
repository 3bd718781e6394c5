/*
 * Checks how a byte stream becomes logical lines with a keyword code. `open` already delivers the
 * first line; `hasLine`, `code` and `line` describe the current one, and `next` moves on.
 * `readText`, called on the keyword line of a block, replaces the current line by the block's
 * joined text with the code BLOCK_END. Other tests cover continuation marks, line numbers, byte
 * positions, length limits and the amount of input pulled from the stream.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "MessageLog.h"
#include "itf/Scanner.h"

namespace {

// The defaulted comparison and the output operator below let GoogleTest compare and print whole
// lists of lines.
struct ScannedLine {
    int code;
    std::string text;
    int lineNumber;
    bool operator==(const ScannedLine&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ScannedLine& l) {
    return os << "{" << l.code << ", \"" << l.text << "\", " << l.lineNumber << "}";
}

// Every test runs with several block sizes, so that lines, CR LF pairs and continuation marks
// fall across block boundaries.
class ScannerTest : public ::testing::TestWithParam<std::size_t> {
protected:
    // Reads logical lines with next() until the end.
    std::vector<ScannedLine> scan(const std::string& content) {
        // An earlier scan leaves the stream at its end with its state bits set, and `str` doesn't
        // reset those.
        in_.clear();
        in_.str(content);
        // A fresh scanner for each call, so a test can scan twice. It stays in the member so that
        // the state after the last line can be examined.
        scanner_ = std::make_unique<Scanner>(GetParam());
        scanner_->open(in_);
        std::vector<ScannedLine> lines;
        std::string text;
        while (scanner_->hasLine()) {
            const int code = scanner_->getLine(text);
            // The number has to be read before `next`. For a joined line it is that of its last
            // physical line.
            lines.push_back({code, text, scanner_->lineNumber()});
            scanner_->next();
        }
        return lines;
    }

    std::istringstream in_;
    std::unique_ptr<Scanner> scanner_;
    MessageLog log_;
};

// With size 1 a boundary falls between any two characters; 2, 3 and 7 move it through CR LF pairs,
// marks and keywords.
INSTANTIATE_TEST_SUITE_P(BlockSizes, ScannerTest,
                         ::testing::Values(1, 2, 3, 7, Scanner::defaultBlockSize));

TEST_P(ScannerTest, EmptyFileHasNoLineAndCountsOne) {
    EXPECT_TRUE(scan("").empty());
    EXPECT_FALSE(scanner_->hasLine());
    EXPECT_EQ(scanner_->lineNumber(), 1);
    // Filled beforehand to show that getLine empties the text at the end instead of leaving the
    // old one.
    std::string text = "old";
    EXPECT_EQ(scanner_->getLine(text), Scanner::NONE);
    EXPECT_EQ(text, "");
}

TEST_P(ScannerTest, FileEndingWithLineFeedCountsOneMore) {
    const auto lines = scan("MODL M\nEMOD\nENDE\n");
    EXPECT_EQ(lines, (std::vector<ScannedLine>{{Scanner::MODL, "MODL M", 1},
                                               {Scanner::EMOD, "EMOD", 2},
                                               {Scanner::ENDE, "ENDE", 3}}));
    // The line feed after ENDE begins a fourth line, which is empty and not delivered.
    EXPECT_EQ(scanner_->lineNumber(), 4);
    // At the end, next keeps reporting no line.
    scanner_->next();
    EXPECT_FALSE(scanner_->hasLine());
}

TEST_P(ScannerTest, LastLineWithoutLineFeedIsDelivered) {
    const auto lines = scan("EMOD\nENDE");
    EXPECT_EQ(lines,
              (std::vector<ScannedLine>{{Scanner::EMOD, "EMOD", 1}, {Scanner::ENDE, "ENDE", 2}}));
}

TEST_P(ScannerTest, CodesComeFromTheFirstFourCharacters) {
    // Case and leading blanks matter: "scnt" and "  OBJE" have no code, while "OBJEKT 1" counts as
    // OBJE because the rest is not looked at. "OBJ" is too short.
    const auto lines = scan("scnt\nOBJEKT 1\nOBJ\n\n////\nTABLX\n  OBJE\n");
    std::vector<int> codes;
    for (const auto& l : lines) codes.push_back(l.code);
    EXPECT_EQ(codes,
              (std::vector<int>{Scanner::OTHER, Scanner::OBJE, Scanner::OTHER, Scanner::OTHER,
                                Scanner::BLOCK_END, Scanner::TABL, Scanner::OTHER}));
}

TEST_P(ScannerTest, ContinuationJoinsLinesAndCountsBoth) {
    // The mark is removed, as are CONT and the one blank after it: "OBJE 1 a" and "b c" give "OBJE
    // 1 ab c", with the number 2 of the second line.
    const auto lines = scan("OBJE 1 a\\\nCONT b c\nETAB\n");
    EXPECT_EQ(lines, (std::vector<ScannedLine>{{Scanner::OBJE, "OBJE 1 ab c", 2},
                                               {Scanner::ETAB, "ETAB", 3}}));
    EXPECT_TRUE(log_.messages.empty());
}

TEST_P(ScannerTest, ContinuationKeepsBlanksBeforeTheMarkAndDropsThoseAfterIt) {
    // The two blanks before the mark are part of the value; the three after it go with the mark.
    const auto lines = scan("OBJE 1  \\   \nCONT x\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "OBJE 1  x");
}

TEST_P(ScannerTest, ContinuationMayGoOnOverSeveralLines) {
    const auto lines = scan("OBJE 1\\\nCONT 2\\\nCONT 3\r\nETAB\n");
    EXPECT_EQ(lines, (std::vector<ScannedLine>{{Scanner::OBJE, "OBJE 123", 3},
                                               {Scanner::ETAB, "ETAB", 4}}));
}

TEST_P(ScannerTest, ContinuationMarkBeforeCrLfCounts) {
    const auto lines = scan("OBJE 1 \\\r\nCONT 2\r\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "OBJE 1 2");
}

TEST_P(ScannerTest, TextAfterTheLastMarkMeansNoContinuation) {
    // The mark counts just as the last character apart from blanks. Without a continuation, the
    // CONT line stands alone and has no code of its own.
    const auto lines = scan("OBJE a\\b\nCONT x\n");
    EXPECT_EQ(lines, (std::vector<ScannedLine>{{Scanner::OBJE, "OBJE a\\b", 1},
                                               {Scanner::OTHER, "CONT x", 2}}));
}

TEST_P(ScannerTest, TheModelsContinuationMarkHoldsFromTheNextLineOn) {
    // `open` has read the first line while the backslash was still the mark, so its backquote
    // stays text. After the change the second line is joined and the backslash at its end is text,
    // so ETAB is not drawn in.
    in_.str("OBJE 1 a`\nOBJE 2 b`\nCONT c\\\nETAB\n");
    Scanner s(GetParam());
    s.open(in_);
    EXPECT_EQ(s.line(), "OBJE 1 a`");
    s.setContinuationMark('`');
    s.next();
    EXPECT_EQ(s.line(), "OBJE 2 bc\\");
    EXPECT_EQ(s.lineNumber(), 3);
    s.next();
    EXPECT_EQ(s.code(), Scanner::ETAB);
    EXPECT_TRUE(log_.messages.empty());
}

TEST_P(ScannerTest, ContinuationLineWithoutContIsReportedAndKeptWhole) {
    const auto lines = scan("MODL M\nOBJE 1 \\\nxyz 2\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, "OBJE 1 xyz 2");
    EXPECT_EQ(log_.messages,
              std::vector<std::string>{"Zeile 3: Fortsetzungszeile ohne Kennung <CONT >"});
    EXPECT_EQ(log_.errors(), 1);
}

TEST_P(ScannerTest, DescriptionBlockIsJoinedWithoutSeparator) {
    // "////rest" closes the block as well, since four characters decide. The scanner then stands
    // on that line, number 4, and `next` goes to MTID.
    in_.str("SCNT\nerste Zeile\n\tzweite\n////rest\nMTID M\n");
    Scanner s(GetParam());
    s.open(in_);
    ASSERT_EQ(s.code(), Scanner::SCNT);
    s.readText();
    std::string text;
    EXPECT_EQ(s.getLine(text), Scanner::BLOCK_END);
    EXPECT_EQ(text, "erste Zeile\tzweite");
    EXPECT_EQ(s.lineNumber(), 4);
    s.next();
    EXPECT_EQ(s.code(), Scanner::MTID);
}

TEST_P(ScannerTest, ModelTextBlockKeepsItsLineBreaks) {
    in_.str("MOTR\r\nMODEL M !! comment\r\nTOPIC T =\r\n////\r\n");
    Scanner s(GetParam());
    s.open(in_);
    // The line breaks lie between the lines: the text gets no LF before the closing line, and CR
    // LF becomes a plain LF.
    s.readText(Scanner::TextJoin::lineFeed);
    EXPECT_EQ(s.code(), Scanner::BLOCK_END);
    EXPECT_EQ(s.line(), "MODEL M !! comment\nTOPIC T =");
}

TEST_P(ScannerTest, BlockTakesLinesVerbatim) {
    // No continuation handling and no line codes inside a block.
    in_.str("SCNT\nab \\\nENDE\n////\n");
    Scanner s(GetParam());
    s.open(in_);
    s.readText();
    EXPECT_EQ(s.line(), "ab \\ENDE");
    EXPECT_TRUE(log_.messages.empty());
}

TEST_P(ScannerTest, UnclosedBlockEndsTheInput) {
    // Without a closing line there is no text to deliver: the scanner is at its end, with position
    // -1.
    in_.str("SCNT\nab\ncd\n");
    Scanner s(GetParam());
    s.open(in_);
    s.readText();
    EXPECT_FALSE(s.hasLine());
    EXPECT_EQ(s.position(), -1);
}

TEST_P(ScannerTest, CrLfBecomesLfButALoneCrStays) {
    // The lone CR LF at the end is an empty line with the code OTHER, not the end of input.
    const auto lines = scan("OBJE a\r\nOBJE b\rc\n\r\n");
    EXPECT_EQ(lines, (std::vector<ScannedLine>{{Scanner::OBJE, "OBJE a", 1},
                                               {Scanner::OBJE, "OBJE b\rc", 2},
                                               {Scanner::OTHER, "", 3}}));
}

TEST_P(ScannerTest, CtrlZEndsTheInput) {
    // The literal is split because a hex escape takes in as many hex digits as follow, and the E
    // of ENDE is one. The "j" in the next literal isn't, so that one needs no split.
    EXPECT_EQ(scan("EMOD\n\x1A"
                   "ENDE\n"),
              (std::vector<ScannedLine>{{Scanner::EMOD, "EMOD", 1}}));
    // The text before Ctrl-Z is still delivered as a line, although no line feed ends it.
    EXPECT_EQ(scan("ENDE\x1Ajunk\n"), (std::vector<ScannedLine>{{Scanner::ENDE, "ENDE", 1}}));
}

TEST_P(ScannerTest, LongLinesSpanManyBlocks) {
    const std::string value(10000, 'x');
    const auto lines = scan("OBJE " + value + "\r\nETAB\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "OBJE " + value);
}

TEST_P(ScannerTest, PositionIsTheByteOffsetOfTheNextUnreadCharacter) {
    // CR and LF count as bytes although they are not delivered: 6 for the SCNT line, then 3 and 6
    // up to 15, then 7 more for "MTID M" up to 22. That is the file's length, but -1 comes with
    // the `next` that finds no further line.
    in_.str("SCNT\r\nx\r\n////\r\nMTID M\n");
    Scanner s(GetParam());
    EXPECT_EQ(s.position(), 0);  // no input yet
    s.open(in_);
    EXPECT_EQ(s.position(), 6);
    s.readText();
    EXPECT_EQ(s.position(), 6 + 3 + 6);
    s.next();
    EXPECT_EQ(s.position(), 22);
    s.next();
    EXPECT_FALSE(s.hasLine());
    EXPECT_EQ(s.position(), -1);
}

// A logical line longer than the scanner keeps is read to its end and marked, not kept; the
// lines after it read as usual. The limit here is 10 characters.
TEST_P(ScannerTest, LinesLongerThanTheLimitAreMarkedAndPassed) {
    // "OBJE 12345" has exactly 10 characters. Joined parts count together without CONT: "OBJE 12"
    // and "345" make 10, with "3456" 11. A mark beyond the tenth character still continues the
    // line, so the part dropped has to be examined too. A lone CR ends no line, which makes the
    // last input one long line. An afterLine of 0 stands for no further line.
    struct Case {
        const char* what;
        std::string input;
        bool tooLong;
        int firstLine;      // where the first line began, by the scanner
        std::string after;  // the line after the first, and its number
        int afterLine;
    } cases[] = {
        {"exactly the limit", "OBJE 12345\nETAB\n", false, 1, "ETAB", 2},
        {"exactly the limit before CR LF", "OBJE 12345\r\nETAB\n", false, 1, "ETAB", 2},
        {"one more", "OBJE 123456\nETAB\n", true, 1, "ETAB", 2},
        {"joined up to the limit", "OBJE 12\\\nCONT 345\nETAB\n", false, 1, "ETAB", 3},
        {"joined beyond it", "OBJE 12\\\nCONT 3456\nETAB\n", true, 1, "ETAB", 3},
        {"cut before its mark, still continued", "OBJE 1234567890 \\\nCONT x\\ \nCONT y\nETAB\n",
         true, 1, "ETAB", 4},
        {"cut, a mark inside the part dropped is no continuation", "OBJE 123456\\78\nETAB\n", true,
         1, "ETAB", 2},
        {"without a line end", "OBJE 1234567890", true, 1, "", 0},
        {"every line of a file without line feeds", std::string("SCNT\r") + std::string(40, 'x'),
         true, 1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        in_.clear();
        in_.str(c.input);
        // The second argument is the limit in characters.
        Scanner s(GetParam(), 10);
        s.open(in_);
        ASSERT_TRUE(s.hasLine());
        EXPECT_EQ(s.tooLong(), c.tooLong);
        EXPECT_EQ(s.firstLineNumber(), c.firstLine);
        // The beginning survives the cut, so the keyword of an overlong line can still be read.
        EXPECT_EQ(s.line().substr(0, 4), c.input.substr(0, 4));
        EXPECT_LE(s.line().size(), 10u);
        s.next();
        EXPECT_EQ(s.hasLine(), c.afterLine != 0);
        // The mark belongs to the current line and is gone after `next`.
        EXPECT_FALSE(s.tooLong());
        EXPECT_EQ(s.line(), c.after);
        if (c.afterLine != 0) {
            EXPECT_EQ(s.lineNumber(), c.afterLine);
        }
    }
    // The scanner only marks such lines; a message is up to its user.
    EXPECT_TRUE(log_.messages.empty());
}

TEST_P(ScannerTest, TextBlocksLongerThanTheirLimitAreMarkedAndTheirEndFound) {
    // The text is length - 2 letters, a line feed and "b", so the joined length equals `length`: 9
    // and 10 fit, 11 and 100 don't. The line feed put in between counts towards the limit.
    for (const int length : {9, 10, 11, 100}) {
        SCOPED_TRACE(length);
        in_.clear();
        in_.str("SCNT\n" + std::string(static_cast<size_t>(length) - 2, 'a') +
                "\nb\n////\nMTID M\n");
        Scanner s(GetParam(), 10);
        s.open(in_);
        s.readText(Scanner::TextJoin::lineFeed);
        EXPECT_EQ(s.code(), Scanner::BLOCK_END);
        EXPECT_EQ(s.tooLong(), length > 10);
        // For a block this is the first line of its text, after the SCNT line.
        EXPECT_EQ(s.firstLineNumber(), 2);
        EXPECT_LE(s.line().size(), 10u);
        s.next();
        EXPECT_EQ(s.line(), "MTID M");
        EXPECT_FALSE(s.tooLong());
    }
}

TEST(ScannerLookup, EveryKeywordHasItsCode) {
    // The order matters: the codes are expected to run from 1 in this sequence, so a keyword moved
    // here fails the test.
    const char* keywords[] = {"SCNT", "MOTR", "MTID", "ENDE", "////", "MODL", "EMOD", "TOPI",
                              "ETOP", "TABL", "ETAB", "OBJE", "PERI", "STPT", "ELIN", "LIPT",
                              "ARCP", "EFLA", "EDGE", "EEDG", "LATT", "TABA", "SOBJ", "ETBA"};
    int code = 1;
    for (const char* k : keywords) EXPECT_EQ(Scanner::lookup(k), code++) << k;
    // The lookup wants exactly four characters, so "OBJEX" has no code here even though a line
    // beginning that way is an OBJE line.
    for (const char* other : {"", "OBJ", "OBJEX", "obje", "CONT", "Obje"})
        EXPECT_EQ(Scanner::lookup(other), Scanner::OTHER) << other;
}

}  // namespace

namespace {

// A stream that counts how many bytes its reader has pulled from it.
class CountingBuffer : public std::streambuf {
public:
    explicit CountingBuffer(std::string content) : content_(std::move(content)) {}
    std::size_t pulled = 0;

protected:
    // Hands out at most what is left. Returning fewer characters than asked for is how the stream
    // learns of the end.
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        const std::size_t take =
            std::min<std::size_t>(static_cast<std::size_t>(n), content_.size() - pulled);
        content_.copy(s, take, pulled);
        pulled += take;
        return static_cast<std::streamsize>(take);
    }
    // No characters are buffered for single reads, so data comes through xsgetn alone, where
    // `pulled` is counted.
    int_type underflow() override { return traits_type::eof(); }

private:
    std::string content_;
};

TEST(ScannerInput, ReadsInBlocksAndNoFurtherThanItNeeds) {
    std::string content = "SCNT\nx\n////\nMTID M\n";
    // A million characters without a line feed follow the 19 bytes of the header. Reading ahead
    // for a line end would pull in all of them.
    content += std::string(1000000, 'x');
    CountingBuffer buffer(content);
    std::istream in(&buffer);
    Scanner s(4096);
    s.open(in);
    s.readText();
    s.next();
    EXPECT_EQ(s.code(), Scanner::MTID);
    // The header lies in the first block, and delivering the MTID line must not ask for a second
    // one.
    EXPECT_EQ(buffer.pulled, 4096u);
}

}  // namespace
