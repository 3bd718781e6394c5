// Small owners of GEOS objects for the geometry library's own use (GEOS's reentrant C API).
#pragma once

#include <geos_c.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/geometry.h"

namespace geometry::geos {

struct GeometryDeleter {
    GEOSContextHandle_t context;
    void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(context, g); }
};
using GeometryPtr = std::unique_ptr<GEOSGeometry, GeometryDeleter>;

struct PreparedDeleter {
    GEOSContextHandle_t context;
    void operator()(const GEOSPreparedGeometry* g) const { GEOSPreparedGeom_destroy_r(context, g); }
};
using PreparedPtr = std::unique_ptr<const GEOSPreparedGeometry, PreparedDeleter>;

struct TreeDeleter {
    GEOSContextHandle_t context;
    void operator()(GEOSSTRtree* tree) const { GEOSSTRtree_destroy_r(context, tree); }
};
using TreePtr = std::unique_ptr<GEOSSTRtree, TreeDeleter>;

// A GEOS call that returned nothing: GEOS ran out of memory or refused its input; the message
// its handler kept says which.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline GeometryPtr own(GEOSContextHandle_t context, GEOSGeometry* g) {
    if (g == nullptr) throw Failure("GEOS failed");
    return GeometryPtr(g, GeometryDeleter{context});
}

// A collection of `type` (GEOS_MULTILINESTRING, ...) made of the parts. GEOS takes the parts
// over when it is called, also when it fails (it then destroys them), so they are handed to it
// and never touched here again; throws Failure when GEOS fails.
GeometryPtr collection(GEOSContextHandle_t context, int type, std::vector<GeometryPtr>&& parts);

// A polygon of a shell and holes (linear rings); GEOS takes them over as the collection's
// parts above, also when it fails. Throws Failure when GEOS fails.
GeometryPtr polygon(GEOSContextHandle_t context, GeometryPtr shell,
                    std::vector<GeometryPtr>&& holes);

// A linear ring of a copy of the line's or ring's vertices. Throws Failure when GEOS fails
// (a line that is not closed, too few points).
GeometryPtr linearRing(GEOSContextHandle_t context, const GEOSGeometry* line);

// A line string from our points, z included (no operation here reads it; polygons come out
// two-dimensional). Nullptr for fewer than two points, which GEOS cannot hold as a line.
GeometryPtr lineString(GEOSContextHandle_t context, const std::vector<Point>& points);

GeometryPtr point(GEOSContextHandle_t context, const Point& p);

// A ring's points, turned so that it runs counter-clockwise (or clockwise).
std::vector<Point> ringPoints(GEOSContextHandle_t context, const GEOSGeometry* ring,
                              bool counterClockwise);

// A polygon as our geometry: outer ring counter-clockwise, holes clockwise.
Geometry polygonOf(GEOSContextHandle_t context, const GEOSGeometry* polygon);

Point firstPoint(GEOSContextHandle_t context, const GEOSGeometry* g);

}  // namespace geometry::geos
