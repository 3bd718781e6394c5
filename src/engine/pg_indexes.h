// The indexes made after the rows, built by the server on several connections at once: each
// build sorts a whole table, and the builds of different tables do not wait for each other.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/pg_connection.h"

namespace engine::pg {

// Connections that build at once, the database's own one included. A few keep the server's
// cores busy with the large tables without taking many of its connections.
constexpr size_t kIndexBuilders = 4;

// Database::createIndexes of the PostgreSQL backend. The rows stored so far are committed
// first, so that the other connections see them, and work still running on other connections
// (geometry set after the rows) is waited for.
// With builders 1 every statement runs on the connection itself, inside its open transaction
// (a schema batch).
// Indexes made before, by their table and name: an empty outcome for one that was made;
// buildIndexes takes these outcomes as they are instead of making those indexes again.
using EarlyOutcomes = std::map<std::pair<std::string, std::string>, std::optional<EngineError>>;

IndexOutcomes buildIndexes(Connection& connection, const std::vector<IndexRequest>& requests,
                           size_t builders = kIndexBuilders, const EarlyOutcomes* early = nullptr);

// The keys and indexes of a table built as soon as its rows are in, on connections of their
// own, while the rows of the tables after it are still being written: the server builds them
// while the conversion reads on, instead of all of them at the end. A table whose rows go on
// later (it comes again further down the file) or whose geometry is set after its rows (a
// surface's polygons) has what was made for it dropped first, and its keys are made at the end
// with the others.
class EarlyIndexes {
public:
    // The statements are made here, before any row is written; a request that does not make
    // one (a failing check) is left to the end, where it fails as it would have.
    EarlyIndexes(Connection& connection, const std::vector<IndexRequest>& requests);
    // Waits for the builds begun, then closes its connections.
    ~EarlyIndexes();
    EarlyIndexes(const EarlyIndexes&) = delete;
    EarlyIndexes& operator=(const EarlyIndexes&) = delete;

    // A record set of the table has committed its rows and closed.
    void rowsIn(const std::string& table) noexcept;
    // Rows are about to be written into the table, or its geometry set: what was made for it
    // is dropped first.
    void reopened(const std::string& table);
    // Waits for the builds begun; the outcomes of all that were made or refused. Builds not
    // yet begun are left to buildIndexes.
    EarlyOutcomes finish();

private:
    struct Job {
        IndexRequest request;
        std::string sql;
        std::string undo;  // drops what sql made
    };
    enum class State { Writing, Queued, Building, Built, Late };
    struct Table {
        std::string name;
        std::vector<Job> jobs;
        size_t next = 0;  // the job running or to run next
        State state = State::Writing;
    };
    struct Builder {
        std::unique_ptr<Connection> connection;
        Table* table = nullptr;  // what it works on, null when idle
    };

    // Takes the answers that are in and begins what waits, without waiting.
    void pump() noexcept;
    void start(Builder& builder) noexcept;
    // Reads the answer of the builder's running job (waiting for it), then begins the table's
    // next one unless stopAfter.
    void answer(Builder& builder, bool stopAfter = false) noexcept;
    Builder* idleBuilder() noexcept;
    Builder* builderOf(const Table& table);

    Connection& connection_;
    std::map<std::string, Table> tables_;
    std::vector<Table*> queue_;
    std::vector<Builder> builders_;
    EarlyOutcomes outcomes_;
    bool moreConnections_ = true;
};

}  // namespace engine::pg
