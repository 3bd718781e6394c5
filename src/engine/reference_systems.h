// Reference system definitions from PROJ's database, for targets that store them with their
// layers.
#pragma once

#include <optional>

#include "engine/engine.h"

namespace engine {

// The EPSG system `code` (srid = code, its name and its WKT 1 definition), or nothing when
// PROJ's database does not know the code as a coordinate reference system.
std::optional<SpatialReference> epsgReference(int code);

}  // namespace engine
