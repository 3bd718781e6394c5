// GEOS objects handed to GEOS's constructors: GEOS takes them over in the call, also when it
// refuses them and destroys them itself, so a failed call must leave nothing to free twice and
// nothing behind. The cases provoke the refusals with parts GEOS cannot use; a double free
// aborts the test (or is found by the sanitizer build), a leak is found there too.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "geometry/geos_handle.h"
#include "geometry/topology.h"

namespace {
using geometry::Point;
namespace geos = geometry::geos;

// The context hands its handle out in a form that needs a cast before the GEOS C functions and the
// geos helpers accept it.
GEOSContextHandle_t handle(geometry::GeosContext& context) {
    return static_cast<GEOSContextHandle_t>(context.handle());
}

// Closed line string of side 4 with five points, the first repeated at the end. It is a line and
// not yet a ring, so it serves both as the source for linearRing and as a shell that polygon must
// refuse.
geos::GeometryPtr square(GEOSContextHandle_t c) {
    return geos::lineString(c, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}});
}

struct Refused {
    const char* name;
    // Called with the test's own context, because the parameter values are created before any test
    // body has a context to build geometries in.
    std::function<geos::GeometryPtr(GEOSContextHandle_t)> make;
};

class RefusedParts : public testing::TestWithParam<Refused> {};

TEST_P(RefusedParts, AreDestroyedOnceByGeos) {
    // Declared before the geometries so that it is destroyed after them; they need its handle to
    // be freed.
    geometry::GeosContext context;
    const GEOSContextHandle_t c = handle(context);
    // The parts are built inside make, so whatever GEOS did not take over is freed while the
    // exception unwinds.
    EXPECT_THROW(GetParam().make(c), geos::Failure);
    // The context is still usable afterwards.
    const geos::GeometryPtr ring = geos::linearRing(c, square(c).get());
    EXPECT_EQ(GEOSGeomGetNumPoints_r(c, ring.get()), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Constructors, RefusedParts,
    testing::Values(Refused{"CollectionOfUnknownType",
                            [](GEOSContextHandle_t c) {
                                std::vector<geos::GeometryPtr> parts;
                                parts.push_back(square(c));
                                parts.push_back(geos::point(c, {1, 1, 0}));
                                // The parts themselves are fine; only the type number 99 is
                                // refused.
                                return geos::collection(c, 99, std::move(parts));
                            }},
                    Refused{"PolygonWithLineAsShell",
                            [](GEOSContextHandle_t c) {
                                std::vector<geos::GeometryPtr> holes;
                                holes.push_back(geos::linearRing(c, square(c).get()));
                                // The hole is a proper ring, so the refusal comes from the shell,
                                // which is a plain line string although it is closed.
                                return geos::polygon(c, square(c), std::move(holes));
                            }},
                    Refused{"PolygonWithPointAsHole",
                            [](GEOSContextHandle_t c) {
                                std::vector<geos::GeometryPtr> holes;
                                holes.push_back(geos::linearRing(c, square(c).get()));
                                // The second hole is the bad part; the shell and the first hole
                                // are good and must still be freed exactly once.
                                holes.push_back(geos::point(c, {1, 1, 0}));
                                return geos::polygon(c, geos::linearRing(c, square(c).get()),
                                                     std::move(holes));
                            }},
                    Refused{"RingOfOpenLine",
                            [](GEOSContextHandle_t c) {
                                const geos::GeometryPtr open = geos::lineString(
                                    c, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
                                // Only a raw pointer is passed, so the line stays owned here and
                                // is freed on leaving, whether or not the ring is made.
                                return geos::linearRing(c, open.get());
                            }}),
    [](const testing::TestParamInfo<Refused>& info) { return info.param.name; });

TEST(Constructors, TakeTheirPartsOnSuccess) {
    geometry::GeosContext context;
    const GEOSContextHandle_t c = handle(context);
    std::vector<geos::GeometryPtr> holes;
    holes.push_back(geos::linearRing(
        c, geos::lineString(c, {{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {1, 1, 0}}).get()));
    const geos::GeometryPtr polygon =
        geos::polygon(c, geos::linearRing(c, square(c).get()), std::move(holes));
    // Moving the vector in leaves no owner behind on this side.
    EXPECT_TRUE(holes.empty());
    double area = 0;
    ASSERT_EQ(GEOSArea_r(c, polygon.get(), &area), 1);
    // The square has area 4 x 4 = 16, and the triangular hole with legs of 1 takes away 0.5.
    EXPECT_DOUBLE_EQ(area, 16 - 0.5);

    std::vector<geos::GeometryPtr> lines;
    lines.push_back(square(c));
    lines.push_back(geos::lineString(c, {{5, 5, 0}, {6, 6, 0}}));
    const geos::GeometryPtr multi = geos::collection(c, GEOS_MULTILINESTRING, std::move(lines));
    EXPECT_EQ(GEOSGetNumGeometries_r(c, multi.get()), 2);
}

}  // namespace
