/*
 * Runs one SQL statement on a read-only connection opened for that call alone and turns its rows
 * into texts. queryOne() builds on query() and throws unless exactly one row came back.
 */
#include "SqliteQuery.h"

#include <sqlite3.h>

#include <stdexcept>

std::vector<std::string> query(const std::string& databaseFile, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databaseFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close; even a failed
        // open usually leaves a handle that must be closed.
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + databaseFile + ": " + message);
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error("bad query " + sql + ": " + message);
    }
    std::vector<std::string> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            if (i) row += "|";
            const unsigned char* text = sqlite3_column_text(stmt, i);
            // A row of 1, NULL and x becomes "1|NULL|x".
            row += text ? reinterpret_cast<const char*>(text) : "NULL";
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

std::string queryOne(const std::string& databaseFile, const std::string& sql) {
    auto rows = query(databaseFile, sql);
    if (rows.size() != 1) throw std::runtime_error("expected one row of " + sql);
    return rows[0];
}
