// One open SQLite database file: the handle, the settings for a bulk load, the grouped
// transaction the rows are written in, and the mapping of SQLite failures to engine failures.
// Record sets and table definitions share it with their database, so that none of them outlives
// the handle it uses; after close() they fail cleanly instead.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "basics/textconv.h"
#include "engine/engine.h"
#include "engine/gpkg_envelopes.h"
#include "engine/identifiers.h"
#include "engine/row_group.h"
#include "engine/sqlite_parked_schema.h"
#include "engine/sqlite_row_writer.h"

namespace engine::sqlite {

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// A statement the connection keeps prepared for its next use, lent out until this goes: then it
// is reset (no read stays open) and its values are cleared.
class ReusedStatement {
public:
    explicit ReusedStatement(sqlite3_stmt* statement) : statement_(statement) {}
    ReusedStatement(const ReusedStatement&) = delete;
    ReusedStatement& operator=(const ReusedStatement&) = delete;
    ~ReusedStatement() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_;
};

class Connection {
public:
    enum class Mode { Create, Open, Memory };
    // path is code page 1252, as it is shown in messages. A turn file: the connection shares
    // the file with other runs (see shareWithOtherRuns). pageSize: the page size of a new file,
    // in bytes (0: SQLite's default); a file that has pages keeps its own.
    Connection(const std::string& path, Mode mode, const std::string& turnFile = {},
               int pageSize = 0);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    // The handle once every row written behind is in (see settle()).
    sqlite3* handle() const {
        settle();
        return db_;
    }
    const std::string& path() const { return path_; }
    // Commits the open group, then closes; the handle is gone even if the commit failed.
    void close();
    // Fails with kGeneral once the database has been closed; before that, settles.
    void requireOpen() const;

    // Rows written behind: the appended rows of a table that cannot refuse a row (see
    // rowsCannotBeRefused) may be handed to the connection's writer thread, which writes them
    // in order while this thread goes on (sqlite_row_writer.h). Every other use of the
    // connection first settles: it waits until the writer has written every row handed over, so
    // that the file sees the same statements in the same order as if each row had been written
    // where it came. A row that failed there (a full disk, say) fails the use that settles, with
    // the row's own failure; nothing is written after it. KOLVARI_THREADS=1 writes every row
    // where it comes.
    void settle() const;
    // Takes the row (its cells are swapped for spare ones) when it may be written behind now,
    // else leaves it to the caller.
    bool handBehind(RowTarget& target, std::vector<Cell>& cells);
    // Counts an appended row; true once the connection has had enough for a writer thread to
    // pay: a municipality's file is written where its rows come, and needs no thread.
    bool manyRows() {
        return rowsOffered_ > kRowsBeforeBehind || ++rowsOffered_ > kRowsBeforeBehind;
    }
    static constexpr std::uint64_t kRowsBeforeBehind = 32768;
    // Whether no row appended to the table can be refused by the file: no key, index, trigger,
    // NOT NULL, CHECK or foreign key, except an integer primary key (its name in rowId, code
    // page 1252), which a row must leave to SQLite. False when it cannot be told, or when rows
    // are not written behind at all.
    bool rowsCannotBeRefused(const std::string& table, std::string& rowId);
    // Counts the changes of the schema (and rollbacks): a record set asks again after one.
    std::uint64_t schemaChanges() const { return schemaChanges_.load(std::memory_order_relaxed); }

    // Every failure leaves the layer through these: the rows stored so far are committed
    // first, so that a failure never costs stored rows.
    [[noreturn]] void raise(int number, std::string description);
    // The SQLite failure rc of the action "what" (code page 1252), with SQLite's own words.
    [[noreturn]] void raiseSqlite(int rc, const std::string& what);
    // The description raiseSqlite gives that failure.
    std::string failureOf(int rc, const std::string& what) const;

