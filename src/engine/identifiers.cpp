#include "engine/identifiers.h"

#include "basics/textconv.h"

namespace engine {

std::string quoteIdentifier(const std::string& name) {
    std::string utf8 = cp1252ToUtf8(name);
    std::string quoted;
    quoted.reserve(utf8.size() + 2);
    quoted.push_back('"');
    for (char c : utf8) {
        if (c == '"') quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

std::string nameProblem(const std::string& name, const char* what) {
    if (name.empty()) return std::string(what) + " ohne Namen";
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
    return "TEXT";
}

}  // namespace engine
