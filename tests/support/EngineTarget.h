// The target of an end-to-end conversion on either engine, read back through one interface, so
// that one table of cases holds for both: an SQLite file in the test's folder, or a schema of
// its own on the test server. Names in SQL given here are quoted ("T_Zone"), which both
// engines read the same; PostgreSQL finds the tables through the schema on its search path.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "PgQuery.h"
#include "TempDir.h"

enum class EngineKind { Sqlite, Postgres };

const char* engineName(EngineKind kind);
// Whether the tests can use the engine here (PostgreSQL needs KOLVARI_TEST_PG_URI).
bool engineAvailable(EngineKind kind);

class EngineTarget {
public:
    // fileBase: the SQLite file's name in dir without extension (the proposed target of a
    // transfer file "fileBase.itf").
    EngineTarget(EngineKind kind, const TempDir& dir, const std::string& fileBase);

    EngineKind kind() const { return kind_; }
    // The TARGET argument of kolvari and the options that go with it.
    const std::string& target() const { return target_; }
    std::vector<std::string> options() const;
    // How the run names the target in its question.
    std::string shownName() const;
    // The schema on the server (PostgreSQL only).
    std::string schema() const { return schema_ ? schema_->name() : ""; }

    std::vector<std::string> query(const std::string& sql) const;
    std::string queryOne(const std::string& sql) const;
    // Runs statements as another program would.
    void execute(const std::string& sql) const;

    // The tables of the target, sorted.
    std::vector<std::string> tables() const;
    // "name|Kind" per column in order; Kind is the engine layer's type ("Integer", "Long",
    // "Double", "Date", "Text") when the declared type is exactly the engine's name for it,
    // else "?" and the declared type.
    std::vector<std::string> columns(const std::string& table) const;
    // "name|unique|column,column" per index, sorted by name; the name without the table's
    // name that qualifies it.
    std::vector<std::string> indexes(const std::string& table) const;
    // The whole index names as the engine keeps them.
    std::vector<std::string> indexNames() const;
    // SQLite's integrity check; a server keeps its own house.
    bool intact() const;

private:
    EngineKind kind_;
    std::string target_;
    std::unique_ptr<PgTestSchema> schema_;
    std::string queryUri_;                // the server URI with the schema on the search path
    std::unique_ptr<PgSession> session_;  // on queryUri_, for every look into the target
};
