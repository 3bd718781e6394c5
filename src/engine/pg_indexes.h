// The indexes made after the rows, built by the server on several connections at once: each
// build sorts a whole table, and the builds of different tables do not wait for each other.
#pragma once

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
IndexOutcomes buildIndexes(Connection& connection, const std::vector<IndexRequest>& requests,
                           size_t builders = kIndexBuilders);

}  // namespace engine::pg
