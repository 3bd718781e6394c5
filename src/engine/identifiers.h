// What every backend does alike with the names of tables, columns and indexes: quoting them for
// SQL, refusing names no engine can hold, and finding a column of a record set by its name.
#pragma once

#include <strings.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/engine.h"

namespace engine {

// The name in double quotes, embedded quotes doubled, converted to UTF-8: outside input can
// never change what a statement does. The name is code page 1252.
std::string quoteIdentifier(const std::string& name);

// Why a name cannot be used (empty, or holding a NUL character), or the empty text when it can;
// `what` says what is named ("Tabelle", "Spalte" ...).
std::string nameProblem(const std::string& name, const char* what);

// The names joined by ", ", as messages list the columns of an index.
std::string joinedNames(const std::vector<std::string>& names);

// The names quoted and joined by ", ", each followed by `suffix` (" ASC", say).
std::string quotedNames(const std::vector<std::string>& names, const char* suffix = "");

// The failure description of a unique index refused because its columns hold duplicates.
std::string duplicateKeyDescription(const std::string& index,
                                    const std::vector<std::string>& columns);

// The action named in the failures of making an index of a table.
std::string indexAction(const std::string& table, const std::string& index,
                        const std::vector<std::string>& columns);

// A failure of the statement making an index as the caller reads it: refused duplicates in
// the layer's words, anything else as it is.
EngineError indexFailure(const EngineError& error, const std::string& index,
                         const std::vector<std::string>& columns);

// CREATE TABLE of the (quoted, perhaps qualified) table with its columns, each with its
// declared type in the engine's words.
std::string createTableStatement(const std::string& quotedTable,
                                 const std::vector<std::pair<std::string, std::string>>& columns);

// The SQL type a column of the type is declared with on SQLite; refusals name these words on
// every engine, so that a protocol does not depend on where the rows went.
const char* sqlTypeName(ColumnType type);

// The index of `column` among `columns` (anything with a `name`), or -1. Most tables have few
// columns, and a look along them beats hashing the name; a name of another ASCII case finds
// the column too, as SQLite matches names.
template <class Column>
int findColumn(const std::vector<Column>& columns,
               const std::unordered_map<std::string, int>& byName, const std::string& column) {
    constexpr size_t kScannedColumns = 16;
    if (columns.size() <= kScannedColumns) {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name == column) return static_cast<int>(i);
    } else if (auto found = byName.find(column); found != byName.end()) {
        return found->second;
    }
    for (size_t i = 0; i < columns.size(); ++i)
        if (strcasecmp(columns[i].name.c_str(), column.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

}  // namespace engine
