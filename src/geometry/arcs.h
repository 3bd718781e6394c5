// Lines as the transfer file gives them: straight vertices and circular arcs given by three
// points (start, a point on the arc, end), stroked into straight pieces.
#pragma once

#include <cstddef>
#include <vector>

#include "geometry/geometry.h"

namespace geometry {

// The arc tolerance used when none is given: 1 mm in metre coordinates.
constexpr double kDefaultArcTolerance = 0.001;

// The most pieces each half of an arc (a to b, b to c) is cut into. Only a tolerance far below
// the coordinates' precision, or a nearly straight arc running the long way round a huge
// circle, reaches it; the pieces then stay farther from the circle than the tolerance.
constexpr std::size_t kMaxArcPieces = 100000;

// The arc from a through b to c as straight pieces, each within `tolerance` of the true arc
// (in coordinate units). The result starts with a, ends with c and holds b exactly; the arc
// runs either way round and may span more than half the circle. Three points on one line (or
// two equal points) give {a, b, c}. z is interpolated along the arc, from a to b and from b
// to c, by angle.
std::vector<Point> strokeArc(const Point& a, const Point& b, const Point& c,
                             double tolerance = kDefaultArcTolerance);

// Collects the vertices of one line: each point is either a plain vertex or the middle point of
// an arc whose end is the next point added.
class LineBuilder {
public:
    explicit LineBuilder(double tolerance = kDefaultArcTolerance) : tolerance_(tolerance) {}

    void add(const Point& point, bool arcMiddle);
    // The line so far, arcs stroked; an arc middle point without its end point is kept as a
    // plain vertex. The point after an arc middle point always ends that arc; a middle point
    // as the line's first point is a plain vertex.
    std::vector<Point> points() const;
    // The same as points(), handing the vertices over without a copy; the builder is empty
    // afterwards.
    std::vector<Point> take();
    void clear();
    bool empty() const;

private:
    double tolerance_;
    std::vector<Point> points_;  // arcs already stroked
    Point pendingMiddle_;        // an arc middle point waiting for its end
    bool hasPendingMiddle_ = false;
};

}  // namespace geometry
