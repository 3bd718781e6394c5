// What makes an SQLite file a GeoPackage (1.3): the application id and version, the tables that
// list its reference systems, layers and extensions, and the R-tree spatial index of a layer.
// Everything here runs on the SQLite backend's connection, inside its schema batch or row group.
#pragma once

#include <optional>
#include <string>

#include "engine/engine.h"
#include "engine/sqlite_connection.h"

namespace engine::sqlite::gpkg {

// The GeoPackage's reference system id of a layer's srid: none known (0 or below) is the
// GeoPackage's undefined Cartesian system, -1.
int srsIdOf(int srid);

// The declared type of a geometry column of that kind ("POINT", "LINESTRING", "POLYGON").
const char* geometryTypeName(geometry::Kind kind);
// The kind of a declared geometry type, or nothing for any other type.
std::optional<geometry::Kind> geometryKindOf(const std::string& declared);

// A new file: application id, version and the metadata tables with the reference systems every
// GeoPackage has (undefined Cartesian, undefined geographic, WGS 84).
void initialize(Connection& connection);
// An existing file: refused when it is another application's; an empty SQLite file or one
// without the metadata becomes a GeoPackage.
void adopt(Connection& connection);

void addSpatialReference(Connection& connection, const SpatialReference& reference);
bool hasSpatialReference(Connection& connection, int srsId);

// Registers a table just created as a layer with its geometry column.
void registerLayer(Connection& connection, const std::string& table, const GeometryColumn& column);
// Forgets the table (spelt as the schema spells it) as a layer, with its R-tree; for a table
// that is being deleted.
void unregisterTable(Connection& connection, const std::string& table);

struct LayerColumn {
    std::string name;
    geometry::Kind kind = geometry::Kind::Point;
    bool hasZ = false;
    int srsId = -1;
};
// Why the geometry does not fit the column (another kind, with or without height), or the empty
// text when it does.
std::string geometryProblem(const LayerColumn& column, const geometry::Geometry& value);
// The geometry as the column stores it: a GeoPackage blob in the column's reference system.
void encode(const LayerColumn& column, const geometry::Geometry& value, std::string& blob);

// The column of a layer (a table in gpkg_contents) as holding the codes of the list `list`:
// its entry in gpkg_data_columns and the list's enum entries in gpkg_data_column_constraints
// (the GeoPackage schema extension), each list written anew. A table that is no layer is left
// alone.
void describeCodes(Connection& connection, const std::string& table, const std::string& column,
                   const std::string& list, const std::vector<CodedValue>& values);

// The geometry column of a registered layer, or nothing.
std::optional<LayerColumn> layerColumn(Connection& connection, const std::string& table);

// The R-tree of a layer's geometry column, filled from the rows already stored, with the
// triggers that keep it current when others edit the layer later; the layer's extent in its
// contents entry follows the rows.
void createSpatialIndex(Connection& connection, const std::string& table,
                        const std::string& column);
// The functions the R-tree triggers call (ST_MinX, ST_MaxX, ST_MinY, ST_MaxY, ST_IsEmpty), read
// from a blob's header: rows written into a layer whose index exists already need them.
void registerFunctions(Connection& connection);
// Every layer's extent in gpkg_contents anew from its R-tree, after rows came into layers
// that had their index already.
void refreshExtents(Connection& connection);

}  // namespace engine::sqlite::gpkg
