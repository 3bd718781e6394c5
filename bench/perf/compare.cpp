// Compares two SQLite databases table by table: the same tables, the same columns with the same
// declared types, the same row counts, the same indexes and (unless --counts) the same rows.
//
//   kv_perf_compare [--counts] A.sqlite B.sqlite
//
// Prints one line per table and exits 0 when everything matches, 1 otherwise. It checks that the
// floor program stores what a conversion stores.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// One connection serves both files: main() opens A as schema main and attaches B as schema other,
// so the helpers below reach either file through a schema name.
sqlite3* db = nullptr;

// Exits with 2, which keeps a failed run apart from the 1 that means the databases differ.
[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "kv_perf_compare: %s: %s\n", what.c_str(), sqlite3_errmsg(db));
    std::exit(2);
}

// Reads the whole result into memory as text, with NULL turned into "<null>", so it suits the
// catalogue and the count queries here rather than table contents. A statement without rows, such
// as ATTACH, gives an empty vector.
std::vector<std::vector<std::string>> query(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) die(sql);
    std::vector<std::vector<std::string>> rows;
    int rc;
    // rc outlives the loop because an error ends it just as the last row does; only SQLITE_DONE
    // means the result is complete.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const unsigned char* t = sqlite3_column_text(st, i);
            row.emplace_back(t ? reinterpret_cast<const char*>(t) : "<null>");
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) die(sql);
    sqlite3_finalize(st);
    return rows;
}

// A quote inside an identifier is doubled: a"b becomes "a""b".
std::string quoted(const std::string& name) {
    std::string q = "\"";
    for (char c : name) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string literal(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        if (c == '\'') q += '\'';
        q += c;
    }
    return q + "'";
}

// Maps each name to its CREATE text. SQLite's own objects are left out; among them are the
// automatic indexes, whose sql is NULL.
std::map<std::string, std::string> objects(const char* schema, const char* type) {
    std::map<std::string, std::string> found;
    for (auto& row :
         query(std::string("SELECT name, coalesce(sql, '') FROM ") + schema +
               ".sqlite_master WHERE type = '" + type + "' AND name NOT LIKE 'sqlite_%'"))
        found[row[0]] = row[1];
    return found;
}

// Gives text such as "id INTEGER, Art INTEGER, " in column order, so the same columns in another
// order count as a difference.
std::string columnsOf(const char* schema, const std::string& table) {
    std::string text;
    for (auto& row : query(std::string("SELECT name, type FROM pragma_table_info(") +
                           literal(table) + ", '" + schema + "')"))
        text += row[0] + " " + row[1] + ", ";
    return text;
}

long long single(const std::string& sql) { return std::stoll(query(sql).at(0).at(0)); }

}  // namespace

int main(int argc, char** argv) {
    bool countsOnly = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--counts") == 0) {
        countsOnly = true;
        first = 2;
    }
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: kv_perf_compare [--counts] A.sqlite B.sqlite\n");
        return 2;
    }
    if (sqlite3_open_v2(argv[first], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        die(std::string("open ") + argv[first]);
    query("ATTACH DATABASE " + literal(argv[first + 1]) + " AS other");

    bool same = true;
    auto tablesA = objects("main", "table"), tablesB = objects("other", "table");
    // The union of both name sets, so a table missing on either side is reported, and the output
    // is sorted by name.
    std::set<std::string> names;
    for (auto& [n, s] : tablesA) names.insert(n);
    for (auto& [n, s] : tablesB) names.insert(n);
    long long total = 0;
    for (const std::string& name : names) {
        if (!tablesA.count(name) || !tablesB.count(name)) {
            std::printf("%-40s only in %s\n", name.c_str(), tablesA.count(name) ? "A" : "B");
            same = false;
            continue;
        }
        const std::string a = "main." + quoted(name), b = "other." + quoted(name);
        const long long countA = single("SELECT count(*) FROM " + a);
        const long long countB = single("SELECT count(*) FROM " + b);
        total += countA;
        std::string verdict = "same";
        // Columns are compared first because EXCEPT fails on differing column counts and pairs
        // columns by position. Counts come next: EXCEPT drops duplicates, so one row held twice in
        // A and once in B would leave both differences empty.
        if (columnsOf("main", name) != columnsOf("other", name)) {
            verdict =
                "COLUMNS DIFFER: " + columnsOf("main", name) + "| " + columnsOf("other", name);
        } else if (countA != countB) {
            verdict = "COUNTS DIFFER";
        } else if (!countsOnly) {
            // EXCEPT works in one direction, so it runs both ways: with rows {1, 2} in A and {2,
            // 3} in B, each side has one row of its own. It treats two NULLs as equal.
            const long long onlyA = single("SELECT count(*) FROM (SELECT * FROM " + a +
                                           " EXCEPT SELECT * FROM " + b + ")");
            const long long onlyB = single("SELECT count(*) FROM (SELECT * FROM " + b +
                                           " EXCEPT SELECT * FROM " + a + ")");
            if (onlyA || onlyB)
                verdict = "ROWS DIFFER: " + std::to_string(onlyA) + " only in A, " +
                          std::to_string(onlyB) + " only in B";
        }
        if (verdict != "same") same = false;
        std::printf("%-40s %10lld %10lld  %s\n", name.c_str(), countA, countB, verdict.c_str());
    }
    auto indexesA = objects("main", "index"), indexesB = objects("other", "index");
    if (indexesA != indexesB) {
        same = false;
        // This loop covers indexes that B lacks or defines with other SQL text; the next covers
        // only names absent from A, so no index is printed twice.
        for (auto& [n, s] : indexesA)
            if (!indexesB.count(n) || indexesB[n] != s)
                std::printf("index %s differs\n", n.c_str());
        for (auto& [n, s] : indexesB)
            if (!indexesA.count(n)) std::printf("index %s only in B\n", n.c_str());
    }
    // The table count covers the names of both files, while the row and index totals are those of
    // A.
    std::printf("%zu tables, %lld rows, %zu indexes: %s\n", names.size(), total, indexesA.size(),
                same ? "same" : "DIFFERENT");
    sqlite3_close(db);
    return same ? 0 : 1;
}
