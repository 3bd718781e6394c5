// One connection to a PostgreSQL server: the libpq handle, the schema the tables live in, the
// grouped transaction the rows are written in, and the mapping of server failures to engine
// failures. Record sets and table definitions share it with their database, so that none of
// them outlives the handle it uses; after close() they fail cleanly instead.
//
// Rows reach the server by COPY. Several record sets may be open at once (a data table and its
// geometry tables), but a connection runs one COPY at a time, so each record set gathers its
// rows and hands them over in large pieces; a group is committed once all its pieces are in.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/identifiers.h"
#include "engine/pg_uri.h"
#include "engine/row_group.h"

namespace engine::pg {

struct ResultClear {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultClear>;

// A writer of rows that the connection asks to hand its gathered rows over before a commit.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void flushRows() = 0;
    // The COPY statement its rows go in with.
    virtual const std::string& copyStatement() const = 0;
    // The open group is rolled back: the rows gathered for it are gone.
    virtual void dropRows() = 0;
};

// Where the PostGIS extension of the database lives: its schema holds the geometry type.
struct PostgisInfo {
    std::string schema;  // code page 1252
    Oid geometryOid = 0;
};

// A table of the schema as the catalog describes it: its columns in their order, each with its
// type number and declared type as the catalog writes it.
struct CatalogColumn {
    std::string name;  // UTF-8, as the catalog has it
    Oid type = 0;
    std::string declared;
};
using CatalogTable = std::vector<CatalogColumn>;

class Connection {
public:
    // Connects to the target read from its URI; schema is code page 1252. The password is
    // libpq's business: from the URI, PGPASSWORD, ~/.pgpass or a service file; shownName is the
    // URI without it.
    Connection(const ConnectTarget& target, const std::string& schema);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return conn_ != nullptr; }
    const std::string& shownName() const { return shownName_; }
    const std::string& schema() const { return schema_; }
    // "schema"."name", quoted, UTF-8.
    std::string qualified(const std::string& name) const;

    // Commits the open group, then closes; the handle is gone even if the commit failed.
    void close();
    // Fails once the database has been closed or the connection is lost.
    void requireOpen() const;

    // Every failure leaves the layer through these. Failures the caller goes on after (a value
    // or a column name refused before anything reached the server) leave the group open; all
    // others commit the rows stored so far first, so that a failure ending the run costs no
    // stored row.
    [[noreturn]] void raise(int number, std::string description);
    // The failed result (or, without one, the connection's last failure) of the action "what".
    [[noreturn]] void raiseServer(const PGresult* result, const std::string& what);

    // Runs one statement with its values bound as text parameters (UTF-8); returns its result,
    // or fails. Statements of the schema (CREATE, DROP, ALTER) go through runSchemaChange.
    Result run(const std::string& sql, const std::vector<std::string>& parameters,
               const std::string& what);
    // Commits the open group first, then runs the statement in a transaction of its own.
    void runSchemaChange(const std::string& sql, const std::string& what);
    // The same for a change of the one table named (made, dropped, a column added), or, with
    // no name, of none (an index or key made): what is known of the others stays known.
    void runTableChange(const std::string& sql, const std::string& what, const std::string& table);
    // A schema batch: every schema change between these is one transaction (PostgreSQL's
    // DDL is transactional), so that the old tables stay whole or the new ones are all there.
    // Any failure inside it, but a table looked for and not found, rolls the batch back.
    void beginSchema();
    void endSchema();
    void abortSchema() noexcept;
    bool inSchema() const { return inSchema_; }
    // Like run, but a failed result is returned for the caller to tell apart instead of being
    // raised; a lost connection is raised all the same.
    Result attempt(const std::string& sql, const std::vector<std::string>& parameters,
                   const std::string& what);

    // Gathered rows in binary form (without the format's header and trailer, which are added
    // here), sent by COPY inside the current group. Pieces of one table go into one COPY that
    // stays open while they come: the server takes them in while the next ones are made. The
    // COPY ends, and the server's answer is read, before the connection is used for anything
    // else (another table's rows, a commit, a statement).
    void copyRows(const std::string& copyStatement, std::string_view rows, const std::string& what);
    // How many gathered bytes of rows for that COPY are worth handing over: a piece while no
    // other COPY is open, more for one that would end another (kSwitchBytes).
    std::size_t pieceFor(const std::string& copyStatement) const;

    // Row writing: a row is stored inside the current group; the group is committed when it is
    // big or old enough.
    void beforeRow();
    void afterRow();
    void commit();
    // One transaction for all rows from here to commitWhole (see Database::beginWholeLoad):
    // commit() only hands the gathered rows over, and a close without commitWhole ends the
    // session with the transaction open, which the server rolls back.
    void beginWhole();
    void commitWhole();
    bool inWhole() const { return whole_; }
    // The text as an SQL string literal, escaped by libpq for this connection (UTF-8 in and
    // out), for statements that take no parameters.
    std::string literal(const std::string& utf8);

