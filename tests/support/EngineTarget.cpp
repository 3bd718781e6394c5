/*
 * Answers the same questions about a converted database on SQLite and PostgreSQL, in one text form
 * that the same expectations can be held against. The constructor fixes the engine, and the other
 * methods branch on it: SQLite goes through free functions that take the file's path, PostgreSQL
 * through one session that is kept. The catalogue readers ask each engine in its own SQL, then
 * bring type names, index names and sort order to a common form. The PostgreSQL schema is only
 * named and cleared here, so something else has to create it before its tables can be read.
 */
#include "EngineTarget.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

#include "SqliteQuery.h"

namespace {

// The match is exact, case included: "INTEGER" on SQLite and "integer" on PostgreSQL both give
// "Long", while "VARCHAR" comes back as "?VARCHAR", so an unexpected type shows up in a failed
// comparison.
std::string kindOfDeclared(EngineKind kind, const std::string& declared) {
    static const char* const kSqlite[][2] = {{"SMALLINT", "Integer"},
                                             {"INTEGER", "Long"},
                                             {"DOUBLE", "Double"},
                                             {"DATE", "Date"},
                                             {"TEXT", "Text"}};
    static const char* const kPostgres[][2] = {{"smallint", "Integer"},
                                               {"integer", "Long"},
                                               {"double precision", "Double"},
                                               {"date", "Date"},
                                               {"text", "Text"}};
    // Both tables need the same number of entries, since the conditional yields one array
    // reference only when the array types agree.
    const auto& names = kind == EngineKind::Sqlite ? kSqlite : kPostgres;
    for (const auto& entry : names)
        if (declared == entry[0]) return entry[1];
    return "?" + declared;
}

// Strips the prefix only at the very start: with table "T_Zone", "T_Zone.ix" becomes "ix", and a
// name without the prefix stays whole.
std::string unqualified(const std::string& table, const std::string& index) {
    const std::string prefix = table + ".";
    return index.rfind(prefix, 0) == 0 ? index.substr(prefix.size()) : index;
}

// Makes an SQL literal by doubling quotes, so O'Neil becomes 'O''Neil'. The SQLite queries below
// build table names into their text with it, where the PostgreSQL ones bind parameters.
std::string sqlText(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    return quoted + "'";
}

std::string queryOneOf(const std::vector<std::string>& rows, const std::string& sql) {
    if (rows.size() != 1) throw std::runtime_error("expected one row of " + sql);
    return rows[0];
}

}  // namespace

const char* engineName(EngineKind kind) {
    return kind == EngineKind::Sqlite ? "sqlite" : "postgres";
}

bool engineAvailable(EngineKind kind) {
    return kind == EngineKind::Sqlite || !testServerUri().empty();
}

EngineTarget::EngineTarget(EngineKind kind, const TempDir& dir, const std::string& fileBase)
    : kind_(kind) {
    if (kind == EngineKind::Sqlite) {
        target_ = dir.file(fileBase + ".sqlite");
        return;
    }
    target_ = testServerUri();
    if (target_.empty()) throw std::runtime_error("no test server (KOLVARI_TEST_PG_URI)");
    // Must come before the query URI, which contains the schema's name.
    schema_ = std::make_unique<PgTestSchema>(target_);
    // The URI may already carry parameters, which decides between "?" and "&". "%3D" is an encoded
    // "=", needed because the option's value itself contains one. The schema name consists of
    // lower-case letters, digits and underscores, so it needs neither quoting nor encoding.
    queryUri_ = target_ + (target_.find('?') == std::string::npos ? "?" : "&") +
                "options=-csearch_path%3D" + schema_->name();
    // Connects only at the first query. Being declared after schema_, the session is destroyed
    // first, so its connection is closed before the schema is dropped.
    session_ = std::make_unique<PgSession>(queryUri_);
}

std::vector<std::string> EngineTarget::options() const {
    if (kind_ == EngineKind::Sqlite) return {};
    return {"--schema", schema_->name()};
}

std::string EngineTarget::shownName() const {
    return kind_ == EngineKind::Sqlite ? target_ : target_ + " (Schema " + schema_->name() + ")";
}

std::vector<std::string> EngineTarget::query(const std::string& sql) const {
    // The leading "::" picks the free function; without it the call would resolve to this method.
    return kind_ == EngineKind::Sqlite ? ::query(target_, sql) : session_->query(sql);
}

std::string EngineTarget::queryOne(const std::string& sql) const {
    return kind_ == EngineKind::Sqlite ? ::queryOne(target_, sql)
                                       : queryOneOf(session_->query(sql), sql);
}

