// A look into a PostgreSQL database past the engine layer, the way tests read an SQLite file:
// each row of a query as one text, values joined by "|", NULL as "NULL", and numbers written as
// SQLite writes them (a double always with a decimal point), so that the same expectation holds
// for both engines.
#pragma once

#include <string>
#include <vector>

// The server the tests use: the URI in KOLVARI_TEST_PG_URI (the password comes from
// PGPASSWORD), or empty when no server is set up.
std::string testServerUri();

struct pg_conn;

// One connection to the server for many statements: a connection costs the password exchange,
// far more than a statement, and a test that reads every table of a target reads hundreds.
// A connection the server has ended is opened again for the next statement.
class PgSession {
public:
    explicit PgSession(std::string uri);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;
    // Runs one statement, values bound as parameters; throws std::runtime_error when it fails.
    std::vector<std::string> query(const std::string& sql,
                                   const std::vector<std::string>& parameters = {});

private:
    std::string uri_;
    pg_conn* conn_ = nullptr;
};

// Runs one statement on the server as another program would, in a connection of its own,
// values bound as parameters; throws std::runtime_error when it fails.
std::vector<std::string> pgQuery(const std::string& uri, const std::string& sql,
                                 const std::vector<std::string>& parameters = {});
std::string pgQueryOne(const std::string& uri, const std::string& sql,
                       const std::vector<std::string>& parameters = {});

// A schema of its own for one test, unique across the processes running tests at once, and
// removed with its tables at the end.
class PgTestSchema {
public:
    explicit PgTestSchema(const std::string& uri);
    ~PgTestSchema();
    PgTestSchema(const PgTestSchema&) = delete;
    PgTestSchema& operator=(const PgTestSchema&) = delete;
    const std::string& name() const { return name_; }

private:
    std::string uri_;
    std::string name_;
};

// A double in SQLite's text form: 15 significant digits, ".0" added to a whole number.
std::string sqliteStyleReal(double value);
