#include "engine/value_conversion.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "basics/textconv.h"

namespace engine {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The plain decimal forms a transfer file writes: [sign] digits [. digits] [e [sign] digits],
// with at least one mantissa digit; tells a decimal in a whole-number column from no number.
bool isDecimalNumber(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponentDigits = 0;
        while (i < text.size() && isDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == text.size();
}

// A number starts, after at most one sign, with a digit or a decimal point; that keeps out
// what from_chars would take beside plain decimals ("inf", "nan") and a second sign. A leading
// "+", which from_chars does not take, is dropped.
bool startsLikeANumber(std::string_view text, std::string_view& number) {
    const size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (text.size() <= sign || !(isDigit(text[sign]) || text[sign] == '.')) return false;
    number = text[0] == '+' ? text.substr(1) : text;
    return true;
}

Refusal parseWhole(ColumnType type, std::string_view text, std::int64_t& out) {
    std::string_view number;
    std::int64_t value = 0;
    std::from_chars_result result{nullptr, std::errc::invalid_argument};
    if (startsLikeANumber(text, number))
        result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) return Refusal::OutOfRange;
    if (result.ec != std::errc() || result.ptr != number.data() + number.size())
        return isDecimalNumber(text) ? Refusal::NotWhole : Refusal::NotANumber;
    const bool small = type == ColumnType::Integer;
    const std::int64_t low =
        small ? std::numeric_limits<std::int16_t>::min() : std::numeric_limits<std::int32_t>::min();
    const std::int64_t high =
        small ? std::numeric_limits<std::int16_t>::max() : std::numeric_limits<std::int32_t>::max();
    if (value < low || value > high) return Refusal::OutOfRange;
    out = value;
    return Refusal::None;
}

// The fixed notation the writer hands over ("600000.123457") converted without from_chars:
// when the digits, read as a whole number, stay below 2^53 and at most 22 follow the point,
// both that number and the power of ten are exact doubles, so one division rounds correctly
// and gives the very double from_chars would. Anything else is left to from_chars.
bool parseFixedFast(std::string_view number, double& out) {
    static constexpr double kPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t kExact = std::uint64_t{1} << 53;
    size_t i = number[0] == '-' ? 1 : 0;
    std::uint64_t digits = 0;
    size_t count = 0;
    size_t point = std::string_view::npos;
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (isDigit(c)) {
            // 16 digits stay below 10^16 < 2^64; the 2^53 check comes after the loop.
            if (++count > 16) return false;
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        } else if (c == '.' && point == std::string_view::npos) {
            point = count;
        } else {
            return false;
        }
    }
    const size_t decimals = point == std::string_view::npos ? 0 : count - point;
    if (count == 0 || digits >= kExact || decimals > 22) return false;
    const double value = static_cast<double>(digits) / kPowers[decimals];
    out = number[0] == '-' ? -value : value;
    return true;
}

Refusal parseReal(std::string_view text, double& out) {
    std::string_view number;
    if (!startsLikeANumber(text, number)) return Refusal::NotANumber;
    if (parseFixedFast(number, out)) return Refusal::None;
    double value = 0.0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value,
                                     std::chars_format::general);
    if (ec == std::errc::result_out_of_range) return Refusal::OutOfRange;
    if (ec != std::errc() || end != number.data() + number.size()) return Refusal::NotANumber;
    out = value;
    return Refusal::None;
}

void storeDate(const DateValue& date, Cell& cell) {
    cell.kind = Cell::Kind::Text;
    cell.text.assign(formatDate(date));  // keeps the cell's buffer
}

std::string rangeText(ColumnType type) {
    switch (type) {
        case ColumnType::Integer:
            return "von -32768 bis 32767";
        case ColumnType::Long:
            return "von -2147483648 bis 2147483647";
        default:
            return "des Zahlenbereichs";
    }
}

