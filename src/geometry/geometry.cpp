#include "geometry/geometry.h"

#include <algorithm>
#include <cmath>

namespace geometry {

Envelope envelopeOf(const Geometry& geometry) {
    Envelope box;
    bool first = true;
    for (const auto& part : geometry.parts) {
        for (const Point& p : part) {
            if (first) {
                box = {p.x, p.x, p.y, p.y, p.z, p.z};
                first = false;
                continue;
            }
            box.minX = std::min(box.minX, p.x);
            box.maxX = std::max(box.maxX, p.x);
            box.minY = std::min(box.minY, p.y);
            box.maxY = std::max(box.maxY, p.y);
            box.minZ = std::min(box.minZ, p.z);
            box.maxZ = std::max(box.maxZ, p.z);
        }
    }
    if (!geometry.hasZ) box.minZ = box.maxZ = 0;
    return box;
}

namespace {
// Twice the signed area of a closed ring (counter-clockwise positive). Coordinates are taken
// relative to the ring's first point: national grid coordinates run into the millions, and
// their products would lose the centimetres of a parcel.
double twiceSignedArea(const std::vector<Point>& ring) {
    if (ring.size() < 3) return 0;
    const double ox = ring.front().x, oy = ring.front().y;
    double sum = 0;
    for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
        sum += (ring[i].x - ox) * (ring[i + 1].y - oy) - (ring[i + 1].x - ox) * (ring[i].y - oy);
    }
    return sum;
}
}  // namespace

double area(const Geometry& geometry) {
    if (geometry.kind != Kind::Polygon || geometry.parts.empty()) return 0;
    double result = std::abs(twiceSignedArea(geometry.parts.front()));
    for (std::size_t i = 1; i < geometry.parts.size(); ++i) {
        result -= std::abs(twiceSignedArea(geometry.parts[i]));
    }
    return result / 2;
}

}  // namespace geometry