    Statement prepare(const std::string& sql, const std::string& what);
    // The same statement, prepared at its first use only: for statements the run repeats with
    // other values (a table's columns, the rows of one table to delete), whose preparing would
    // cost more than running them. One use at a time.
    ReusedStatement reuse(const std::string& sql, const std::string& what);
    // Runs a statement that changes the schema in a transaction of its own, after the rows; in
    // a schema batch, in the batch's one transaction.
    void runSchemaChange(const std::string& sql, const std::string& what);
    // The same for a change of one table (made, dropped, a column added) or of none (an index).
    void runTableChange(const std::string& sql, const std::string& what, const std::string& table) {
        settle();
        if (!table.empty()) madeColumns_.erase(asciiLower(cp1252ToUtf8(table)));
        runSchemaChange(sql, what);
    }
    // For a new file no other program writes to: while its schema changes in one transaction,
    // the schema table is kept short (sqlite_parked_schema.h).
    void keepSchemaTableShort() { parked_.enable(db_); }
    void beginSchema();
    void endSchema();
    // Rolls a schema batch back; a failure inside the batch does so by itself.
    void abortSchema() noexcept;

    // Row writing: a row is stored inside the current group; the group is committed when it is
    // big or old enough.
    void beforeRow();
    void afterRow();
    // For rows stored by one statement, after beforeRow(): how many may be, so that the group
    // is looked at after the same rows as if each were stored alone; then afterRows(their count).
    std::uint32_t rowsUntilGroupCheck() const;
    void afterRows(std::uint32_t rows);
    void commit();
    // One transaction for all rows from here to commitWhole (see Database::beginWholeLoad):
    // commit() leaves the group open, and a close without commitWhole rolls it back.
    void beginWhole();
    // `finishing` runs last inside the load's transaction, on the rows as the file holds them.
    void commitWhole(const std::function<void()>& finishing);
    bool inWhole() const { return whole_; }

    // Several runs of this program write the file side by side (a batch of files converted at
    // once). The file then has one writer at a time, and each run holds it only briefly:
    // - its schema is changed under the file's write lock, taken by the first schema batch and
    //   held until the whole load begins, so that no other run changes the tables between
    //   their check and their making;
    // - the rows of its whole load are gathered in temporary tables of this connection, one
    //   for each table written (same columns, same unique keys, so a row is refused as the
    //   file's table would refuse it), which shadow the file's tables for every statement of
    //   the load; the deletions of the load wait for the end;
    // - commitWhole takes the write lock and, in one transaction, deletes, copies the gathered
    //   rows into the file and runs `finishing`. A run that fails or is killed before leaves
    //   the file as it was. `finishing` must name the file's tables as main.NAME: the
    //   shadows are dropped only after the turn.
    // Every transaction on the file begins by taking the write lock (a view of the file that
    // another run changed could not be written). The runs take turns by a lock on the turn
    // file, which wakes the next as soon as one is done (SQLite's own waiting only looks again
    // now and then), and each waits long for its turn. The file stays in its write-ahead mode
    // when closed: the batch ends it once all are done.
    bool staging() const { return shared_ && whole_; }
    // Before rows of the table (its name as the file spells it) are written or changed in a
    // whole load that is staging.
    void stage(const std::string& table);
    // A deletion of a staging load, made when its rows are copied.
    void deleteWhenCopying(const std::string& table, const std::string& column,
                           const std::string& value);

    // The tables' names as the schema spells them, by their ASCII lower-case form (UTF-8):
    // what findTable would otherwise scan the whole schema for at each lookup. Filled from the
    // schema at the first lookup of a table not made here; nothing when the name is not known.
    std::optional<std::string> knownSpelling(const std::string& utf8Name);
    void tableMade(const std::string& utf8Name);
    // The columns (name, declared type; code page 1252) of a table this connection made, kept
    // until the table changes or a transaction is rolled back: what would otherwise be read back
    // from the schema each time a table is opened. Nothing for a file shared with other runs.
    using DeclaredColumns = std::vector<std::pair<std::string, std::string>>;
    void columnsMade(const std::string& table, DeclaredColumns columns);
    const DeclaredColumns* madeColumns(const std::string& table) const;
    void tableDropped(const std::string& utf8Name);

