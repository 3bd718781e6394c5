#include "engine/pg_indexes.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "basics/ftools.h"
#include "basics/textconv.h"
#include "engine/identifiers.h"
#include "engine/pg_schema.h"
#include "engine/pg_tabledef.h"

namespace engine::pg {
namespace {

struct Job {
    size_t request;  // its place in the list
    std::string sql;
};

// The jobs of one table, made one after the other (each locks the table).
struct TableJobs {
    std::string table;
    std::vector<Job> jobs;
};

struct Builder {
    Connection* connection = nullptr;
    std::unique_ptr<Connection> own;  // null for the database's connection
    TableJobs* table = nullptr;       // what it works on, null when idle
    size_t next = 0;                  // the job of that table running now
};

// A foreign key from the request's columns to the referenced table's, added to a table that
// holds its rows already; the server checks every row.
std::string foreignKeyStatement(Connection& connection, const IndexRequest& request) {
    if (!hasTable(connection, request.referencedTable))
        raiseNoTable(connection, request.referencedTable);
    checkName(connection, request.name, "Fremdschl\xFCssel");
    return "ALTER TABLE " + connection.qualified(request.table) + " ADD CONSTRAINT " +
           quoteIdentifier(request.name) + " FOREIGN KEY (" + quotedNames(request.columns) +
           ") REFERENCES " + connection.qualified(request.referencedTable) + " (" +
           quotedNames(request.referencedColumns) + ")";
}

// Why the server refused a foreign key: the values without a row to refer to (the first few).
EngineError foreignKeyRefusal(Connection& connection, const IndexRequest& request) {
    std::string values;
    if (request.columns.size() == 1 && request.referencedColumns.size() == 1) {
        const std::string column = quoteIdentifier(request.columns[0]);
        const std::string target = quoteIdentifier(request.referencedColumns[0]);
        try {
            Result result = connection.run(
                "SELECT DISTINCT t." + column + " FROM " + connection.qualified(request.table) +
                    " t WHERE t." + column + " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM " +
                    connection.qualified(request.referencedTable) + " r WHERE r." + target +
                    " = t." + column + ") ORDER BY 1 LIMIT 10",
                {},
                "Fremdschl\xFCssel pr\xFC"
                "fen");
            for (int row = 0; row < PQntuples(result.get()); ++row)
                values += (row ? ", " : "") + utf8ToCp1252(PQgetvalue(result.get(), row, 0));
        } catch (const EngineError&) {
            // Only the values are missing from the description then.
        }
    }
    return EngineError(kForeignKeyRefused, "Werte ohne Eintrag in <" + request.referencedTable +
                                               ">" +
                                               (values.empty() ? std::string() : ": " + values));
}

// One call of buildIndexes: the statements planned per table, the builders working on them
// and the outcomes so far.
class IndexBuild {
public:
    IndexBuild(Connection& connection, const std::vector<IndexRequest>& requests, size_t builders,
               const EarlyOutcomes* early)
        : early_(early),
          builderLimit_(builders),
          connection_(connection),
          requests_(requests),
          outcomes_(requests.size()),
          stopAt_(requests.size()) {}

    IndexOutcomes run() {
        connection_.commit();
        // Geometry still being set on other connections is in the tables before their indexes.
        connection_.settlePending();
        plan();
        largestFirst();
        builders_.reserve(builderLimit_);  // builders are pointed to while more are added
        builders_.resize(1);
        builders_[0].connection = &connection_;
        assign();
        while (collectAnswers()) assign();
        return std::move(outcomes_);
    }

private:
    // A failure that is not the rows' refusal ends the work after it in the list; what comes
    // before it is still made.
    void stop(size_t request) { stopAt_ = std::min(stopAt_, request); }

