// Polygons from boundary lines: the rings of one SURFACE object, and the faces of an AREA
// table's boundary network given to the objects' label points. Built on GEOS.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "geometry/geometry.h"

namespace geometry {

// One GEOS context (reentrant API) for the calls below; not shared between threads.
class GeosContext {
public:
    GeosContext();
    ~GeosContext();
    GeosContext(const GeosContext&) = delete;
    GeosContext& operator=(const GeosContext&) = delete;
    void* handle() const { return handle_; }

private:
    void* handle_;
};

enum class ProblemKind {
    RingNotClosed,      // the lines of a surface do not close into rings (where: a loose end)
    SelfIntersection,   // a ring crosses itself or another ring (where: a crossing)
    InvalidPolygon,     // any other reason the polygon is not valid (where: GEOS's location)
    FaceWithoutLabel,   // an area face holds no label point (where: a point inside the face)
    LabelOutsideFaces,  // a label point lies in no face (where: the label point)
    TwoLabelsInFace,    // a face holds more than one label point (where: the second label)
};

struct Problem {
    ProblemKind kind;
    Point where;
    // For area problems about a label: the index of that label in the input; otherwise npos.
    std::size_t label = static_cast<std::size_t>(-1);
};

// The lines are already stroked (see LineBuilder); their order and direction do not matter.
struct SurfaceResult {
    Geometry polygon;  // empty when it could not be built or is not valid
    std::vector<Problem> problems;
};
SurfaceResult buildSurface(GeosContext& context, const std::vector<std::vector<Point>>& lines);

struct AreaResult {
    std::vector<Geometry> polygons;  // one per label point, in their order; empty when none
    std::vector<Problem> problems;
};
AreaResult buildAreas(GeosContext& context, const std::vector<std::vector<Point>>& lines,
                      const std::vector<Point>& labels);

}  // namespace geometry