    // The envelope logs of the layers made on this connection (gpkg_envelopes.h), by the
    // table's name (code page 1252, any case). Starting one replaces the table's old log; a
    // rolled-back transaction spoils them all, since the log cannot tell which rows it undid.
    // A file shared with other runs has none.
    std::shared_ptr<gpkg::EnvelopeLog> startEnvelopeLog(const std::string& table);
    // The table's log, or none.
    std::shared_ptr<gpkg::EnvelopeLog> envelopeLog(const std::string& table) const;
    // The table's log, no longer kept here, or none.
    std::shared_ptr<gpkg::EnvelopeLog> takeEnvelopeLog(const std::string& table);
    // For rows the logs do not see go: of one table, or of every table.
    void spoilEnvelopeLog(const std::string& table);
    void spoilEnvelopeLogs();

private:
    void execute(const char* sql, const std::string& what);
    Statement prepareUnparked(const std::string& sql, const std::string& what);
    // Puts the parked rows of the schema table back: before any other statement reads it, and
    // before a commit.
    void unpark(const std::string& what);
    void configure(Mode mode);
    void switchToLog();
    void settleSync();
    void finish();
    void closeHandle() noexcept;
    void startWriteBack() noexcept;
    void copyStaged(const std::function<void()>& finishing);
    void takeTurn();
    void endTurn() noexcept;  // once no transaction is open
    [[noreturn]] void fail(int number, std::string description);

    std::string path_;
    int pageSize_;
    sqlite3* db_ = nullptr;
    bool inGroup_ = false;
    bool inSchema_ = false;
    bool whole_ = false;
    bool shared_ = false;
    int turnDescriptor_ = -1;
    bool turnHeld_ = false;
    // The write lock of a shared file, held from the first schema batch to the whole load.
    bool holding_ = false;
    std::unordered_set<std::string> stagedKeys_;  // ASCII lower case
    std::vector<std::string> staged_;             // in the order staged
    struct Deletion {
        std::string table, column;
        std::string value;  // UTF-8
    };
    std::vector<Deletion> deletions_;
    int stagedIndexes_ = 0;
    RowGroup group_;
    std::unordered_map<std::string, std::string> spellings_;
    std::unordered_map<std::string, DeclaredColumns> madeColumns_;  // by UTF-8 lower case
    std::unordered_map<std::string, Statement> reused_;             // by their SQL
    std::unordered_map<std::string, std::shared_ptr<gpkg::EnvelopeLog>> envelopeLogs_;
    int logDescriptor_ = -1;       // the write-ahead log, for startWriteBack()
    std::int64_t logStarted_ = 0;  // how much of it is handed to the disk
    bool spellingsRead_ = false;
    bool freshLog_ = false;  // a new file's log, written without syncs until settleSync()
    ParkedSchemaRows parked_;
    std::unique_ptr<RowWriter> writer_;
    std::uint64_t rowsOffered_ = 0;
    mutable bool behindHanded_ = false;  // rows handed over since the writer was last waited for
    mutable bool behindOff_ = false;     // no more rows behind (switched off, or after a failure)
    std::atomic<std::uint64_t> schemaChanges_{0};
};

// Empty names and names with a NUL character would not survive as SQL text; what names the
// kind of object in the failure ("Tabelle", "Spalte", "Index").
void checkName(Connection& connection, const std::string& name, const char* what);

// SQLite's name for the declared type of a column of that type.
const char* declaredTypeName(ColumnType type);
// The column type for a declared type read back from a table, also of other programs' tables.
ColumnType columnTypeOfDeclared(const std::string& declared);

}  // namespace engine::sqlite
