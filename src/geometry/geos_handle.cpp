#include "geometry/geos_handle.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "geometry/topology.h"

namespace geometry {

namespace {
void keepNothing(const char*, void*) {}
}  // namespace

unsigned GeosContext::defaultThreads() {
    if (const char* given = std::getenv("KOLVARI_THREADS")) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(given, &end, 10);
        if (end != given && *end == '\0' && n >= 1) {
            return static_cast<unsigned>(std::min<unsigned long>(n, kMaxThreads));
        }
    }
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
}

GeosContext::GeosContext(unsigned threads)
    : handle_(GEOS_init_r()), threads_(std::max(threads, 1u)) {
    if (handle_ == nullptr)
        throw std::runtime_error("die Geometriebibliothek GEOS kann nicht gestartet werden");
    // GEOS would print notices and errors to standard error; a failed call is seen by its
    // result instead.
    auto context = static_cast<GEOSContextHandle_t>(handle_);
    GEOSContext_setNoticeMessageHandler_r(context, keepNothing, nullptr);
    GEOSContext_setErrorMessageHandler_r(context, keepNothing, nullptr);
}

GeosContext::~GeosContext() { GEOS_finish_r(static_cast<GEOSContextHandle_t>(handle_)); }

namespace geos {

GeometryPtr lineString(GEOSContextHandle_t context, const std::vector<Point>& points) {
    if (points.size() < 2) return GeometryPtr(nullptr, GeometryDeleter{context});
    // Point is three doubles in a row, so the vertices go to GEOS in one copy; z stays behind
    // in the sequence but no operation here looks at it.
    static_assert(sizeof(Point) == 3 * sizeof(double));
    GEOSCoordSequence* sequence = GEOSCoordSeq_copyFromBuffer_r(
        context, reinterpret_cast<const double*>(points.data()), points.size(), 1, 0);
    if (sequence == nullptr) throw Failure("GEOS failed");
    return own(context, GEOSGeom_createLineString_r(context, sequence));
}

namespace {
// The raw pointers of the parts, no longer owned here: GEOS takes them over in the call that
// follows, whether it succeeds or not.
std::vector<GEOSGeometry*> handOver(std::vector<GeometryPtr>& parts) {
    std::vector<GEOSGeometry*> raw;
    raw.reserve(parts.size());
    for (GeometryPtr& part : parts) raw.push_back(part.release());
    parts.clear();
    return raw;
}
}  // namespace

GeometryPtr collection(GEOSContextHandle_t context, int type, std::vector<GeometryPtr>&& parts) {
    std::vector<GEOSGeometry*> raw = handOver(parts);
    return own(context, GEOSGeom_createCollection_r(context, type, raw.data(),
                                                    static_cast<unsigned>(raw.size())));
}

GeometryPtr polygon(GEOSContextHandle_t context, GeometryPtr shell,
                    std::vector<GeometryPtr>&& holes) {
    std::vector<GEOSGeometry*> raw = handOver(holes);
    return own(context, GEOSGeom_createPolygon_r(context, shell.release(), raw.data(),
                                                 static_cast<unsigned>(raw.size())));
}

GeometryPtr linearRing(GEOSContextHandle_t context, const GEOSGeometry* line) {
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(context, line);
    GEOSCoordSequence* copy = sequence ? GEOSCoordSeq_clone_r(context, sequence) : nullptr;
    if (copy == nullptr) throw Failure("GEOS failed");
    // The ring takes the copy over, also when it fails.
    return own(context, GEOSGeom_createLinearRing_r(context, copy));
}

GeometryPtr point(GEOSContextHandle_t context, const Point& p) {
    return own(context, GEOSGeom_createPointFromXY_r(context, p.x, p.y));
}

std::vector<Point> ringPoints(GEOSContextHandle_t context, const GEOSGeometry* ring,
                              bool counterClockwise) {
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(context, ring);
    unsigned int size = 0;
    if (sequence == nullptr || !GEOSCoordSeq_getSize_r(context, sequence, &size)) {
        throw Failure("GEOS failed");
    }
    // In one copy, as three doubles a point; z is GEOS's (or undefined) and set to 0 after.
    std::vector<Point> points(size);
    if (size > 0 && !GEOSCoordSeq_copyToBuffer_r(context, sequence,
                                                 reinterpret_cast<double*>(points.data()), 1, 0)) {
        throw Failure("GEOS failed");
    }
    for (Point& p : points) p.z = 0;
    char isCcw = 0;
    if (size >= 4 && GEOSCoordSeq_isCCW_r(context, sequence, &isCcw) &&
        (isCcw != 0) != counterClockwise) {
        std::reverse(points.begin(), points.end());
    }
    return points;
}

Geometry polygonOf(GEOSContextHandle_t context, const GEOSGeometry* polygon) {
    Geometry result{Kind::Polygon, false, {}};
    if (GEOSisEmpty_r(context, polygon) == 1) return result;
    const int holes = GEOSGetNumInteriorRings_r(context, polygon);
    result.parts.reserve(1 + std::max(holes, 0));
    result.parts.push_back(ringPoints(context, GEOSGetExteriorRing_r(context, polygon), true));
    for (int i = 0; i < holes; ++i) {
        result.parts.push_back(
            ringPoints(context, GEOSGetInteriorRingN_r(context, polygon, i), false));
    }
    return result;
}

Point firstPoint(GEOSContextHandle_t context, const GEOSGeometry* g) {
    Point p;
    GEOSGeometry* start = GEOSGeomGetStartPoint_r(context, g);
    if (start != nullptr) {
        GEOSGeomGetX_r(context, start, &p.x);
        GEOSGeomGetY_r(context, start, &p.y);
        GEOSGeom_destroy_r(context, start);
    }
    return p;
}

}  // namespace geos
}  // namespace geometry