    // The checks and statements one after the other, as createIndex makes them; a failing
    // check ends the list there.
    void plan() {
        for (size_t i = 0; i < requests_.size(); ++i) {
            const IndexRequest& request = requests_[i];
            if (early_) {
                // Made, or refused, while the rows of other tables were written.
                auto made = early_->find({request.table, request.name});
                if (made != early_->end()) {
                    outcomes_[i] = made->second;
                    if (!made->second || made->second->number() == kDuplicateKey ||
                        made->second->number() == kForeignKeyRefused)
                        continue;
                    stop(i);
                    return;
                }
            }
            try {
                if (!hasTable(connection_, request.table)) raiseNoTable(connection_, request.table);
                std::string sql;
                if (!request.referencedTable.empty()) {
                    sql = foreignKeyStatement(connection_, request);
                } else {
                    checkName(connection_, request.name, "Index");
                    sql = indexStatement(connection_, request.table, request.name, request.columns,
                                         request.primary, request.primary || request.unique,
                                         request.spatial);
                }
                // All jobs of a table go to one builder, one after the other: each locks it.
                auto [at, added] = tableAt_.emplace(request.table, tables_.size());
                if (added) tables_.push_back({request.table, {}});
                tables_[at->second].jobs.push_back({i, std::move(sql)});
            } catch (const EngineError& error) {
                outcomes_[i] = error;
                stop(i);
                return;
            }
        }
    }

    // The largest tables first: the last builds to end are then small ones, and no large one
    // starts when the others are nearly done. Without the sizes the order stays as asked.
    void largestFirst() {
        std::unordered_map<std::string, long long> bytes;
        try {
            Result sizes = connection_.run(
                "SELECT c.relname, pg_catalog.pg_relation_size(c.oid) FROM pg_catalog.pg_class c "
                "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = $1 "
                "AND c.relkind IN ('r', 'p')",
                {cp1252ToUtf8(connection_.schema())},
                "Tabellengr\xF6\xDF"
                "en lesen");
            for (int row = 0; row < PQntuples(sizes.get()); ++row)
                bytes[utf8ToCp1252(PQgetvalue(sizes.get(), row, 0))] =
                    std::atoll(PQgetvalue(sizes.get(), row, 1));
        } catch (const EngineError&) {
            return;
        }
        std::stable_sort(tables_.begin(), tables_.end(),
                         [&](const TableJobs& a, const TableJobs& b) {
                             return bytes[a.table] > bytes[b.table];
                         });
    }

    bool runnable(const Builder& b) const {
        return b.table && b.next < b.table->jobs.size() && b.table->jobs[b.next].request < stopAt_;
    }

    void start(Builder& b) {
        const Job& job = b.table->jobs[b.next];
        try {
            b.connection->startStatement(job.sql);
        } catch (const EngineError& error) {
            outcomes_[job.request] = error;
            stop(job.request);
            b.table = nullptr;
        }
    }

    // An idle builder, a new one while the server gives connections, or nullptr.
    Builder* idleBuilder() {
        for (Builder& b : builders_)
            if (!b.table && b.connection->isOpen()) return &b;
        if (!moreConnections_ || builders_.size() >= builderLimit_) return nullptr;
        try {
            Builder extra;
            extra.own = connection_.another();
            extra.connection = extra.own.get();
            builders_.push_back(std::move(extra));
            return &builders_.back();
        } catch (const EngineError&) {
            // The server's connection limit: the connections there are do the work.
            moreConnections_ = false;
            return nullptr;
        }
    }

    // Tables go to idle builders in the order of largestFirst.
    void assign() {
        while (nextTable_ < tables_.size()) {
            // A table whose first job comes after a failure is not begun.
            if (tables_[nextTable_].jobs.front().request >= stopAt_) {
                ++nextTable_;
                continue;
            }
            Builder* idle = idleBuilder();
            if (!idle) return;
            idle->table = &tables_[nextTable_++];
            idle->next = 0;
            start(*idle);
        }
    }

