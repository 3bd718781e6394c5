// Checks and converts the texts and dates handed to a record set into typed cell values. It knows
// nothing of any engine, so every backend refuses exactly the same values with the same words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/engine.h"

namespace engine {

// One cell of a pending row. Text cells hold UTF-8, the form every backend stores; a date is a
// text cell "YYYY-MM-DD". The text buffer is kept across rows so that a hot loop does not
// allocate.
struct Cell {
    enum class Kind : std::uint8_t { Null, Whole, Real, Text };
    Kind kind = Kind::Null;
    std::int64_t whole = 0;
    double real = 0.0;
    std::string text;
};

enum class Refusal : std::uint8_t {
    None,
    NotANumber,
    NotWhole,
    OutOfRange,
    NotADate,
    DateIntoNumber,
    NulInText
};

// Both leave the cell untouched unless they answer Refusal::None.
Refusal convertText(ColumnType type, std::string_view text, Cell& cell);
Refusal convertDate(ColumnType type, const DateValue& date, Cell& cell);

bool isValidDate(const DateValue& date);
// Exactly "YYYY-MM-DD" of a valid date.
bool parseIsoDate(std::string_view text, DateValue& out);
// "YYYY-MM-DD" of a valid date; also used to show an invalid one in a message.
std::string formatDate(const DateValue& date);

// The engine failure description of a refusal (code page 1252): names the value, the column and
// its declared type, e.g. "Wert <abc> ist keine Zahl (Spalte <Flaeche>, Typ DOUBLE)".
std::string refusalDescription(Refusal refusal, ColumnType type, std::string_view value,
                               const std::string& column, const char* declaredType);

}  // namespace engine
