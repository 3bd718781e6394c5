/*
 * Cuts the text of an INTERLIS model into tokens, one for each call of next(), until
 * IliToken::End. next() skips white space and comments and hands words, numbers and explanations
 * to helpers, which all leave pos_ just behind what they read. What a token carries is left in
 * text_, number_ and decimals_, and tokens without such a value do not reset them, so they are to
 * be read according to the token just returned and before the next call. Illegal characters and an
 * unclosed explanation are reported on stderr and do not stop the scan.
 */
#include "interlis/iliLexer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace {

struct Keyword {
    const char* spelling;
    IliToken token;
};

// Read in both directions: keywordTable finds the token for a spelling, iliTokenName the spelling
// for a token. The array size has to match the number of entries, since missing ones would be
// filled with null spellings that keywordTable cannot turn into keys.
constexpr std::array<Keyword, 51> kKeywords{{
    {"ANY", IliToken::ANY},
    {"ARCS", IliToken::ARCS},
    {"AREA", IliToken::AREA},
    {"BASE", IliToken::BASE},
    {"BLANK", IliToken::BLANK},
    {"CODE", IliToken::CODE},
    {"CONTINUE", IliToken::CONTINUE},
    {"CONTOUR", IliToken::CONTOUR},
    {"COORD2", IliToken::COORD2},
    {"COORD3", IliToken::COORD3},
    {"DATE", IliToken::DATE},
    {"DEFAULT", IliToken::DEFAULT},
    {"DEGREES", IliToken::DEGREES},
    {"DERIVATIVES", IliToken::DERIVATIVES},
    {"DIM1", IliToken::DIM1},
    {"DIM2", IliToken::DIM2},
    {"DOMAIN", IliToken::DOMAIN},
    {"END", IliToken::END},
    {"FIX", IliToken::FIX},
    {"FONT", IliToken::FONT},
    {"FORMAT", IliToken::FORMAT},
    {"FREE", IliToken::FREE},
    {"GRADS", IliToken::GRADS},
    {"HALIGNMENT", IliToken::HALIGNMENT},
    {"I16", IliToken::I16},
    {"I32", IliToken::I32},
    {"IDENT", IliToken::IDENT},
    {"LINEATTR", IliToken::LINEATTR},
    {"LINESIZE", IliToken::LINESIZE},
    {"MODEL", IliToken::MODEL},
    {"NO", IliToken::NO},
    {"OPTIONAL", IliToken::OPTIONAL},
    {"OVERLAPS", IliToken::OVERLAPS},
    {"PERIPHERY", IliToken::PERIPHERY},
    {"POLYLINE", IliToken::POLYLINE},
    {"RADIANS", IliToken::RADIANS},
    {"STRAIGHTS", IliToken::STRAIGHTS},
    {"SURFACE", IliToken::SURFACE},
    {"TABLE", IliToken::TABLE},
    {"TEXT", IliToken::TEXT},
    {"TID", IliToken::TID},
    {"TIDSIZE", IliToken::TIDSIZE},
    {"TOPIC", IliToken::TOPIC},
    {"TRANSFER", IliToken::TRANSFER},
    {"UNDEFINED", IliToken::UNDEFINED},
    {"VALIGNMENT", IliToken::VALIGNMENT},
    {"VERTEX", IliToken::VERTEX},
    {"VERTEXINFO", IliToken::VERTEXINFO},
    {"VIEW", IliToken::VIEW},
    {"WITH", IliToken::WITH},
    {"WITHOUT", IliToken::WITHOUT},
}};

// Built on the first call and deliberately not deleted, so it stays usable while static objects
// are being destroyed. The string_view keys point at the literals in kKeywords, which live as long
// as the program.
const std::unordered_map<std::string_view, IliToken>& keywordTable() {
    static const auto* table = [] {
        auto* t = new std::unordered_map<std::string_view, IliToken>();
        for (const Keyword& k : kKeywords) t->emplace(k.spelling, k.token);
        return t;
    }();
    return *table;
}

// Only ASCII counts: bytes from 0x80 up are never part of a token.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a character that isHexDigit accepts: 'b' gives 'b' - 'a' + 10 = 11, and anything else
// would give a meaningless number.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

}  // namespace

const char* iliTokenName(IliToken token) {
    switch (token) {
        // End is the end of the text and not the keyword END, which is found in the table below.
        case IliToken::End:
            return "end of input";
        case IliToken::Name:
            return "Name";
        case IliToken::PosNumber:
            return "PosNumber";
        case IliToken::Number:
            return "Number";
        case IliToken::HexNumber:
            return "HexNumber";
        case IliToken::Explanation:
            return "Explanation";
        case IliToken::Arrow:
            return "->";
        case IliToken::BackArrow:
            return "<-";
        case IliToken::DotDot:
            return "..";
        case IliToken::Dot:
            return ".";
        case IliToken::Comma:
            return ",";
        case IliToken::Equals:
            return "=";
        case IliToken::Semicolon:
            return ";";
        case IliToken::Colon:
            return ":";
        case IliToken::Star:
            return "*";
        case IliToken::LBracket:
            return "[";
        case IliToken::RBracket:
            return "]";
        case IliToken::LParen:
            return "(";
        case IliToken::RParen:
            return ")";
        case IliToken::Greater:
            return ">";
        default:
            break;
    }
    // Keywords are searched one by one, so only their spelling in the table has to be maintained.
    // A token in neither place gives "?".
    for (const Keyword& k : kKeywords)
        if (k.token == token) return k.spelling;
    return "?";
}

