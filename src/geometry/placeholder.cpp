// Placeholder bodies so that the tree links while the geometry library is written; each is
// replaced by the real one.
#include <stdexcept>

#include "geometry/topology.h"

namespace geometry {
namespace {
[[noreturn]] void notYet() { throw std::logic_error("geometry: not built yet"); }
}  // namespace
GeosContext::GeosContext() : handle_(nullptr) {}
GeosContext::~GeosContext() = default;
SurfaceResult buildSurface(GeosContext&, const std::vector<std::vector<Point>>&) { notYet(); }
AreaResult buildAreas(GeosContext&, const std::vector<std::vector<Point>>&,
                      const std::vector<Point>&) {
    notYet();
}
}  // namespace geometry
