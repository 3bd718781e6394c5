// Arc stroking checked against circles whose centre and radius the cases state, so that the
// expectation does not depend on how the code finds the circle.
#include "geometry/arcs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {
using geometry::Point;

// Double precision matters here, because the angles below are compared to within 1e-9 radians.
constexpr double kPi = std::numbers::pi;

// The angles are not normalised. The sign of angleC - angleA gives the direction and its size may
// exceed 180: from 210 through 90 to -30 is 240 degrees clockwise. angleB has to lie between the
// other two, or the expected sweep would not describe the arc through the three points.
struct ArcCase {
    const char* name;
    double cx, cy, radius;
    double angleA, angleB, angleC;  // degrees, in the direction of travel
    double tolerance;
};

// Degrees count counter-clockwise from the positive x axis, and z is 0. The test keeps the points
// computed here and compares against those same values, which is what makes exact comparison
// possible.
Point onCircle(const ArcCase& c, double degrees) {
    const double t = degrees * kPi / 180;
    return {c.cx + c.radius * std::cos(t), c.cy + c.radius * std::sin(t), 0};
}

class StrokeArc : public testing::TestWithParam<ArcCase> {};

TEST_P(StrokeArc, HoldsToleranceKeepsItsPointsAndRunsTheRightWay) {
    const ArcCase& c = GetParam();
    const Point a = onCircle(c, c.angleA), b = onCircle(c, c.angleB), e = onCircle(c, c.angleC);
    const std::vector<Point> line = geometry::strokeArc(a, b, e, c.tolerance);
    // Start, middle and end make three vertices at least, even where a single piece would hold the
    // tolerance. A fatal check, since front() and back() must not be called on an empty vector.
    ASSERT_GE(line.size(), 3u);

    // Start, middle and end are the given points, bit for bit.
    EXPECT_EQ(line.front().x, a.x);
    EXPECT_EQ(line.front().y, a.y);
    EXPECT_EQ(line.back().x, e.x);
    EXPECT_EQ(line.back().y, e.y);
    // Where the middle ends up depends on how many pieces the first half needs, so it is searched
    // for. Both coordinates must match in the same vertex.
    bool holdsB = false;
    for (const Point& p : line) holdsB = holdsB || (p.x == b.x && p.y == b.y);
    EXPECT_TRUE(holdsB);

    // Every vertex on the circle, every piece within the tolerance of it (its midpoint is where
    // the arc is farthest), every step turning the same way, and the steps add up to the sweep.
    const double expectedSweep = (c.angleC - c.angleA) * kPi / 180;
    // Sum of the signed steps, in radians. It can pass half a turn because each step is measured
    // separately.
    double sweep = 0;
    double worst = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const double r = std::hypot(line[i].x - c.cx, line[i].y - c.cy);
        // The relative part scales with the radius and the absolute part covers rounding of the
        // coordinates: doubles near 2600000 are about 4.7e-10 apart.
        EXPECT_NEAR(r, c.radius, 1e-9 * c.radius + 1e-9) << "vertex " << i;
        // The first vertex ends no piece, so only its distance from the centre is checked.
        if (i == 0) continue;
        const Point& p = line[i - 1];
        const Point& q = line[i];
        const double mx = (p.x + q.x) / 2 - c.cx, my = (p.y + q.y) / 2 - c.cy;
        // The chord's midpoint lies inside the circle, so radius less its distance from the centre
        // is the largest gap between chord and arc.
        worst = std::max(worst, c.radius - std::hypot(mx, my));
        // atan2 of cross and dot product gives the signed angle from p to q as seen from the
        // centre. From (10, 0) to (0, 10) the cross product is 100 and the dot product 0, hence
        // +90 degrees. There is no jump where the arc crosses angle zero, as long as a piece stays
        // below half a turn.
        const double step = std::atan2((p.x - c.cx) * (q.y - c.cy) - (p.y - c.cy) * (q.x - c.cx),
                                       (p.x - c.cx) * (q.x - c.cx) + (p.y - c.cy) * (q.y - c.cy));
        // The product is positive only if both have the same sign, so a repeated vertex with step
        // 0 fails as well.
        EXPECT_GT(step * expectedSweep, 0) << "piece " << i << " turns the wrong way";
        sweep += step;
    }
    // The slack is for rounding only: a millionth of the tolerance, plus 1e-9 for the coordinates.
    EXPECT_LE(worst, c.tolerance * (1 + 1e-6) + 1e-9);
    EXPECT_NEAR(sweep, expectedSweep, 1e-9);

    // Not needlessly fine: at most a couple of pieces more than the fewest that can hold the
    // tolerance.
    const double fewest = std::abs(expectedSweep) /
                          (4 * std::asin(std::min(1.0, std::sqrt(c.tolerance / (2 * c.radius)))));
    // A chord over angle t leaves a gap of 2r sin²(t/4), hence t = 4 asin(sqrt(tolerance / 2r)).
    // With radius 10, tolerance 0.001 and 90 degrees, t is 0.02828 and fewest 55.5, so up to 56 +
    // 2 pieces pass. The min keeps asin in its domain when the tolerance exceeds the diameter.
    // Some surplus is unavoidable, since the middle must be a vertex and each half rounds up by
    // itself.
    EXPECT_LE(double(line.size() - 1), std::ceil(fewest) + 2);
}