IliLexer::IliLexer(std::string text) : input_(std::move(text)) {}

// Inside the switch, continue goes on with the next character, while break means that no token
// starts here and leads to the report below. At the end of the text each further call returns End
// again.
IliToken IliLexer::next() {
    const std::size_t size = input_.size();
    while (pos_ < size) {
        const char c = input_[pos_];
        // The lookahead is a NUL at the end of the text, which matches none of the two-character
        // tokens.
        const char la = pos_ + 1 < size ? input_[pos_ + 1] : '\0';
        if (isLetter(c)) return scanWord();
        // A sign belongs to a number only if a digit follows directly. So "-5" is scanned as a
        // number, while "->" reaches the switch and becomes an arrow.
        if (isDigit(c) || ((c == '+' || c == '-') && isDigit(la))) return scanNumber();
        switch (c) {
            case ' ':
            case '\t':
                ++pos_;
                continue;
            case '\n':
                ++line_;
                ++pos_;
                continue;
            case '/':
                if (la == '/') {
                    pos_ += 2;
                    skipExplanation();
                    // The content of an explanation is not kept; clearing the text prevents an
                    // earlier name from being taken for it.
                    text_.clear();
                    return IliToken::Explanation;
                }
                break;
            case '!':
                if (la == '!') {
                    // The comment ends before the line feed, which is then counted as white space.
                    while (pos_ < size && input_[pos_] != '\n') ++pos_;
                    continue;
                }
                break;
            case '-':
                if (la == '>') {
                    pos_ += 2;
                    return IliToken::Arrow;
                }
                break;
            case '<':
                if (la == '-') {
                    pos_ += 2;
                    return IliToken::BackArrow;
                }
                break;
            case '.':
                if (la == '.') {
                    pos_ += 2;
                    return IliToken::DotDot;
                }
                ++pos_;
                return IliToken::Dot;
            case ',':
                ++pos_;
                return IliToken::Comma;
            case '=':
                ++pos_;
                return IliToken::Equals;
            case ';':
                ++pos_;
                return IliToken::Semicolon;
            case ':':
                ++pos_;
                return IliToken::Colon;
            case '*':
                ++pos_;
                return IliToken::Star;
            case '[':
                ++pos_;
                return IliToken::LBracket;
            case ']':
                ++pos_;
                return IliToken::RBracket;
            case '(':
                ++pos_;
                return IliToken::LParen;
            case ')':
                ++pos_;
                return IliToken::RParen;
            case '>':
                ++pos_;
                return IliToken::Greater;
            default:
                break;
        }
        // Reached by unknown characters and by a lone '/', '!', '-' or '<'. One byte is skipped at
        // a time, so a two-byte UTF-8 letter is reported twice.
        noteIllegal();
        ++pos_;
    }
    return IliToken::End;
}

IliToken IliLexer::scanWord() {
    const std::size_t start = pos_;
    // Keywords are written in capitals and digits only: other words need no lookup.
    bool mayBeKeyword = true;
    while (pos_ < input_.size() &&
           (isLetter(input_[pos_]) || isDigit(input_[pos_]) || input_[pos_] == '_')) {
        // Digits leave the flag alone because keywords such as COORD2 and I16 contain them.
        if ((input_[pos_] >= 'a' && input_[pos_] <= 'z') || input_[pos_] == '_')
            mayBeKeyword = false;
        ++pos_;
    }
    const std::string_view word(input_.data() + start, pos_ - start);
    if (mayBeKeyword) {
        const auto& keywords = keywordTable();
        if (auto it = keywords.find(word); it != keywords.end()) return it->second;
    }
    // Only a name stores its text; a keyword returns above and leaves text_ as it was.
    text_.assign(word);
    return IliToken::Name;
}

