#include "engine/pg_indexes.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "basics/textconv.h"
#include "engine/identifiers.h"
#include "engine/pg_schema.h"
#include "engine/pg_tabledef.h"

namespace engine::pg {
namespace {

// Connections that build at once, the database's own one included. A few keep the server's
// cores busy with the large tables without taking many of its connections.
constexpr size_t kBuilders = 4;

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
            Result result =
                connection.run("SELECT DISTINCT t." + column + "::text FROM " +
                                   connection.qualified(request.table) + " t WHERE t." + column +
                                   " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM " +
                                   connection.qualified(request.referencedTable) + " r WHERE r." +
                                   target + " = t." + column + ") ORDER BY 1 LIMIT 10",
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

}  // namespace

IndexOutcomes buildIndexes(Connection& connection, const std::vector<IndexRequest>& requests) {
    IndexOutcomes outcomes(requests.size());
    connection.commit();

    // The checks and statements one after the other, as createIndex makes them; a failing
    // check ends the list there.
    size_t stopAt = requests.size();
    std::vector<TableJobs> tables;
    for (size_t i = 0; i < requests.size(); ++i) {
        const IndexRequest& request = requests[i];
        try {
            if (!hasTable(connection, request.table)) raiseNoTable(connection, request.table);
            std::string sql;
            if (!request.referencedTable.empty()) {
                sql = foreignKeyStatement(connection, request);
            } else {
                checkName(connection, request.name, "Index");
                sql = indexStatement(connection, request.table, request.name, request.columns,
                                     request.primary, request.primary || request.unique,
                                     request.spatial);
            }
            if (tables.empty() || tables.back().table != request.table)
                tables.push_back({request.table, {}});
            tables.back().jobs.push_back({i, std::move(sql)});
        } catch (const EngineError& error) {
            outcomes[i] = error;
            stopAt = i;
            break;
        }
    }

    // Tables go to idle builders in their order. A failure that is not the rows' refusal stops
    // the work after it in the list; what comes before it is still made.
    std::vector<Builder> builders(1);
    builders.reserve(kBuilders);  // builders are pointed to while more are added
    builders[0].connection = &connection;
    bool moreConnections = true;
    size_t nextTable = 0;
    auto runnable = [&](const Builder& b) {
        return b.table && b.next < b.table->jobs.size() && b.table->jobs[b.next].request < stopAt;
    };
    auto start = [&](Builder& b) {
        const Job& job = b.table->jobs[b.next];
        try {
            b.connection->startStatement(job.sql);
        } catch (const EngineError& error) {
            outcomes[job.request] = error;
            stopAt = std::min(stopAt, job.request);
            b.table = nullptr;
        }
    };
    auto assign = [&] {
        while (nextTable < tables.size() && tables[nextTable].jobs.front().request < stopAt) {
            Builder* idle = nullptr;
            for (Builder& b : builders)
                if (!b.table && b.connection->isOpen()) idle = idle ? idle : &b;
            if (!idle && moreConnections && builders.size() < kBuilders) {
                try {
                    Builder extra;
                    extra.own = connection.another();
                    extra.connection = extra.own.get();
                    builders.push_back(std::move(extra));
                    idle = &builders.back();
                } catch (const EngineError&) {
                    // The server's connection limit: the connections there are do the work.
                    moreConnections = false;
                }
            }
            if (!idle) return;
            idle->table = &tables[nextTable++];
            idle->next = 0;
            start(*idle);
        }
    };

    assign();
    for (;;) {
        std::vector<pollfd> waiting;
        std::vector<Builder*> owners;
        for (Builder& b : builders) {
            if (!b.table) continue;
            waiting.push_back({b.connection->socket(), POLLIN, 0});
            owners.push_back(&b);
        }
        if (waiting.empty()) break;
        // A builder whose connection is gone has its answer (the failure) at once.
        bool gone = false;
        for (const pollfd& fd : waiting) gone = gone || fd.fd < 0;
        if (::poll(waiting.data(), waiting.size(), gone ? 0 : -1) < 0 && errno != EINTR) {
            throw EngineError(kGeneral, "Indizes erstellen: Warten auf den Server misslungen (" +
                                            std::string(std::strerror(errno)) + ")");
        }
        for (size_t w = 0; w < owners.size(); ++w) {
            Builder& b = *owners[w];
            if (waiting[w].fd >= 0 && !waiting[w].revents) continue;
            if (!b.connection->answered()) continue;
            const Job& job = b.table->jobs[b.next];
            const IndexRequest& request = requests[job.request];
            try {
                b.connection->finishStatement(
                    indexAction(request.table, request.name, request.columns));
            } catch (const EngineError& error) {
                if (error.number() == kForeignKeyRefused) {
                    outcomes[job.request] = foreignKeyRefusal(*b.connection, request);
                } else {
                    outcomes[job.request] = indexFailure(error, request.name, request.columns);
                    if (error.number() != kDuplicateKey) stopAt = std::min(stopAt, job.request);
                }
            }
            ++b.next;
            if (runnable(b))
                start(b);
            else
                b.table = nullptr;
        }
        assign();
    }
    return outcomes;
}

}  // namespace engine::pg
