// The indexes made after the rows, built by the server on several connections at once: each
// build sorts a whole table, and the builds of different tables do not wait for each other.
#pragma once

#include <vector>

#include "engine/engine.h"
#include "engine/pg_connection.h"

namespace engine::pg {

// Database::createIndexes of the PostgreSQL backend. The rows stored so far are committed
// first, so that the other connections see them, and work still running on other connections
// (geometry set after the rows) is waited for.
IndexOutcomes buildIndexes(Connection& connection, const std::vector<IndexRequest>& requests);

}  // namespace engine::pg
