// Splits the text of an INTERLIS 1 model file into tokens for the model parser. At each
// position the longest token wins; on equal length keywords beat names and unsigned whole
// numbers beat signed ones. White space and "!!" comments are skipped, explanations
// ("// ... //") arrive as one token whose text is dropped. Illegal characters and an
// explanation cut off by the end of the file are noted on standard error and skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class IliToken {
    End,
    Name,
    PosNumber,
    Number,
    HexNumber,
    Explanation,
    Arrow,      // ->
    BackArrow,  // <-
    DotDot,     // ..
    Dot,
    Comma,
    Equals,
    Semicolon,
    Colon,
    Star,
    LBracket,
    RBracket,
    LParen,
    RParen,
    Greater,
    // keywords
    ANY,
    ARCS,
    AREA,
    BASE,
    BLANK,
    CODE,
    CONTINUE,
    CONTOUR,
    COORD2,
    COORD3,
    DATE,
    DEFAULT,
    DEGREES,
    DERIVATIVES,
    DIM1,
    DIM2,
    DOMAIN,
    END,
    FIX,
    FONT,
    FORMAT,
    FREE,
    GRADS,
    HALIGNMENT,
    I16,
    I32,
    IDENT,
    LINEATTR,
    LINESIZE,
    MODEL,
    NO,
    OPTIONAL,
    OVERLAPS,
    PERIPHERY,
    POLYLINE,
    RADIANS,
    STRAIGHTS,
    SURFACE,
    TABLE,
    TEXT,
    TID,
    TIDSIZE,
    TOPIC,
    TRANSFER,
    UNDEFINED,
    VALIGNMENT,
    VERTEX,
    VERTEXINFO,
    VIEW,
    WITH,
    WITHOUT,
};

// The spelling of a token kind, for messages and tests.
const char* iliTokenName(IliToken token);

class IliLexer {
public:
    // `text` is the file's content with line ends already reduced to line feeds.
    explicit IliLexer(std::string text);

    IliToken next();

    // Value of the last token: the text of a Name, the number of a number token.
    const std::string& text() const { return text_; }
    double number() const { return number_; }
    // The digits after the decimal point of the last number token, less its scale exponent
    // (never below 0): "1.50" has 2, "1.5S1" has 0.
    int decimals() const { return decimals_; }
    // The line counter: 1 plus every line feed consumed so far.
    std::int32_t line() const { return line_; }

private:
    IliToken scanWord();
    IliToken scanNumber();
    void skipExplanation();
    void noteIllegal();

    std::string input_;
    std::size_t pos_ = 0;
    std::int32_t line_ = 1;
    std::string text_;
    double number_ = 0;
    int decimals_ = 0;
};
