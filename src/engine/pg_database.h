// The PostgreSQL backend's database: one schema of the database a libpq connection URI names.
#pragma once

#include <memory>
#include <string>

#include "engine/engine.h"

namespace engine::pg {

// uri and schema are code page 1252; an empty schema is "public".
std::unique_ptr<Database> newPgDatabase(const std::string& uri, const std::string& schema);

}  // namespace engine::pg
