#include "engine/sqlite_schema.h"

#include "basics/textconv.h"

namespace engine::sqlite {
namespace {

std::string columnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? utf8ToCp1252(reinterpret_cast<const char*>(text)) : std::string();
}

void bindName(Connection& connection, sqlite3_stmt* statement, const std::string& utf8) {
    int rc = sqlite3_bind_text(statement, 1, utf8.data(), static_cast<int>(utf8.size()),
                               SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) connection.raiseSqlite(rc, "Tabellenname binden");
}

}  // namespace

std::optional<std::string> findTable(Connection& connection, const std::string& name) {
    checkName(connection, name, "Tabelle");
    const std::string what = "Tabelle <" + name + "> suchen";
    // SQLite's own schema lookup is a hash (without regard to case, like the query below), while
    // the query scans the whole schema: asking it first, and keeping the spellings the
    // connection knows, keeps a model of many thousand tables, each looked up before it is made
    // and again when its rows are written, from taking time quadratic in their number.
    connection.requireOpen();
    const std::string utf8 = cp1252ToUtf8(name);
    if (sqlite3_table_column_metadata(connection.handle(), "main", utf8.c_str(), nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr) != SQLITE_OK)
        return std::nullopt;
    if (std::optional<std::string> known = connection.knownSpelling(utf8))
        return utf8ToCp1252(*known);
    // Made by another program since the names were read.
    Statement statement = connection.prepare(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", what);
    bindName(connection, statement.get(), utf8);
    int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) {
        std::string spelling = columnText(statement.get(), 0);
        connection.tableMade(cp1252ToUtf8(spelling));
        return spelling;
    }
    if (rc != SQLITE_DONE) connection.raiseSqlite(rc, what);
    return std::nullopt;
}

bool hasColumn(Connection& connection, const std::string& table, const std::string& column) {
    connection.requireOpen();
    return sqlite3_table_column_metadata(connection.handle(), "main", cp1252ToUtf8(table).c_str(),
                                         cp1252ToUtf8(column).c_str(), nullptr, nullptr, nullptr,
                                         nullptr, nullptr) == SQLITE_OK;
}

std::vector<ColumnInfo> tableColumns(Connection& connection, const std::string& table) {
    if (const Connection::DeclaredColumns* made = connection.madeColumns(table)) {
        std::vector<ColumnInfo> columns;
        for (const auto& [name, declared] : *made)
            columns.push_back({name, declared, columnTypeOfDeclared(declared)});
        return columns;
    }
    const std::string what = "Spalten der Tabelle <" + table + "> lesen";
    ReusedStatement statement =
        connection.reuse("SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid", what);
    bindName(connection, statement.get(), cp1252ToUtf8(table));
    std::vector<ColumnInfo> columns;
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        ColumnInfo info;
        info.name = columnText(statement.get(), 0);
        info.declared = columnText(statement.get(), 1);
        info.type = columnTypeOfDeclared(info.declared);
        info.primaryKey = sqlite3_column_int(statement.get(), 2) != 0;
        columns.push_back(std::move(info));
    }
    if (rc != SQLITE_DONE) connection.raiseSqlite(rc, what);
    return columns;
}

void raiseNoTable(Connection& connection, const std::string& name) {
    connection.raise(kNotFound, "Tabelle <" + name + "> nicht gefunden in der Datenbank <" +
                                    connection.path() + ">");
}

}  // namespace engine::sqlite
