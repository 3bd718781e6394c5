// The R-tree of a GeoPackage layer built in one pass: the rows' envelopes are sorted into full
// nodes (sort-tile-recursive packing) and the nodes are written into the R-tree module's own
// tables, instead of inserting the rows one by one, which costs the module a search and now and
// then a split and reinsertion each. The result is an R-tree the module reads and changes as its
// own, with nodes that overlap less than those of inserted rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gpkg_envelopes.h"
#include "engine/sqlite_connection.h"

namespace engine::sqlite::gpkg {

// Fills the R-tree `rtree` (its name as the schema spells it), which must be new and empty,
// with the entries; their order is changed. Returns false without changing anything when the
// module's tables are not laid out as this packing writes them; the caller then inserts the
// rows itself.
bool packRtree(Connection& connection, const std::string& rtree, std::vector<RtreeEntry>& entries,
               const std::string& what);

}  // namespace engine::sqlite::gpkg
