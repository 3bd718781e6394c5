/*
 * Builds the SQL fragments and message texts that concern names. Names come in as code page 1252;
 * quoteIdentifier turns them into UTF-8 for SQL, and quotedNames and createTableStatement go
 * through it. The message functions leave names unquoted and unconverted, so their results are for
 * people and must not be put into a statement.
 */
#include "engine/identifiers.h"

#include "basics/textconv.h"

namespace engine {

std::string quoteIdentifier(const std::string& name) {
    std::string utf8 = cp1252ToUtf8(name);
    std::string quoted;
    quoted.reserve(utf8.size() + 2);
    quoted.push_back('"');
    // Looking at single bytes is enough: in UTF-8 each byte of a multi-byte character is 0x80 or
    // above and cannot be mistaken for a quote. The name a"b comes out as "a""b".
    for (char c : utf8) {
        if (c == '"') quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

std::string nameProblem(const std::string& name, const char* what) {
    if (name.empty()) return std::string(what) + " ohne Namen";
    // The message shows the name only up to the NUL, since c_str() ends there; the dots stand for
    // the rest.
    if (name.find('\0') != std::string::npos)
        return std::string(what) + " <" + name.c_str() +
               "...>: der Name enth\xE4lt ein Nullzeichen";
    return {};
}

std::string joinedNames(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
    return text;
}

// The suffix goes in as it is, outside the quotes: a and b with " ASC" give "a" ASC, "b" ASC.
std::string quotedNames(const std::vector<std::string>& names, const char* suffix) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i ? ", " : "") + quoteIdentifier(names[i]) + suffix;
    return text;
}

std::string indexAction(const std::string& table, const std::string& index,
                        const std::vector<std::string>& columns) {
    return "Index <" + index + "> der Tabelle <" + table + "> (" + joinedNames(columns) +
           ") erstellen";
}

EngineError indexFailure(const EngineError& error, const std::string& index,
                         const std::vector<std::string>& columns) {
    // Only duplicates are reworded, and they keep their error number, so callers can still tell
    // them apart.
    if (error.number() != kDuplicateKey) return error;
    return EngineError(kDuplicateKey, duplicateKeyDescription(index, columns));
}

// Only the column names are quoted here; the table and the types go in unchanged, so the caller
// must have quoted the table already.
std::string createTableStatement(const std::string& quotedTable,
                                 const std::vector<std::pair<std::string, std::string>>& columns) {
    std::string sql = "CREATE TABLE " + quotedTable + " (";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + quoteIdentifier(columns[i].first) + " " + columns[i].second;
    return sql + ")";
}

std::string duplicateKeyDescription(const std::string& index,
                                    const std::vector<std::string>& columns) {
    return "Index <" + index + "> nicht erstellt: die Spalten (" + joinedNames(columns) +
           ") haben doppelte Werte";
}

const char* sqlTypeName(ColumnType type) {
    switch (type) {
        case ColumnType::Integer:
            return "SMALLINT";
        case ColumnType::Long:
            return "INTEGER";
        case ColumnType::Double:
            return "DOUBLE";
        case ColumnType::Date:
            return "DATE";
        case ColumnType::Text:
            return "TEXT";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn when a new type is not handled.
    return "TEXT";
}

}  // namespace engine