// The cases over half a turn fail if the shorter way round is taken. In the last one the whole arc
// is about 3.5 long and leaves its chord by some 1.5e-7, so one piece would do, yet the middle
// still has to appear. The names become part of the test names and must be unique, of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Circles, StrokeArc,
    testing::Values(ArcCase{"QuarterCounterClockwise", 0, 0, 10, 0, 45, 90, 0.001},
                    ArcCase{"QuarterClockwise", 0, 0, 10, 90, 45, 0, 0.001},
                    ArcCase{"MiddleNearTheStart", 5, -3, 20, 10, 12, 100, 0.001},
                    ArcCase{"OverHalfCounterClockwise", 0, 0, 10, -30, 90, 210, 0.001},
                    ArcCase{"OverHalfClockwise", 0, 0, 10, 210, 90, -30, 0.001},
                    ArcCase{"AlmostFullCircle", 1, 1, 3, 0, 180, 350, 0.001},
                    ArcCase{"CrossingAngleZeroClockwise", 0, 0, 7, 20, 0, -20, 0.0001},
                    ArcCase{"GridCoordinates", 2600123.456, 1200654.321, 35.5, 100, 130, 170,
                            0.001},
                    ArcCase{"CoarseTolerance", 2600000, 1200000, 35.5, 100, 130, 170, 0.5},
                    ArcCase{"ToleranceAboveRadius", 0, 0, 0.0004, 0, 90, 180, 0.001},
                    ArcCase{"LargeRadiusShortArc", 2600000, 1200000, 5000, 80, 80.1, 80.3, 0.001},
                    ArcCase{"HugeRadiusOnePiece", 0, 0, 1e7, 90, 90.00001, 90.00002, 0.001}),
    [](const testing::TestParamInfo<ArcCase>& info) { return std::string(info.param.name); });

// Points through which no usable circle passes: coincident, in one line, or so nearly in line that
// the circle would be enormous. The expected result is the three points themselves, in the given
// order.
struct DegenerateCase {
    const char* name;
    Point a, b, c;
};

class DegenerateArc : public testing::TestWithParam<DegenerateCase> {};

