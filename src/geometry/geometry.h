// Simple feature geometry as the map layers store it, and its binary encodings. Pure geometry:
// nothing here knows the model, the transfer file or a database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace geometry {

struct Point {
    double x = 0;
    double y = 0;
    double z = 0;
};

enum class Kind { Point, LineString, Polygon };

// A point, a line string or a polygon. A polygon's parts are its rings, the outer ring first,
// then the holes; every ring is closed (its last point equals its first). An empty geometry has
// no parts. Polygons built from boundary lines are two-dimensional (hasZ false).
struct Geometry {
    Kind kind = Kind::Point;
    bool hasZ = false;
    std::vector<std::vector<Point>> parts;

    bool isEmpty() const { return parts.empty(); }
};

struct Envelope {
    double minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
};

// The bounding box of a non-empty geometry (z only when it has Z).
Envelope envelopeOf(const Geometry& geometry);

// ISO WKB, little endian; Z types are 1001, 1002, 1003. An empty point is written with NaN
// coordinates, an empty line string or polygon with zero points or rings.
std::string toWkb(const Geometry& geometry);

// A GeoPackage geometry blob: "GP", version 0, flags (little endian, envelope [minx, maxx, miny,
// maxy] or with z, the empty bit for an empty geometry, which then has no envelope), the SRS id,
// the envelope, then the ISO WKB.
std::string toGpkgBlob(const Geometry& geometry, std::int32_t srsId);
// The same into `out`, which keeps its memory when it has enough: one string serves row after row.
void writeGpkgBlob(const Geometry& geometry, std::int32_t srsId, std::string& out);

// PostGIS extended WKB, little endian, with the SRID flag when srid > 0 and the Z flag when the
// geometry has Z.
std::string toEwkb(const Geometry& geometry, std::int32_t srid);

// The area of a polygon (outer ring less its holes), 0 for other kinds.
double area(const Geometry& geometry);

}  // namespace geometry
