/*
 * Runs statements through libpq and turns each result row into one line of text. PgSession does
 * the work and keeps its connection between calls; pgQuery and pgQueryOne wrap a session that
 * lasts for one statement. PgTestSchema uses these short sessions to clear its schema at both ends
 * of its life, so it depends on no session of the caller.
 */
#include "PgQuery.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

// Type numbers of real and double precision. Only these are rewritten as SQLite writes reals;
// other types keep the server's text, so an integer 3 stays "3" while a double 3 becomes "3.0".
constexpr Oid kFloat4 = 700, kFloat8 = 701;

struct Clear {
    void operator()(PGresult* r) const { PQclear(r); }
};

PGconn* connect(const std::string& uri) {
    PGconn* conn = PQconnectdb(uri.c_str());
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        // libpq normally returns an object even for a failed connection. Its message must be
        // copied before PQfinish releases it.
        const std::string message = conn ? PQerrorMessage(conn) : "no memory";
        PQfinish(conn);
        throw std::runtime_error("cannot connect to the test server: " + message);
    }
    // Swallows notices, which libpq would otherwise print to stderr, for example when DROP SCHEMA
    // IF EXISTS finds nothing to drop.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return conn;
}

}  // namespace

std::string testServerUri() {
    const char* uri = std::getenv("KOLVARI_TEST_PG_URI");
    return uri ? uri : "";
}

std::string sqliteStyleReal(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    std::string text = buffer;
    // 3 prints as "3" and gets ".0"; 2.5 has its point already. The "n" leaves "nan" and "inf"
    // unchanged.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

// Only stores the URI, so a bad address shows at the first query.
PgSession::PgSession(std::string uri) : uri_(std::move(uri)) {}

PgSession::~PgSession() { PQfinish(conn_); }

std::vector<std::string> PgSession::query(const std::string& sql,
                                          const std::vector<std::string>& parameters) {
    // These pointers borrow from the parameters, which outlive the call. The lambda reads conn_
    // when it is called, so the second run uses the new connection.
    std::vector<const char*> values;
    for (const auto& p : parameters) values.push_back(p.c_str());
    auto run = [&] {
        return std::unique_ptr<PGresult, Clear>(
            PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                         values.data(), nullptr, nullptr, 0));
    };
    // Only a connection from an earlier call earns a second try; a fresh one that breaks is
    // reported as an error.
    const bool reused = conn_ != nullptr;
    if (!conn_) conn_ = connect(uri_);
    std::unique_ptr<PGresult, Clear> result = run();
    if (reused && PQstatus(conn_) == CONNECTION_BAD) {
        // Ended by the server since the last statement (a test that ends sessions).
        PQfinish(conn_);
        // Cleared first because connect may throw: the destructor would otherwise finish the same
        // connection twice.
        conn_ = nullptr;
        conn_ = connect(uri_);
        result = run();
    }
    // A missing result counts as a fatal error in libpq, so it throws here too. A command without
    // rows passes and yields an empty list.
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throw std::runtime_error("bad query " + sql + ": " + PQerrorMessage(conn_));
    std::vector<std::string> rows;
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        std::string row;
        for (int c = 0; c < PQnfields(result.get()); ++c) {
            // The bar is added before the NULL check, so the values 1, NULL and 2.5 give
            // "1|NULL|2.5".
            if (c) row += "|";
            if (PQgetisnull(result.get(), r, c)) {
                row += "NULL";
                continue;
            }
            const char* text = PQgetvalue(result.get(), r, c);
            const Oid type = PQftype(result.get(), c);
            row += type == kFloat8 || type == kFloat4 ? sqliteStyleReal(std::strtod(text, nullptr))
                                                      : std::string(text);
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> pgQuery(const std::string& uri, const std::string& sql,
                                 const std::vector<std::string>& parameters) {
    return PgSession(uri).query(sql, parameters);
}

std::string pgQueryOne(const std::string& uri, const std::string& sql,
                       const std::vector<std::string>& parameters) {
    auto rows = pgQuery(uri, sql, parameters);
    if (rows.size() != 1) throw std::runtime_error("expected one row of " + sql);
    return rows[0];
}

// Picks a name such as "kt_4711_1" from process number and counter, and clears what bears it. The
// schema itself is not created here.
PgTestSchema::PgTestSchema(const std::string& uri) : uri_(uri) {
    static std::atomic<int> counter{0};
    name_ = "kt_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    // Left over from a killed earlier process of the same number, perhaps.
    pgQuery(uri_, "DROP SCHEMA IF EXISTS \"" + name_ + "\" CASCADE");
}

PgTestSchema::~PgTestSchema() {
    // An exception leaving a destructor would end the whole test program.
    try {
        pgQuery(uri_, "DROP SCHEMA IF EXISTS \"" + name_ + "\" CASCADE");
    } catch (const std::exception&) {
        // The server may be gone in a test that stops it; the throwaway server goes anyway.
    }
}