    void addSink(RowSink* sink);
    void removeSink(RowSink* sink);
    // Told the table's name whenever a record set has committed its rows and closed or
    // paused (rowsIn; the listener must not fail), and when a paused one goes on (rowsAgain,
    // before its next row).
    void onRows(std::function<void(const std::string&)> in,
                std::function<void(const std::string&)> again) {
        rowsIn_ = std::move(in);
        rowsAgain_ = std::move(again);
    }
    void rowsIn(const std::string& table) {
        if (rowsIn_) rowsIn_(table);
    }
    void rowsAgain(const std::string& table) {
        if (rowsAgain_) rowsAgain_(table);
    }

    // What the catalog said of the schema's tables (null for a table that is not there), kept
    // until this connection changes them (runSchemaChange forgets all, runTableChange the one
    // table, a rolled-back batch all): a run looks at the same tables again and again, and each
    // look would cost a round trip.
    // The first look reads every table of the schema at once (rememberSchema); after that a name
    // not among them is known to be no table, until a change names it.
    const std::optional<CatalogTable>* knownTable(const std::string& name) const;
    void rememberTable(const std::string& name, std::optional<CatalogTable> table);
    bool knowsSchema() const { return wholeSchema_; }
    void rememberSchema(std::map<std::string, std::optional<CatalogTable>> tables);

    // Set once PostGIS is ready in a target with map layers; null otherwise.
    const PostgisInfo* postgis() const { return postgis_ ? postgis_.get() : nullptr; }
    void setPostgis(PostgisInfo info) { postgis_ = std::make_shared<PostgisInfo>(std::move(info)); }

    // Another connection to the same target and schema, for work done at the same time.
    std::unique_ptr<Connection> another() const;
    // A statement started on another connection (startStatement) that runs while this one goes
    // on; this one waits for it, and raises its failure, before it builds indexes or closes
    // (settlePending, which also closes the helpers kept for such work). A few at most run at
    // once: one more waits for the oldest first.
    void addPending(std::unique_ptr<Connection> other, std::string what);
    void settlePending();
    // A connection for such work: one whose pending work is done, or else a new one (which
    // fails like another()).
    std::unique_ptr<Connection> helper();
    // A statement sent without waiting for its answer, so that several connections can work
    // at once: the answer is in once answered() says so (wait for the socket to be readable
    // in between); finishStatement reads it and raises its failure.
    void startStatement(const std::string& sql);
    int socket() const;
    bool answered();
    void finishStatement(const std::string& what);

private:
    void execute(const char* sql, const std::string& what);
    void settleOldest();
    // Waits until every commit of this connection is on the server's disk.
    void finish();
    // Sends what libpq still holds of a COPY, waiting where the server is slower.
    bool sendAll();
    // Ends the open COPY, if any, and reads the server's answer; its failure is raised here.
    void settle();
    // Hands the socket what it takes now, without waiting.
    void pump();
    bool isConnectionLost(const PGresult* result) const;
    void dropHandle() noexcept;
    void flushSinks();
    [[noreturn]] void fail(int number, std::string description);

    ConnectTarget target_;  // for further connections of the same target
    std::string shownName_;
    std::string schema_;
    PGconn* conn_ = nullptr;
    bool lost_ = false;
    std::string copyStatement_;  // of the COPY that is open, if any
    std::string copyWhat_;
    bool copyBroken_ = false;  // some of its rows could not be queued
    bool inGroup_ = false;
    bool inSchema_ = false;
    bool whole_ = false;
    RowGroup group_;
    std::vector<RowSink*> sinks_;
    std::function<void(const std::string&)> rowsIn_;
    std::function<void(const std::string&)> rowsAgain_;
    std::shared_ptr<const PostgisInfo> postgis_;
    std::map<std::string, std::optional<CatalogTable>> catalog_;
    bool wholeSchema_ = false;         // catalog_ lists every table but those forgotten_
    std::set<std::string> forgotten_;  // changed since: to be asked for again
    void forgetCatalog();
    struct Pending {
        std::unique_ptr<Connection> connection;
        std::string what;
    };
    std::vector<Pending> pending_;
    std::vector<std::unique_ptr<Connection>> spare_;  // helpers done with their work
};

// PostgreSQL keeps at most this many bytes of a name and cuts longer ones without a word.
constexpr int kMaxNameBytes = 63;

// Empty names, names with a NUL character and names the server would cut are refused; what
// names the kind of object in the failure ("Tabelle", "Spalte", "Index", "Schema").
void checkName(Connection& connection, const std::string& name, const char* what);

// The server's declared type of a column of that type.
const char* declaredTypeName(ColumnType type);

}  // namespace engine::pg
