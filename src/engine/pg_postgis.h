// PostGIS in a PostgreSQL target: finding or creating the extension before anything is written,
// declaring geometry columns by kind, Z and reference system, reading such columns back from the
// catalog, and the checks a geometry passes before it goes to the server in binary COPY (a
// geometry the server refuses there would cost the whole open group of rows).
#pragma once

#include <cstddef>
#include <string>

#include "engine/engine.h"
#include "engine/pg_connection.h"
#include "engine/pg_schema.h"

namespace engine::pg {

// Whether the database has PostGIS, or the role may create it. Fails with kCannotOpen, saying
// why, when neither holds: the server has no PostGIS, or the role may not create it.
struct PostgisState {
    bool present = false;
};
PostgisState checkPostgis(Connection& connection, const std::string& shownTarget);

// Creates the extension when it is missing, then tells the connection where it lives.
void preparePostgis(Connection& connection, const PostgisState& state,
                    const std::string& shownTarget);

// The declared type of a geometry column: "public"."geometry"(PolygonZ,2056).
std::string geometryTypeName(const PostgisInfo& postgis, const GeometryColumn& column);

// Reads what a geometry column takes from its declared type as the catalog writes it
// ("geometry(LineStringZ,2056)"); false for kinds, M values or forms the layers never write.
bool parseGeometryType(const std::string& formatted, GeometryColumnType& type);

// Why the geometry cannot go into the column (its kind or dimension differ, a line with one
// point, a ring that is short or open), or the empty text when it can.
std::string geometryProblem(const ColumnInfo& column, const geometry::Geometry& value);

// The column's declared type as refusals name it: "geometry(Polygon, 2056)".
std::string shownGeometryType(const GeometryColumnType& type);

// The geometry's EWKB, byte for byte what geometry::toEwkb makes, written in place into the rows
// of a binary COPY: ewkbSize bytes at out (putEwkb returns their end), without a string of its
// own and without a check per byte.
std::size_t ewkbSize(const geometry::Geometry& value, int srid);
char* putEwkb(char* out, const geometry::Geometry& value, int srid);

// Makes the reference system known to PostGIS, unless it already is (PostGIS knows the EPSG
// systems from its start).
void addSpatialReference(Connection& connection, const SpatialReference& reference);

}  // namespace engine::pg