void EngineTarget::execute(const std::string& sql) const {
    if (kind_ == EngineKind::Sqlite) {
        sqlite3* db = nullptr;
        char* message = nullptr;
        int rc = sqlite3_open(target_.c_str(), &db);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        // The text is copied before the message is freed and the connection closed, as both calls
        // invalidate their source. When opening fails there is no message, and the connection's
        // own error text is used.
        std::string text = message ? message : (db ? sqlite3_errmsg(db) : "");
        sqlite3_free(message);
        sqlite3_close(db);
        if (rc != SQLITE_OK) throw std::runtime_error("cannot run " + sql + ": " + text);
        return;
    }
    // One statement at a time: bound statements are single ones.
    size_t start = 0;
    // "A; B;" is sent as "A" and " B". Pieces of only blanks and newlines are skipped, such as the
    // rest after a last semicolon. A failing statement throws, with the ones before it already
    // run.
    while (start < sql.size()) {
        size_t end = sql.find(';', start);
        if (end == std::string::npos) end = sql.size();
        const std::string statement = sql.substr(start, end - start);
        if (statement.find_first_not_of(" \n") != std::string::npos) session_->query(statement);
        start = end + 1;
    }
}

std::vector<std::string> EngineTarget::tables() const {
    if (kind_ == EngineKind::Sqlite)
        return ::query(target_,
                       "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    // The "C" collation sorts by bytes, as SQLite does by default; a server's language-dependent
    // order could differ for mixed case or underscores.
    return session_->query(
        "SELECT tablename FROM pg_tables WHERE schemaname = $1 ORDER BY tablename COLLATE \"C\"",
        {schema_->name()});
}

std::vector<std::string> EngineTarget::columns(const std::string& table) const {
    // quote_ident keeps mixed-case names intact in the cast to regclass, and that cast fails for
    // an unknown table, so the query throws. Dropped columns remain in pg_attribute and have to be
    // filtered out, as do system columns, whose numbers are not positive.
    std::vector<std::string> rows =
        kind_ == EngineKind::Sqlite
            ? ::query(target_, "SELECT name, type FROM pragma_table_info(" + sqlText(table) +
                                   ") ORDER BY cid")
            : session_->query(
                  "SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
                  "WHERE a.attrelid = (quote_ident($1) || '.' || quote_ident($2))::regclass "
                  "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
                  {schema_->name(), table});
    for (std::string& row : rows) {
        // The last bar is the separator, so a bar within a column name survives: "a|b|TEXT"
        // becomes "a|b|Text".
        const size_t bar = row.rfind('|');
        row = row.substr(0, bar) + "|" + kindOfDeclared(kind_, row.substr(bar + 1));
    }
    return rows;
}

std::vector<std::string> EngineTarget::indexes(const std::string& table) const {
    // PostgreSQL would show a boolean as "t" or "f", hence the CASE that gives 1 or 0 as SQLite
    // does. The ordinality keeps the columns in the order of the index key, not of the table.
    std::vector<std::string> rows =
        kind_ == EngineKind::Sqlite
            ? ::query(target_,
                      "SELECT il.name, il.[unique], group_concat(ii.name) FROM "
                      "pragma_index_list(" +
                          sqlText(table) +
                          ") il, "
                          "pragma_index_info(il.name) ii GROUP BY il.name ORDER BY il.name")
            : session_->query(
                  "SELECT i.relname, CASE WHEN x.indisunique THEN 1 ELSE 0 END, "
                  "string_agg(a.attname, ',' ORDER BY k.ord) FROM pg_index x "
                  "JOIN pg_class i ON i.oid = x.indexrelid "
                  "CROSS JOIN LATERAL unnest(x.indkey) WITH ORDINALITY k(attnum, ord) "
                  "JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum "
                  "WHERE x.indrelid = (quote_ident($1) || '.' || quote_ident($2))::regclass "
                  "GROUP BY i.relname, x.indisunique ORDER BY i.relname COLLATE \"C\"",
                  {schema_->name(), table});
    for (std::string& row : rows) {
        // Here the name comes first, so the first bar ends it: "T_Zone.ix|0|A,B" becomes
        // "ix|0|A,B".
        const size_t bar = row.find('|');
        row = unqualified(table, row.substr(0, bar)) + row.substr(bar);
    }
    // Removing prefixes can upset the order of the query: for table "T", "T.z" sorts before "a",
    // but "z" after it.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<std::string> EngineTarget::indexNames() const {
    if (kind_ == EngineKind::Sqlite)
        return ::query(target_,
                       "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name");
    return session_->query(
        "SELECT indexname FROM pg_indexes WHERE schemaname = $1 ORDER BY indexname "
        "COLLATE \"C\"",
        {schema_->name()});
}

bool EngineTarget::intact() const {
    // For PostgreSQL the result is true without asking the server.
    return kind_ == EngineKind::Postgres || ::queryOne(target_, "PRAGMA integrity_check") == "ok";
}