TEST_P(DegenerateArc, GivesItsThreePointsWithoutNaN) {
    const DegenerateCase& d = GetParam();
    const std::vector<Point> line = geometry::strokeArc(d.a, d.b, d.c, 0.001);
    // Exactly three, so equal points are not merged: three identical points still give three
    // vertices.
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(line[0].x, d.a.x);
    EXPECT_EQ(line[1].y, d.b.y);
    EXPECT_EQ(line[2].x, d.c.x);
    // Three points in line have no finite circle, so a centre worked out regardless would show up
    // here as infinity or NaN.
    for (const Point& p : line) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

// In the last case the middle is off the line by one step of a double at that size, about 2.3e-10,
// and lies beyond the end. Taken literally, the arc would run the long way round a gigantic
// circle.
INSTANTIATE_TEST_SUITE_P(
    Points, DegenerateArc,
    testing::Values(DegenerateCase{"Collinear", {0, 0, 0}, {1, 1, 0}, {2, 2, 0}},
                    DegenerateCase{"MiddleBeyondTheEnd", {0, 0, 0}, {3, 0, 0}, {1, 0, 0}},
                    DegenerateCase{"StartEqualsMiddle", {1, 2, 0}, {1, 2, 0}, {5, 5, 0}},
                    DegenerateCase{"MiddleEqualsEnd", {1, 2, 0}, {5, 5, 0}, {5, 5, 0}},
                    DegenerateCase{"StartEqualsEnd", {1, 2, 0}, {5, 5, 0}, {1, 2, 0}},
                    DegenerateCase{"AllEqual", {1, 2, 0}, {1, 2, 0}, {1, 2, 0}},
                    DegenerateCase{"NearlyStraightGrid",
                                   {2600000, 1200000, 0},
                                   {2600050, 1200000.0000001, 0},
                                   {2600100, 1200000, 0}},
                    DegenerateCase{"NearlyStraightMiddleBeyond",
                                   {2600000, 1200000, 0},
                                   {2600200, 1200000.0000000002, 0},
                                   {2600100, 1200000, 0}}),
    [](const testing::TestParamInfo<DegenerateCase>& info) {
        return std::string(info.param.name);
    });

// The height gains 10 over the first quarter and 20 over the second, so one even rise from start
// to end would miss 110 at the middle.
TEST(StrokeArcZ, RisesFromStartThroughMiddleToEnd) {
    const std::vector<Point> line =
        geometry::strokeArc({10, 0, 100}, {0, 10, 110}, {-10, 0, 130}, 0.001);
    // With more than three vertices some are interpolated, so the check of rising heights covers
    // computed values too.
    ASSERT_GT(line.size(), 3u);
    bool seenMiddle = false;
    for (std::size_t i = 1; i < line.size(); ++i) EXPECT_GT(line[i].z, line[i - 1].z);
    for (const Point& p : line) {
        if (p.x == 0 && p.y == 10) {
            EXPECT_EQ(p.z, 110);
            seenMiddle = true;
        }
    }
    EXPECT_TRUE(seenMiddle);
    EXPECT_EQ(line.back().z, 130);
}

// The flag true marks the middle of an arc whose start is the vertex before it and whose end is
// the vertex after it.
TEST(LineBuilder, StrokesArcsBetweenPlainVertices) {
    geometry::LineBuilder builder(0.001);
    EXPECT_TRUE(builder.empty());
    builder.add({-5, 10, 0}, false);
    builder.add({10, 0, 0}, false);
    builder.add({0, 10, 0}, true);
    builder.add({-10, 0, 0}, false);
    builder.add({-10, -5, 0}, false);
    // Called without a tolerance while the builder was given 0.001, so this comparison also needs
    // the default to stroke the same way.
    const std::vector<Point> expectedArc = geometry::strokeArc({10, 0, 0}, {0, 10, 0}, {-10, 0, 0});
    const std::vector<Point> line = builder.points();
    // The two extra vertices are the plain ones before and after the arc. The arc's own start and
    // end must not appear twice.
    ASSERT_EQ(line.size(), expectedArc.size() + 2);
    EXPECT_EQ(line.front().x, -5);
    for (std::size_t i = 0; i < expectedArc.size(); ++i) {
        EXPECT_EQ(line[i + 1].x, expectedArc[i].x);
        EXPECT_EQ(line[i + 1].y, expectedArc[i].y);
    }
    EXPECT_EQ(line.back().y, -5);
    EXPECT_FALSE(builder.empty());
    builder.clear();
    EXPECT_TRUE(builder.empty());
    EXPECT_TRUE(builder.points().empty());
}

// points() must leave the builder as it was, while take() empties it, hence the order of the two
// calls.
TEST(LineBuilder, KeepsArcMiddleWithoutEndOrStartAsPlainVertex) {
    geometry::LineBuilder builder;
    builder.add({0, 0, 0}, true);  // nothing before it: a plain vertex
    builder.add({1, 0, 0}, false);
    builder.add({2, 1, 0}, true);  // no end follows
    EXPECT_FALSE(builder.empty());
    const std::vector<Point> seen = builder.points();
    const std::vector<Point> taken = builder.take();
    ASSERT_EQ(taken.size(), 3u);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(taken[0].x, 0);
    EXPECT_EQ(taken[2].x, 2);
    EXPECT_EQ(taken[2].y, 1);
    EXPECT_TRUE(builder.empty());
    // A middle still waiting for its end must not survive take(), or this vertex would complete an
    // arc and more than one point would come out.
    builder.add({7, 7, 0}, false);
    EXPECT_EQ(builder.points().size(), 1u);
}

}  // namespace