    // Waits for the server and takes every answer there is; false when no builder works.
    bool collectAnswers() {
        std::vector<pollfd> waiting;
        std::vector<Builder*> owners;
        for (Builder& b : builders_) {
            if (!b.table) continue;
            waiting.push_back({b.connection->socket(), POLLIN, 0});
            owners.push_back(&b);
        }
        if (waiting.empty()) return false;
        // A builder whose connection is gone has its answer (the failure) at once.
        bool gone = false;
        for (const pollfd& fd : waiting) gone = gone || fd.fd < 0;
        if (::poll(waiting.data(), waiting.size(), gone ? 0 : -1) < 0 && errno != EINTR) {
            throw EngineError(kGeneral, "Indizes erstellen: Warten auf den Server misslungen (" +
                                            FTerror::reason(errno) + ")");
        }
        for (size_t w = 0; w < owners.size(); ++w) {
            if (waiting[w].fd >= 0 && !waiting[w].revents) continue;
            if (owners[w]->connection->answered()) finish(*owners[w]);
        }
        return true;
    }

    // The answer to a builder's statement; then its table's next one, if any.
    void finish(Builder& b) {
        const Job& job = b.table->jobs[b.next];
        const IndexRequest& request = requests_[job.request];
        try {
            b.connection->finishStatement(
                indexAction(request.table, request.name, request.columns));
        } catch (const EngineError& error) {
            if (error.number() == kForeignKeyRefused) {
                outcomes_[job.request] = foreignKeyRefusal(*b.connection, request);
            } else {
                outcomes_[job.request] = indexFailure(error, request.name, request.columns);
                if (error.number() != kDuplicateKey) stop(job.request);
            }
        }
        ++b.next;
        if (runnable(b))
            start(b);
        else
            b.table = nullptr;
    }