// Expects pos_ on a digit, or on a sign with a digit behind it, as next() has checked.
IliToken IliLexer::scanNumber() {
    const std::size_t size = input_.size();
    const std::size_t start = pos_;
    const char first = input_[pos_];
    // Without a hex digit after the "x" this is no hex number: "0xg" gives the number 0 and then
    // the name "xg".
    if (first == '0' && pos_ + 2 < size && (input_[pos_ + 1] == 'x' || input_[pos_ + 1] == 'X') &&
        isHexDigit(input_[pos_ + 2])) {
        pos_ += 2;
        // Summed up in a double, so long input cannot overflow an integer; values are exact up to
        // 2^53. "0x1F" gives 1, then 1 * 16 + 15 = 31.
        double value = 0;
        while (pos_ < size && isHexDigit(input_[pos_]))
            value = value * 16 + hexValue(input_[pos_++]);
        number_ = value;
        decimals_ = 0;
        return IliToken::HexNumber;
    }
    const bool sign = first == '+' || first == '-';
    if (sign) ++pos_;
    while (pos_ < size && isDigit(input_[pos_])) ++pos_;
    bool fraction = false;
    decimals_ = 0;
    // The point counts only with a digit behind it. In "1..5" the number ends after the 1, and the
    // two points become a DotDot token.
    if (pos_ + 1 < size && input_[pos_] == '.' && isDigit(input_[pos_ + 1])) {
        fraction = true;
        ++pos_;
        const std::size_t fractionStart = pos_;
        while (pos_ < size && isDigit(input_[pos_])) ++pos_;
        // Limited before the cast, so that a very long fraction still fits an int.
        decimals_ = static_cast<int>(std::min<std::size_t>(pos_ - fractionStart, 1000));
    }
    // A decimal point whatever the locale; from_chars takes no "+".
    const char* from = input_.data() + start + (first == '+' ? 1 : 0);
    // When the value is out of range, from_chars leaves number_ unchanged, still holding an
    // earlier number, which is why the error has to be handled.
    const auto [end, error] = std::from_chars(from, input_.data() + pos_, number_);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Hundreds of digits: infinity or zero, as strtod gives them.
        const std::string digits(input_, start, pos_ - start);
        number_ = std::strtod(digits.c_str(), nullptr);
    }
    // A scale factor: "S" and a whole exponent of ten ("1S10" is 10 000 000 000). A scaled
    // number is never taken for a plain whole number (a text length, a code).
    const std::size_t scaleAt = pos_;
    // pos_ moves only once a digit of the exponent has been found. "1Sx" therefore gives the
    // number 1 and then the name "Sx".
    if (pos_ + 1 < size && input_[pos_] == 'S') {
        std::size_t at = pos_ + 1;
        const bool negative = input_[at] == '-';
        // The sign is stepped over only if another character follows, which keeps the access in
        // the next line inside the text.
        if ((input_[at] == '+' || negative) && at + 1 < size) ++at;
        if (isDigit(input_[at])) {
            int exponent = 0;
            while (at < size && isDigit(input_[at])) {
                // Further digits are read but no longer counted once the exponent has reached
                // 10000, so it stays below 100000 and cannot overflow.
                if (exponent < 10000) exponent = exponent * 10 + (input_[at] - '0');
                ++at;
            }
            pos_ = at;
            // The scale moves the decimal point: "1.25S1" is 12.5 with 2 - 1 = 1 decimal, and
            // "1.25S-2" is 0.0125 with 2 + 2 = 4. The result is kept between 0 and 1000.
            decimals_ =
                negative ? std::min(decimals_ + exponent, 1000) : std::max(decimals_ - exponent, 0);
            // The digits are parsed again with the exponent, "1.25S-2" as "1.25e-2", which rounds
            // once instead of multiplying an already rounded value. As from points behind a
            // leading "+", from_chars accepts the text.
            const std::string scaled =
                std::string(from, static_cast<const char*>(input_.data() + scaleAt)) + "e" +
                (negative ? "-" : "") + std::to_string(exponent);
            const auto parsed =
                std::from_chars(scaled.data(), scaled.data() + scaled.size(), number_);
            if (parsed.ec == std::errc::result_out_of_range)
                number_ = std::strtod(scaled.c_str(), nullptr);
            return IliToken::Number;
        }
    }
    // Only plain digits give PosNumber: "5" does, while "+5" and "5.0" are Number even though the
    // value is the same.
    return sign || fraction ? IliToken::Number : IliToken::PosNumber;
}

// Everything up to the next "//" belongs to the explanation. Each "/" is read together with
// the character after it, which ends the explanation only if it is a second "/".
void IliLexer::skipExplanation() {
    const std::size_t size = input_.size();
    while (pos_ < size) {
        const char c = input_[pos_++];
        if (c == '\n') {
            ++line_;
        } else if (c == '/') {
            // A single "/" as the last character closes nothing, so the explanation counts as
            // unfinished.
            if (pos_ >= size) break;
            const char d = input_[pos_++];
            if (d == '/') return;
            // The line feed was consumed together with the "/" before it, so the branch above
            // never sees it and it must be counted here.
            if (d == '\n') ++line_;
        }
    }
    // Only a message: the caller still returns Explanation, and the call after that returns End.
    std::fprintf(stderr, "Zeile %d: Dateiende in einer Erkl\xC3\xA4rung\n",
                 static_cast<int>(line_));
}

void IliLexer::noteIllegal() { std::fputs("unzul\xC3\xA4ssige Zeichen\n", stderr); }
