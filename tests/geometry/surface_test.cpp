// Surfaces from their boundary lines: good ones whatever the order and direction of the lines,
// and each kind of broken one with the place a user has to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "geometry/arcs.h"
#include "geometry/topology.h"
#include "topology_fixtures.h"

namespace {
using geometry::Point;
using geometry::ProblemKind;
using topology_fixtures::line;
using topology_fixtures::orientedArea;
using Lines = std::vector<std::vector<Point>>;

// Lines that together bound exactly one valid surface, with what must come out of them.
struct GoodSurface {
    const char* name;
    Lines lines;
    // Outer ring plus holes, so 1 means a surface without holes.
    std::size_t rings;
    // Net area with the holes taken off, for example 10 x 10 - 2 x 2 = 96.
    double area;
};

class GoodSurfaces : public testing::TestWithParam<GoodSurface> {};

TEST_P(GoodSurfaces, BecomeOnePolygonWithOuterRingAndHoles) {
    geometry::GeosContext context;
    const geometry::SurfaceResult result = geometry::buildSurface(context, GetParam().lines);
    EXPECT_TRUE(result.problems.empty());
    // Stops the case here on a wrong ring count, since the area would then say little about what
    // went wrong.
    ASSERT_EQ(result.polygon.parts.size(), GetParam().rings);
    // The tolerance leaves room for rounding, which grows with coordinates in the millions such as
    // those built from E and N.
    EXPECT_NEAR(orientedArea(result.polygon), GetParam().area, 1e-6);
    // The lines are given in x and y only, and the result must not claim heights.
    EXPECT_FALSE(result.polygon.hasZ);
}

// Large offsets that put small shapes far from the origin, where doubles have fewer digits left
// for the fraction.
const double E = 2600000, N = 1200000;

// The expected areas follow from the coordinates. The touching hole is a triangle with base 2
// (from y 4 to 6 at x = 3) and height 3, so it takes 3 from 100. The repeated vertices add no
// area, which leaves 5 x 5 = 25.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, GoodSurfaces,
    testing::Values(
        GoodSurface{"OneClosedLine", {line({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}})}, 1, 100},
        GoodSurface{"TwoLinesInReverseDirections",
                    {line({{0, 0}, {10, 0}, {10, 10}}), line({{0, 0}, {0, 10}, {10, 10}})},
                    1,
                    100},
        // The hole first, in two pieces, the outer ring in three, some reversed.
        GoodSurface{"SquareWithHoleInAnyOrder",
                    {line({{E + 2, N + 2}, {E + 2, N + 4}, {E + 4, N + 4}}),
                     line({{E + 10, N + 10}, {E + 10, N}, {E, N}}),
                     line({{E + 2, N + 2}, {E + 4, N + 2}, {E + 4, N + 4}}),
                     line({{E, N + 10}, {E, N}}), line({{E, N + 10}, {E + 10, N + 10}})},
                    2,
                    96},
        GoodSurface{"HoleTouchingOuterRingAtAPoint",
                    {line({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}),
                     line({{0, 5}, {3, 4}, {3, 6}, {0, 5}})},
                    2,
                    100 - 3},
        GoodSurface{
            "RepeatedVertices",
            {line({{0, 0}, {0, 0}, {5, 0}, {5, 5}, {5, 5}}), line({{5, 5}, {0, 5}, {0, 0}})},
            1,
            25}),
    [](const testing::TestParamInfo<GoodSurface>& info) { return std::string(info.param.name); });

// A plain TEST may share the name with the parameterized suite, because the instantiated cases run
// under the prefix Boundaries.
TEST(GoodSurfaces, BoundedByArcsKeepTheCircleArea) {
    // A disc of radius 20 from two half circles, with a square hole.
    const double r = 20;
    // Both arcs run from the east point to the west point, one over the north and one over the
    // south, so one of them has to be reversed to close the ring. Their end points are given
    // identically, so they meet exactly.
    Lines lines{
        geometry::strokeArc({E + r, N, 0}, {E, N + r, 0}, {E - r, N, 0}, 0.001),
        geometry::strokeArc({E + r, N, 0}, {E, N - r, 0}, {E - r, N, 0}, 0.001),
        line({{E - 1, N - 1}, {E + 1, N - 1}, {E + 1, N + 1}, {E - 1, N + 1}, {E - 1, N - 1}})};
    geometry::GeosContext context;
    const geometry::SurfaceResult result = geometry::buildSurface(context, lines);
    EXPECT_TRUE(result.problems.empty());
    ASSERT_EQ(result.polygon.parts.size(), 2u);
    // Chords cut at most 1 mm off the circle: the area lies within a ring of 1 mm below it.
    const double disc = std::numbers::pi * r * r - 4;
    const double area = orientedArea(result.polygon);
    // Chords between points on the circle lie inside it, so the area can only fall short.
    EXPECT_LE(area, disc);
    // The greatest loss is circumference times tolerance: 2 x pi x 20 x 0.001, about 0.126.
    EXPECT_GE(area, disc - 2 * std::numbers::pi * r * 0.001);
}

struct BrokenSurface {
    const char* name;
    Lines lines;
    ProblemKind kind;
    // More than one place is listed where several are equally right, such as either end of a gap;
    // the test accepts any of them.
    std::vector<Point> places;  // the problem is at one of these
};

class BrokenSurfaces : public testing::TestWithParam<BrokenSurface> {};