    const EarlyOutcomes* early_;
    size_t builderLimit_;
    Connection& connection_;
    const std::vector<IndexRequest>& requests_;
    IndexOutcomes outcomes_;
    size_t stopAt_;
    std::vector<TableJobs> tables_;
    std::unordered_map<std::string, size_t> tableAt_;  // where a table's jobs are in tables_
    size_t nextTable_ = 0;
    std::vector<Builder> builders_;
    bool moreConnections_ = true;
};

}  // namespace

IndexOutcomes buildIndexes(Connection& connection, const std::vector<IndexRequest>& requests,
                           size_t builders, const EarlyOutcomes* early) {
    return IndexBuild(connection, requests, builders, early).run();
}

EarlyIndexes::EarlyIndexes(Connection& connection, const std::vector<IndexRequest>& requests)
    : connection_(connection) {
    for (const IndexRequest& request : requests) {
        Job job{request, {}, {}};
        const bool foreign = !request.referencedTable.empty();
        try {
            if (!hasTable(connection_, request.table)) continue;
            if (!nameProblem(request.name, foreign ? "Fremdschl\xFCssel" : "Index").empty())
                continue;
            job.sql = foreign ? foreignKeyStatement(connection_, request)
                              : indexStatement(connection_, request.table, request.name,
                                               request.columns, request.primary,
                                               request.primary || request.unique, request.spatial);
        } catch (const EngineError&) {
            continue;
        }
        const std::string qualified = connection_.qualified(request.table);
        if (foreign)
            job.undo =
                "ALTER TABLE " + qualified + " DROP CONSTRAINT " + quoteIdentifier(request.name);
        else if (request.primary)
            job.undo = "ALTER TABLE " + qualified + " DROP CONSTRAINT " +
                       quoteIdentifier(indexNameFor(request.table, request.name));
        else
            job.undo = "DROP INDEX " + quoteIdentifier(connection_.schema()) + "." +
                       quoteIdentifier(indexNameFor(request.table, request.name));
        Table& table = tables_[request.table];
        table.name = request.table;
        table.jobs.push_back(std::move(job));
    }
}

EarlyIndexes::~EarlyIndexes() {
    for (Builder& b : builders_)
        if (b.table) answer(b, true);
}

EarlyIndexes::Builder* EarlyIndexes::idleBuilder() noexcept {
    for (Builder& b : builders_)
        if (!b.table && b.connection->isOpen()) return &b;
    // The database's own connection writes the rows meanwhile; the others build.
    if (!moreConnections_ || builders_.size() + 1 >= kIndexBuilders) return nullptr;
    try {
        builders_.push_back({connection_.another(), nullptr});
        return &builders_.back();
    } catch (const EngineError&) {
        // The server's connection limit: the keys are made at the end.
        moreConnections_ = false;
        return nullptr;
    }
}

EarlyIndexes::Builder* EarlyIndexes::builderOf(const Table& table) {
    for (Builder& b : builders_)
        if (b.table == &table) return &b;
    return nullptr;
}

void EarlyIndexes::start(Builder& b) noexcept {
    Table& table = *b.table;
    const Job& job = table.jobs[table.next];
    try {
        b.connection->startStatement(job.sql);
    } catch (const EngineError& error) {
        outcomes_[{table.name, job.request.name}] =
            indexFailure(error, job.request.name, job.request.columns);
        table.state = State::Built;
        b.table = nullptr;
    }
}

void EarlyIndexes::answer(Builder& b, bool stopAfter) noexcept {
    Table& table = *b.table;
    const Job& job = table.jobs[table.next];
    bool goOn = !stopAfter;
    const IndexRequest& request = job.request;
    std::optional<EngineError>& outcome = outcomes_[{table.name, request.name}];
    try {
        b.connection->finishStatement(indexAction(table.name, request.name, request.columns));
        outcome = std::nullopt;
    } catch (const EngineError& error) {
        if (error.number() == kForeignKeyRefused) {
            outcome = foreignKeyRefusal(*b.connection, request);
        } else {
            outcome = indexFailure(error, request.name, request.columns);
            // As at the end: only refused rows let the table's other keys be made.
            goOn = goOn && error.number() == kDuplicateKey;
        }
    }
    ++table.next;
    if (goOn && table.next < table.jobs.size()) return start(b);
    table.state = State::Built;
    b.table = nullptr;
}

void EarlyIndexes::pump() noexcept {
    for (Builder& b : builders_)
        if (b.table && b.connection->answered()) answer(b);
    while (!queue_.empty()) {
        Builder* idle = idleBuilder();
        if (!idle) return;
        Table* table = queue_.front();
        queue_.erase(queue_.begin());
        table->state = State::Building;
        idle->table = table;
        start(*idle);
    }
}

void EarlyIndexes::rowsIn(const std::string& table) noexcept {
    // Rows of a whole load or a schema batch are not yet seen on other connections.
    if (connection_.inWhole() || connection_.inSchema()) return;
    auto found = tables_.find(table);
    if (found != tables_.end() && found->second.state == State::Writing &&
        !found->second.jobs.empty()) {
        found->second.state = State::Queued;
        queue_.push_back(&found->second);
    }
    pump();
}

void EarlyIndexes::reopened(const std::string& name) {
    auto found = tables_.find(name);
    if (found == tables_.end()) return;
    Table& table = found->second;
    const State was = table.state;
    // Its first rows, or more of them before any was made.
    if (was == State::Writing || was == State::Late) return;
    if (was == State::Queued) {
        // Nothing begun yet: it waits for the end of its rows again.
        queue_.erase(std::find(queue_.begin(), queue_.end(), &table));
        table.state = State::Writing;
        return;
    }
    table.state = State::Late;
    if (Builder* b = builderOf(table)) answer(*b, true);
    for (size_t j = 0; j < table.next; ++j) {
        const IndexRequest& request = table.jobs[j].request;
        auto outcome = outcomes_.find({table.name, request.name});
        const bool made = outcome != outcomes_.end() && !outcome->second;
        if (outcome != outcomes_.end()) outcomes_.erase(outcome);
        // New rows could break a key made over the old ones, and geometry set later would
        // go into each index row by row; it is all made again at the end.
        if (made)
            connection_.runTableChange(table.jobs[j].undo,
                                       indexAction(table.name, request.name, request.columns), {});
    }
    pump();
}

EarlyOutcomes EarlyIndexes::finish() {
    for (Builder& b : builders_)
        while (b.table) answer(b);
    queue_.clear();
    return std::move(outcomes_);
}

}  // namespace engine::pg