// Long values are cut in messages, which callers show with at most 510 characters.
// A NUL is shown as "\0", so that the message stays one whole text.
std::string shownValue(std::string_view value) {
    constexpr size_t kMaxShown = 80;
    std::string shown;
    for (char c : value.substr(0, kMaxShown)) {
        if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    }
    if (value.size() > kMaxShown) shown += "...";
    return shown;
}

}  // namespace

bool isValidDate(const DateValue& date) {
    if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12) return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    const int days = kDays[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
    return date.day >= 1 && date.day <= days;
}

// Exactly "YYYY-MM-DD", all digits; the date itself is checked by isValidDate.
bool parseIsoDate(std::string_view text, DateValue& out) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    int fields[3] = {0, 0, 0};
    const size_t starts[3] = {0, 5, 8};
    const size_t lengths[3] = {4, 2, 2};
    for (int f = 0; f < 3; ++f) {
        for (size_t i = starts[f]; i < starts[f] + lengths[f]; ++i) {
            if (!isDigit(text[i])) return false;
            fields[f] = fields[f] * 10 + (text[i] - '0');
        }
    }
    out = DateValue{fields[0], fields[1], fields[2]};
    return isValidDate(out);
}

std::string formatDate(const DateValue& date) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
    return buffer;
}

Refusal convertText(ColumnType type, std::string_view text, Cell& cell) {
    switch (type) {
        case ColumnType::Integer:
        case ColumnType::Long: {
            std::int64_t value = 0;
            Refusal refusal = parseWhole(type, text, value);
            if (refusal == Refusal::None) {
                cell.kind = Cell::Kind::Whole;
                cell.whole = value;
            }
            return refusal;
        }
        case ColumnType::Double: {
            double value = 0.0;
            Refusal refusal = parseReal(text, value);
            if (refusal == Refusal::None) {
                cell.kind = Cell::Kind::Real;
                cell.real = value;
            }
            return refusal;
        }
        case ColumnType::Date: {
            DateValue date;
            if (!parseIsoDate(text, date)) return Refusal::NotADate;
            storeDate(date, cell);
            return Refusal::None;
        }
        case ColumnType::Text:
            // PostgreSQL keeps no NUL in a text and SQLite's text functions end there: the
            // value would be lost or cut, so both engines refuse it alike.
            if (text.find('\0') != std::string_view::npos) return Refusal::NulInText;
            break;
    }
    cell.kind = Cell::Kind::Text;
    cell.text.clear();
    appendCp1252AsUtf8(cell.text, text);
    return Refusal::None;
}

Refusal convertDate(ColumnType type, const DateValue& date, Cell& cell) {
    if (!isValidDate(date)) return Refusal::NotADate;
    if (type != ColumnType::Date && type != ColumnType::Text) return Refusal::DateIntoNumber;
    storeDate(date, cell);
    return Refusal::None;
}

std::string refusalDescription(Refusal refusal, ColumnType type, std::string_view value,
                               const std::string& column, const char* declaredType) {
    const std::string where = " (Spalte <" + column + ">, Typ " + declaredType + ")";
    const std::string shown = "<" + shownValue(value) + ">";
    switch (refusal) {
        case Refusal::None:
            break;
        case Refusal::NotANumber:
            return "Wert " + shown + " ist keine Zahl" + where;
        case Refusal::NotWhole:
            return "Wert " + shown + " ist keine ganze Zahl" + where;
        case Refusal::OutOfRange:
            return "Wert " + shown +
                   " liegt au\xDF"
                   "erhalb " +
                   rangeText(type) + where;
        case Refusal::NotADate:
            return "Wert " + shown +
                   " ist kein g\xFC"
                   "ltiges Datum der Form JJJJ-MM-TT" +
                   where;
        case Refusal::DateIntoNumber:
            return "Datum " + shown + " passt nicht in eine Zahlenspalte" + where;
        case Refusal::NulInText:
            return "Wert " + shown + " enth\xE4lt ein Nullzeichen" + where;
    }
    return "Wert " + shown + where;
}

}  // namespace engine
