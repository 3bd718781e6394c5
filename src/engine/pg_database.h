// The PostgreSQL backend's database: one schema of the database a libpq connection URI names.
#pragma once

#include <memory>
#include <string>

#include "engine/engine.h"

namespace engine::pg {

// uri and the schema are code page 1252; an empty schema is "public". With options.postgis the
// target has map layers: PostGIS is found or created before anything is written, or the
// target cannot be opened.
std::unique_ptr<Database> newPgDatabase(const std::string& uri, const TargetOptions& options);

}  // namespace engine::pg
