// Keeps the schema table of a new file short while its schema is made in one transaction.
//
// Each CREATE TABLE or CREATE INDEX makes SQLite read the new entry back from the schema table
// (sqlite_master) to add it to its picture of the schema, and it finds it by a scan of the whole
// table: the hundredth object is read back among a hundred rows, the thousandth among a thousand,
// so that a model's schema takes time quadratic in its number of tables and indexes (a fifth of
// SQLite's time for a municipality's 600 objects, most of it for a model of thousands).
//
// The rows of the objects made before are parked here meanwhile, in memory, and the table keeps
// only its newest row (so that new rows are numbered on from it). They are put back, byte for
// byte and with their row ids, before anything else reads the table and before the transaction
// commits: the committed table is the very one SQLite would have written. SQLite's picture of the
// schema, which it keeps in memory and reads from the table only when it loads a schema, is not
// touched meanwhile; should it load the schema anyway (after a failure), the rows are put back and
// it is made to load it again before the next change.
//
// The transaction is the safety: while rows are parked nothing is committed (a commit hook turns
// a commit then into a rollback), and a kill or a rollback leaves the file as it was before.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace engine::sqlite {

class ParkedSchemaRows {
public:
    ParkedSchemaRows() = default;
    ParkedSchemaRows(const ParkedSchemaRows&) = delete;
    ParkedSchemaRows& operator=(const ParkedSchemaRows&) = delete;

    // From here on the rows of db's main schema may be parked (a new file no other program
    // writes to). Installs the commit hook; nothing happens while it is not enabled.
    void enable(sqlite3* db);
    bool enabled() const { return db_ != nullptr; }
    bool any() const { return !rows_.empty(); }

    // Before a schema change inside a transaction: SQLite must still know the parked objects.
    // Returns an SQLite result code (SQLITE_OK, or that of putting the rows back).
    int beforeChange();
    // After a successful CREATE TABLE or CREATE INDEX inside the transaction: parks the table's
    // rows once enough have come since the last time. A failure to park leaves them in the table
    // and parks no more. Any other change reads and changes older rows: restore() before it.
    void afterChange();
    // Puts every parked row back. Returns SQLITE_OK or the code of the failure, after which the
    // transaction must be rolled back (the commit hook sees to it).
    int restore();
    // The transaction was rolled back: the parked rows went with it.
    void forget() { rows_.clear(); }

private:
    // A value of the table as SQLite stored it: its type, and its number or its bytes.
    struct Value {
        int type = SQLITE_NULL;
        std::int64_t number = 0;
        double real = 0;
        std::string bytes;
    };
    struct Row {
        std::int64_t rowid = 0;
        Value values[5];  // type, name, tbl_name, rootpage, sql
    };
    int park();
    int putBack(bool reload);
    int writable(bool on, bool reload = false);
    static int refuseCommit(void* self);

    sqlite3* db_ = nullptr;
    std::vector<Row> rows_;
    std::string sentinel_;  // a parked table's name: still known to SQLite?
    int sinceParked_ = 0;
    bool disabled_ = false;
};

}  // namespace engine::sqlite
