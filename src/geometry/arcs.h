// Lines as the transfer file gives them: straight vertices and circular arcs given by three
// points (start, a point on the arc, end), stroked into straight pieces.
#pragma once

#include <vector>

#include "geometry/geometry.h"

namespace geometry {

// The arc from a through b to c as straight pieces, each within `tolerance` of the true arc
// (in coordinate units). The result starts with a, ends with c and holds b exactly. Three
// points on one line (or two equal points) give {a, b, c}. z is interpolated along the arc.
std::vector<Point> strokeArc(const Point& a, const Point& b, const Point& c, double tolerance);

// Collects the vertices of one line: each point is either a plain vertex or the middle point of
// an arc whose end is the next point added.
class LineBuilder {
public:
    explicit LineBuilder(double tolerance = 0.001) : tolerance_(tolerance) {}

    void add(const Point& point, bool arcMiddle);
    // The line so far, arcs stroked; an arc middle point without its end point is kept as a
    // plain vertex.
    std::vector<Point> points() const;
    void clear();
    bool empty() const;

private:
    double tolerance_;
    std::vector<Point> points_;
    std::vector<bool> arcMiddle_;
};

}  // namespace geometry
