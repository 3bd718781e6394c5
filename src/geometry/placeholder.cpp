// Placeholder bodies so that the tree links while the geometry library is written; each is
// replaced by the real one.
#include <stdexcept>

#include "geometry/arcs.h"
#include "geometry/geometry.h"
#include "geometry/topology.h"

namespace geometry {
namespace {
[[noreturn]] void notYet() { throw std::logic_error("geometry: not built yet"); }
}  // namespace
Envelope envelopeOf(const Geometry&) { notYet(); }
std::string toWkb(const Geometry&) { notYet(); }
std::string toGpkgBlob(const Geometry&, std::int32_t) { notYet(); }
std::string toEwkb(const Geometry&, std::int32_t) { notYet(); }
double area(const Geometry&) { notYet(); }
std::vector<Point> strokeArc(const Point&, const Point&, const Point&, double) { notYet(); }
void LineBuilder::add(const Point&, bool) { notYet(); }
std::vector<Point> LineBuilder::points() const { notYet(); }
void LineBuilder::clear() { notYet(); }
bool LineBuilder::empty() const { notYet(); }
GeosContext::GeosContext() : handle_(nullptr) {}
GeosContext::~GeosContext() = default;
SurfaceResult buildSurface(GeosContext&, const std::vector<std::vector<Point>>&) { notYet(); }
AreaResult buildAreas(GeosContext&, const std::vector<std::vector<Point>>&,
                      const std::vector<Point>&) {
    notYet();
}
}  // namespace geometry