TEST_P(BrokenSurfaces, GiveAnEmptyPolygonAndSayWhere) {
    const BrokenSurface& c = GetParam();
    geometry::GeosContext context;
    const geometry::SurfaceResult result = geometry::buildSurface(context, c.lines);
    EXPECT_TRUE(result.polygon.isEmpty());
    // The failed result keeps its kind, so a caller gets an empty polygon and not a geometry of
    // some other type.
    EXPECT_EQ(result.polygon.kind, geometry::Kind::Polygon);
    // Exactly one problem is expected per surface, even where the rings cross twice. The assertion
    // also guards front() below, which must not be called on an empty vector.
    ASSERT_EQ(result.problems.size(), 1u);
    const geometry::Problem& problem = result.problems.front();
    EXPECT_EQ(problem.kind, c.kind);
    bool atAPlace = false;
    for (const Point& p : c.places) {
        // Compares x and y only, each within 1e-9, since crossing points are computed; z is not
        // checked.
        atAPlace = atAPlace || (std::abs(p.x - problem.where.x) < 1e-9 &&
                                std::abs(p.y - problem.where.y) < 1e-9);
    }
    EXPECT_TRUE(atAPlace) << "at " << problem.where.x << " " << problem.where.y;
    // The largest std::size_t stands for no label, as a surface is built from lines alone.
    EXPECT_EQ(problem.label, static_cast<std::size_t>(-1));
}

// Where the places come from: the diagonals of the bow ties meet at (5, 5). The hole reaching to x
// = 12 cuts the outer edge x = 10 at y = 2 and y = 4. The holes spanning 2 to 5 by 2 to 4 and 4 to
// 7 by 3 to 6 cross at (5, 3) and (4, 4). With a line too many, the place is halfway along one of
// the candidate lines, such as (4, 3) between (4, 2) and (4, 4). For separate rings it is the
// centre of either square.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, BrokenSurfaces,
    testing::Values(
        BrokenSurface{"RingNotClosed",
                      {line({{0, 0}, {10, 0}, {10, 10}}), line({{10, 10}, {0, 10}, {0, 1}})},
                      ProblemKind::RingNotClosed,
                      {{0, 0, 0}, {0, 1, 0}}},
        BrokenSurface{"LineEndingInsideAnother",
                      {line({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), line({{0, 0}, {5, 5}})},
                      ProblemKind::RingNotClosed,
                      {{5, 5, 0}}},
        BrokenSurface{"BowTie",
                      {line({{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}})},
                      ProblemKind::SelfIntersection,
                      {{5, 5, 0}}},
        BrokenSurface{"BowTieOfTwoLines",
                      {line({{0, 0}, {10, 10}, {10, 0}}), line({{10, 0}, {0, 10}, {0, 0}})},
                      ProblemKind::SelfIntersection,
                      {{5, 5, 0}}},
        BrokenSurface{"HoleCrossingOuterRing",
                      {line({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}),
                       line({{2, 2}, {2, 4}, {12, 4}, {12, 2}, {2, 2}})},
                      ProblemKind::SelfIntersection,
                      {{10, 2, 0}, {10, 4, 0}}},
        BrokenSurface{"HolesCrossingEachOther",
                      {line({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}),
                       line({{2, 2}, {2, 4}, {5, 4}, {5, 2}, {2, 2}}),
                       line({{4, 3}, {4, 6}, {7, 6}, {7, 3}, {4, 3}})},
                      ProblemKind::SelfIntersection,
                      {{5, 3, 0}, {4, 4, 0}}},
        BrokenSurface{"LineAcrossTheSurface",
                      {line({{0, 0}, {10, 0}, {10, 10}}), line({{10, 10}, {0, 10}, {0, 0}}),
                       line({{0, 0}, {10, 10}})},
                      // Leaving out any of the three lines between the two corners would do.
                      ProblemKind::InvalidPolygon,
                      {{5, 5, 0}, {0, 10, 0}, {10, 0, 0}}},
        BrokenSurface{"TwoHolesSharingALine",
                      {line({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}),
                       line({{4, 2}, {2, 2}, {2, 4}, {4, 4}}),
                       line({{4, 4}, {6, 4}, {6, 2}, {4, 2}}), line({{4, 2}, {4, 4}})},
                      ProblemKind::InvalidPolygon,
                      {{4, 3, 0}, {2, 3, 0}, {6, 3, 0}}},
        BrokenSurface{"SameRingTwice",
                      {line({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}),
                       line({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}})},
                      ProblemKind::InvalidPolygon,
                      {{0, 0, 0}}},
        BrokenSurface{"TwoSeparateRings",
                      {line({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}),
                       line({{20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 0}})},
                      ProblemKind::InvalidPolygon,
                      {{5, 5, 0}, {25, 5, 0}}}),
    [](const testing::TestParamInfo<BrokenSurface>& info) { return std::string(info.param.name); });

// No lines at all is a valid input and not an open ring: the polygon is empty as for a broken
// surface, so only the empty problem list tells the two apart.
TEST(BrokenSurfaces, NoLinesGiveAnEmptyPolygonWithoutProblem) {
    geometry::GeosContext context;
    const geometry::SurfaceResult result = geometry::buildSurface(context, {});
    EXPECT_TRUE(result.polygon.isEmpty());
    EXPECT_TRUE(result.problems.empty());
}

}  // namespace
