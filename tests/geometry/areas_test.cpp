// The faces of an area boundary network given to their label points.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "geometry/topology.h"
#include "topology_fixtures.h"

namespace {
using geometry::Point;
using geometry::ProblemKind;
using topology_fixtures::line;
using topology_fixtures::orientedArea;
using Lines = std::vector<std::vector<Point>>;
// The largest size_t, expected as the label of a problem that belongs to a face and not to a
// label.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Two 10 x 10 squares side by side sharing the line x = 10, given once.
Lines twoSquares() {
    // None of the three lines closes by itself. They meet at (10, 0) and (10, 10), and the middle
    // one bounds both the left face (x 0 to 10) and the right face (x 10 to 20).
    return {line({{10, 0}, {0, 0}, {0, 10}, {10, 10}}), line({{10, 0}, {10, 10}}),
            line({{10, 0}, {20, 0}, {20, 10}, {10, 10}})};
}

// The right square's label comes first, so the polygons must follow the order of the labels,
// whatever order the faces are found in.
TEST(Areas, AdjacentFacesShareTheirLine) {
    geometry::GeosContext context;
    const geometry::AreaResult result =
        geometry::buildAreas(context, twoSquares(), {{15, 5, 0}, {5, 5, 0}});
    EXPECT_TRUE(result.problems.empty());
    ASSERT_EQ(result.polygons.size(), 2u);
    EXPECT_NEAR(orientedArea(result.polygons[0]), 100, 1e-9);
    EXPECT_NEAR(orientedArea(result.polygons[1]), 100, 1e-9);
    // Each label got the face around it, not merely one of the right size.
    const geometry::Envelope right = geometry::envelopeOf(result.polygons[0]);
    EXPECT_EQ(right.minX, 10);
    EXPECT_EQ(right.maxX, 20);
}

// The island's ring comes as two open lines that only together enclose a face, and it touches the
// outer square nowhere.
TEST(Areas, AnIslandIsAFaceAndAHoleOfTheFaceAroundIt) {
    const double E = 2600000, N = 1200000;
    const Lines lines{line({{E, N}, {E + 10, N}, {E + 10, N + 10}, {E, N + 10}, {E, N}}),
                      line({{E + 4, N + 4}, {E + 4, N + 6}, {E + 6, N + 6}}),
                      line({{E + 6, N + 6}, {E + 6, N + 4}, {E + 4, N + 4}})};
    geometry::GeosContext context;
    const geometry::AreaResult result =
        geometry::buildAreas(context, lines, {{E + 5, N + 5, 0}, {E + 1, N + 1, 0}});
    EXPECT_TRUE(result.problems.empty());
    ASSERT_EQ(result.polygons.size(), 2u);
    // One part is an outer ring alone; the face around the island below has two, the outer ring
    // and the hole.
    EXPECT_EQ(result.polygons[0].parts.size(), 1u);
    EXPECT_NEAR(orientedArea(result.polygons[0]), 4, 1e-6);
    EXPECT_EQ(result.polygons[1].parts.size(), 2u);
    // The square of 10 x 10 less the island of 2 x 2.
    EXPECT_NEAR(orientedArea(result.polygons[1]), 96, 1e-6);
}

// A label on a ring, the outer one or a hole's, at a vertex or between two, lies in no face;
// the faces made before the labels tell it as the whole build does.
TEST(Areas, ALabelOnAnyRingOfAFaceIsInNoFaceEitherWay) {
    const double E = 2600000, N = 1200000;
    const Lines lines{line({{E, N}, {E + 10, N}, {E + 10, N + 10}, {E, N + 10}, {E, N}}),
                      line({{E + 4, N + 4}, {E + 4, N + 6}, {E + 6, N + 6}}),
                      line({{E + 6, N + 6}, {E + 6, N + 4}, {E + 4, N + 4}})};
    // In offsets from (E, N): (4, 5) and (5, 6) lie between two vertices of the hole, (6, 4) is a
    // corner of it where the two lines meet, (10, 3) and (7, 10) lie on sides of the outer ring
    // and (10, 0) is its corner.
    const std::vector<Point> onRings{{E + 4, N + 5, 0}, {E + 6, N + 4, 0}, {E + 10, N + 3, 0},
                                     {E + 10, N, 0},    {E + 5, N + 6, 0}, {E + 7, N + 10, 0}};
    for (const Point& onRing : onRings) {
        // The label on the ring stands between two good ones, so its index 1 must come through in
        // the problem, and the label after it must still get its face.
        const std::vector<Point> labels{{E + 5, N + 5, 0}, onRing, {E + 1, N + 1, 0}};
        const std::string where = std::to_string(onRing.x - E) + " " + std::to_string(onRing.y - N);
        geometry::GeosContext context;
        const geometry::AreaResult whole = geometry::buildAreas(context, lines, labels);
        // The two good labels use up both faces, so no face without label may be added to this one
        // problem.
        ASSERT_EQ(whole.problems.size(), 1u) << where;
        EXPECT_EQ(whole.problems[0].kind, ProblemKind::LabelOutsideFaces) << where;
        EXPECT_EQ(whole.problems[0].label, 1u) << where;

        // The faces are built from lines that are handed over, and the next point needs the lines
        // again.
        Lines copy = lines;
        geometry::AreaFaces faces(context, std::move(copy));
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const geometry::AreaFaces::Found found = faces.find(labels[i], i);
            // Label 1 is the one on the ring: it has a problem, no polygon and no face to take.
            if (i == 1) {
                ASSERT_TRUE(found.problem) << where;
                EXPECT_EQ(found.problem->kind, ProblemKind::LabelOutsideFaces) << where;
                EXPECT_EQ(found.problem->where.x, onRing.x) << where;
                EXPECT_EQ(found.problem->where.y, onRing.y) << where;
                EXPECT_TRUE(found.polygon.isEmpty()) << where;
                continue;
            }
            ASSERT_FALSE(found.problem) << where << ", label " << i;
            EXPECT_EQ(found.polygon.parts.size(), whole.polygons[i].parts.size()) << where;
            EXPECT_NEAR(orientedArea(found.polygon), orientedArea(whole.polygons[i]), 1e-6)
                << where << ", label " << i;
            // Finding a face does not use it up; only take() does. Without this call the face
            // would be listed by untaken() below.
            faces.take(found.face);
        }
        // Both faces were taken, and the label on the ring must not have changed that.
        EXPECT_TRUE(faces.untaken().empty()) << where;
    }
}

TEST(Areas, LinesCrossingOrTouchingWithoutCommonVertexAreNoded) {
    // Two rectangles overlapping in 5 x 10 and a line ending on another's middle (a T): four
    // faces in all.
    const Lines lines{line({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}),
                      line({{5, -5}, {15, -5}, {15, 5}, {5, 5}, {5, -5}}), line({{0, 7}, {10, 7}})};
    // None of the crossings is a vertex of the lines as given: the rectangles cross at (5, 0) and
    // (10, 5), and the line at y = 7 meets the sides of the first one at (0, 7) and (10, 7).
    geometry::GeosContext context;
    const geometry::AreaResult result =
        geometry::buildAreas(context, lines, {{2, 2, 0}, {7, 2, 0}, {12, 0, 0}, {5, 8, 0}});
    EXPECT_TRUE(result.problems.empty());
    ASSERT_EQ(result.polygons.size(), 4u);
    // Around (2, 2): the L of the first rectangle below y = 7 less the overlap.
    EXPECT_NEAR(orientedArea(result.polygons[0]), 70 - 25, 1e-9);
    // The overlap runs from x = 5 to 10 and from y = 0 to 5.
    EXPECT_NEAR(orientedArea(result.polygons[1]), 25, 1e-9);
    EXPECT_NEAR(orientedArea(result.polygons[2]), 100 - 25, 1e-9);
    // The strip of the first rectangle above y = 7, 10 wide and 3 high.
    EXPECT_NEAR(orientedArea(result.polygons[3]), 30, 1e-9);
}

TEST(Areas, LinesGivenTwiceOrOverlappingCountOnce) {
    // The additions below cover an equal line, a part of a line and a line spanning two others.
    // Each would give extra faces or broken rings if it counted as a boundary of its own.
    Lines lines = twoSquares();
    lines.push_back(line({{10, 10}, {10, 0}}));            // the shared line again, reversed
    lines.push_back(line({{2, 0}, {8, 0}}));               // lies on the bottom of the left square
    lines.push_back(line({{0, 10}, {10, 10}, {20, 10}}));  // the whole top once more
    const std::vector<Point> labels{{5, 5, 0}, {15, 5, 0}};
    geometry::GeosContext context;
    // Passed as an lvalue, so lines is still complete for the second call.
    const geometry::AreaResult kept = geometry::buildAreas(context, lines, labels);
    // Handing the lines over gives the same faces and leaves the caller without them.
    const geometry::AreaResult handedOver = geometry::buildAreas(context, std::move(lines), labels);
    // The caller's vector must really have been emptied, not just been open to a move.
    EXPECT_TRUE(lines.empty());
    for (const geometry::AreaResult* result : {&kept, &handedOver}) {
        EXPECT_TRUE(result->problems.empty());
        ASSERT_EQ(result->polygons.size(), 2u);
        EXPECT_NEAR(orientedArea(result->polygons[0]), 100, 1e-9);
        EXPECT_NEAR(orientedArea(result->polygons[1]), 100, 1e-9);
        // Equal areas cannot tell the squares apart, but the left edge can: label 1 is the right
        // square's.
        EXPECT_EQ(geometry::envelopeOf(result->polygons[1]).minX, 10);
    }
}

TEST(Areas, GridOfManyFacesFromLinesCrossingEverywhere) {
    // Whole grid lines, never split at the crossings: n x n unit cells.
    const int n = 30;
    // 31 horizontal and 31 vertical lines of two points each. All the inner corners of the 900
    // cells come from noding alone.
    Lines lines;
    for (int i = 0; i <= n; ++i) {
        lines.push_back(line({{0.0, double(i)}, {double(n), double(i)}}));
        lines.push_back(line({{double(i), 0.0}, {double(i), double(n)}}));
    }
    std::vector<Point> labels;
    // Rows from the top down, so that the labels run in another order than the lines, which start
    // at the bottom.
    for (int y = n - 1; y >= 0; --y) {
        for (int x = 0; x < n; ++x) labels.push_back({x + 0.5, y + 0.3, 0});
    }
    geometry::GeosContext context;
    // Once as one network, once window by window (noded first all the same).
    for (std::size_t window : {geometry::kAreaWindowVertices, std::size_t(50)}) {
        // The lines have 124 vertices as given, more than the small window of 50 holds.
        const geometry::AreaResult result = geometry::buildAreas(context, lines, labels, window);
        EXPECT_TRUE(result.problems.empty());
        ASSERT_EQ(result.polygons.size(), labels.size());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // The corners are whole numbers, which doubles hold exactly, so the tolerance can be
            // this tight.
            EXPECT_NEAR(orientedArea(result.polygons[i]), 1, 1e-12);
            const geometry::Envelope box = geometry::envelopeOf(result.polygons[i]);
            // Rounding a label down gives its cell's lower left corner: label (4.5, 29.3) belongs
            // to the cell at (4, 29).
            EXPECT_EQ(box.minX, std::floor(labels[i].x));
            EXPECT_EQ(box.minY, std::floor(labels[i].y));
        }
    }
}

// A grid of 10 x 10 cells with extra vertices on every edge, a long face of 25 x 3 cells
// holding an island, a cell without label, a second label in a cell and a label outside.
struct WindowFixture {
    // labels and areas run in parallel. The last four labels have fixed places, counted from the
    // end by the tests: the long face, its island, the second label of cell (0, 0), and the label
    // outside. Anything appended after them shifts those indices.
    Lines lines;
    std::vector<Point> labels;
    std::vector<double> areas;  // per label, 0 for none
};

WindowFixture windowFixture() {
    const int n = 40;
    const double size = topology_fixtures::kGridCell, e = topology_fixtures::kGridEast,
                 north = topology_fixtures::kGridNorth;
    // The long face spans cells 5 to 30 across and 10 to 13 up, in units of one cell, matching the
    // 25 x 3 cells of its area below.
    const topology_fixtures::Block block{5, 30, 10, 13};
    WindowFixture f;
    f.lines = topology_fixtures::gridEdges(n, block);
    // A closed square of 2 x 2 inside the long face. The half metres keep it off the grid lines.
    f.lines.push_back(line({{e + 150.5, north + 110.5},
                            {e + 152.5, north + 110.5},
                            {e + 152.5, north + 112.5},
                            {e + 150.5, north + 112.5},
                            {e + 150.5, north + 110.5}}));
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            // Its centre is 335 east and 75 north of the grid's origin, which is where the tests
            // expect the face without label.
            if (block.holds(x, y) || (x == 33 && y == 7)) continue;  // (33, 7) stays without label
            f.labels.push_back({e + size * (x + 0.5), north + size * (y + 0.5), 0});
            f.areas.push_back(100);
        }
    }
    f.labels.push_back({e + 51, north + 101, 0});  // the long face
    // 25 x 3 cells of 100 each, less the island of 4.
    f.areas.push_back(25 * 3 * 100 - 4);
    f.labels.push_back({e + 151.5, north + 111.5, 0});  // the island
    f.areas.push_back(4);
    // Must come after the regular label of cell (0, 0): the first label in a face gets it, the
    // later one is reported.
    f.labels.push_back({e + 1, north + 1, 0});  // a second label in cell (0, 0)
    f.areas.push_back(0);
    f.labels.push_back({e - 5, north - 5, 0});  // outside
    f.areas.push_back(0);
    return f;
}

TEST(Areas, WindowByWindowGivesTheFacesOfTheWholeNetwork) {
    // Small windows, larger ones, and one for the whole network; the long face is too large
    // for any window.
    const WindowFixture f = windowFixture();
    geometry::GeosContext context;
    // The results must not depend on the window size, which limits how much of the network is
    // worked on at a time.
    for (std::size_t window : {500u, 3000u, 1000000u}) {
        const geometry::AreaResult result =
            geometry::buildAreas(context, f.lines, f.labels, window);
        ASSERT_EQ(result.polygons.size(), f.labels.size());
        for (std::size_t i = 0; i < f.labels.size(); ++i) {
            // An area of 0 stands for a label that must get no polygon: the second one in a cell
            // and the one outside.
            if (f.areas[i] == 0) {
                EXPECT_TRUE(result.polygons[i].isEmpty()) << "label " << i;
            } else {
                EXPECT_NEAR(orientedArea(result.polygons[i]), f.areas[i], 1e-6)
                    << "label " << i << ", window " << window;
            }
        }
        // Fourth from the end is the long face. Its second part is the hole left by the island.
        EXPECT_EQ(result.polygons[f.labels.size() - 4].parts.size(), 2u);  // with the island
        // Problems of labels come first, in the order of the labels, then the faces that no label
        // took.
        ASSERT_EQ(result.problems.size(), 3u) << "window " << window;
        EXPECT_EQ(result.problems[0].kind, ProblemKind::TwoLabelsInFace);
        EXPECT_EQ(result.problems[0].label, f.labels.size() - 2);
        EXPECT_EQ(result.problems[1].kind, ProblemKind::LabelOutsideFaces);
        EXPECT_EQ(result.problems[1].label, f.labels.size() - 1);
        EXPECT_EQ(result.problems[2].kind, ProblemKind::FaceWithoutLabel);
        // Which point of the empty cell is reported is left open, so any point within 5 of its
        // centre passes.
        EXPECT_NEAR(result.problems[2].where.x, 2600335, 5);
        EXPECT_NEAR(result.problems[2].where.y, 1200075, 5);
    }
}

TEST(Areas, ALineCrossingOnAWindowBorderIsNodedToo) {
    // A 2 x 2 m square across the edge from (200 m, 200 m) to (210 m, 200 m), which lies on a
    // border of the windows of 500 vertices, the square's corners in the cells beyond: noded,
    // it is two faces without label and takes 2 m2 from each of the two cells along the edge.
    WindowFixture f = windowFixture();
    // The same origin as the fixture's grid, written out; the offsets below are only right if the
    // two agree.
    const double e = 2600000, north = 1200000;
    // The square reaches from 199 to 201 north, one metre to each side of the edge at 200, and
    // shares no vertex with it.
    f.lines.push_back(line({{e + 201, north + 199},
                            {e + 203, north + 199},
                            {e + 203, north + 201},
                            {e + 201, north + 201},
                            {e + 201, north + 199}}));
    for (std::size_t i = 0; i < f.labels.size(); ++i) {
        const double x = f.labels[i].x - e, y = f.labels[i].y - north;
        // Picks the labels at (205, 195) and (205, 205), the centres of the cells below and above
        // the edge. Each loses half the square, 2 x 1, and keeps 98.
        if (x > 200 && x < 210 && y > 190 && y < 210) f.areas[i] = 98;
    }
    geometry::GeosContext context;
    for (std::size_t window : {500u, 3000u, 1000000u}) {
        const geometry::AreaResult result =
            geometry::buildAreas(context, f.lines, f.labels, window);
        ASSERT_EQ(result.polygons.size(), f.labels.size());
        for (std::size_t i = 0; i < f.labels.size(); ++i) {
            // Labels without a polygon are passed over here; the test before this one covers them.
            if (f.areas[i] == 0) continue;
            EXPECT_NEAR(orientedArea(result.polygons[i]), f.areas[i], 1e-6)
                << "label " << i << ", window " << window;
        }
        std::size_t withoutLabel = 0;
        for (const geometry::Problem& problem : result.problems) {
            withoutLabel += problem.kind == ProblemKind::FaceWithoutLabel ? 1 : 0;
        }
        // One is the cell the fixture leaves without label, the other two are the halves of the
        // square, split by the grid edge. An edge that was not noded would give another number.
        EXPECT_EQ(withoutLabel, 1u + 2u) << "window " << window;
    }
}

// The same rings with the same points in the same order.
bool samePolygon(const geometry::Geometry& a, const geometry::Geometry& b) {
    // Coordinates are compared exactly and a ring must start at the same vertex, so rings that are
    // merely equivalent count as different. z is not compared. Two empty geometries are the same.
    if (a.parts.size() != b.parts.size()) return false;
    for (std::size_t r = 0; r < a.parts.size(); ++r) {
        // The sizes have to agree before points are compared by index.
        if (a.parts[r].size() != b.parts[r].size()) return false;
        for (std::size_t k = 0; k < a.parts[r].size(); ++k) {
            if (a.parts[r][k].x != b.parts[r][k].x || a.parts[r][k].y != b.parts[r][k].y) {
                return false;
            }
        }
    }
    return true;
}

// This overload hands each polygon to a function as soon as it has one and returns only the
// problems. The result must match the collecting overload to the last bit.
TEST(Areas, FacesHandedOnOneByOneAreThoseOfTheWholeResult) {
    const WindowFixture f = windowFixture();
    geometry::GeosContext context;
    for (std::size_t window : {500u, 3000u, 1000000u}) {
        const geometry::AreaResult whole = geometry::buildAreas(context, f.lines, f.labels, window);
        // The call empties the vector it is given, so every window size needs a fresh copy.
        Lines lines = f.lines;
        // Counts the calls per label, so a face delivered twice is noticed even though the second
        // delivery would overwrite the first.
        std::vector<int> handed(f.labels.size(), 0);
        std::vector<geometry::Geometry> polygons(f.labels.size());
        const std::vector<geometry::Problem> problems = geometry::buildAreas(
            context, std::move(lines), f.labels,
            [&](std::size_t label, geometry::Geometry&& polygon) {
                // Inside the lambda a fatal check leaves only the lambda, which is enough to
                // prevent the writes below from going out of range.
                ASSERT_LT(label, f.labels.size());
                ++handed[label];
                // The polygon arrives as an rvalue and may be moved out instead of copied.
                polygons[label] = std::move(polygon);
            },
            window);
        EXPECT_TRUE(lines.empty());
        for (std::size_t i = 0; i < f.labels.size(); ++i) {
            // A label without a face gets no call at all, rather than a call with an empty
            // polygon.
            EXPECT_EQ(handed[i], whole.polygons[i].isEmpty() ? 0 : 1) << "label " << i;
            // For labels that were never called, this compares the untouched default geometry with
            // the empty polygon of the whole result.
            EXPECT_TRUE(samePolygon(polygons[i], whole.polygons[i]))
                << "label " << i << ", window " << window;
        }
        ASSERT_EQ(problems.size(), whole.problems.size());
        for (std::size_t i = 0; i < problems.size(); ++i) {
            EXPECT_EQ(problems[i].kind, whole.problems[i].kind);
            EXPECT_EQ(problems[i].label, whole.problems[i].label);
            EXPECT_EQ(problems[i].where.x, whole.problems[i].where.x);
            EXPECT_EQ(problems[i].where.y, whole.problems[i].where.y);
        }
    }
}

TEST(Areas, WhatTheReceiverThrowsEndsTheCall) {
    geometry::GeosContext context;
    int calls = 0;
    // Both labels have a face, so without the exception the receiver would be called twice.
    EXPECT_THROW(geometry::buildAreas(context, twoSquares(), {{5, 5, 0}, {15, 5, 0}},
                                      [&](std::size_t, geometry::Geometry&&) {
                                          ++calls;
                                          throw std::runtime_error("Datenbank voll");
                                      }),
                 std::runtime_error);
    // After the throw no further polygon may be handed over.
    EXPECT_EQ(calls, 1);
}

// Faces made before the labels are known give each label what buildAreas gives it, and the
// same problems: label by label, then the faces no label took.
TEST(Areas, FacesMadeBeforeTheLabelsGiveWhatTheWholeBuildGives) {
    const WindowFixture f = windowFixture();
    geometry::GeosContext context;
    for (std::size_t window : {500u, 1000000u}) {
        const geometry::AreaResult whole = geometry::buildAreas(context, f.lines, f.labels, window);
        Lines lines = f.lines;
        // The order of use is: build the faces, then find and take label by label, and ask for the
        // untaken ones last.
        geometry::AreaFaces faces(context, std::move(lines), window);
        EXPECT_TRUE(lines.empty());
        // No failure may be recorded, otherwise the comparisons below would say nothing about the
        // faces.
        EXPECT_FALSE(faces.failure());
        std::vector<geometry::Problem> problems;
        for (std::size_t i = 0; i < f.labels.size(); ++i) {
            // A label found but never taken (its object was not stored) leaves the face free.
            if (i == 0) faces.find(f.labels[i], i);
            // For label 0 this is the second search, and it must get its face again, without a
            // problem, because the first search did not take it.
            geometry::AreaFaces::Found found = faces.find(f.labels[i], i);
            EXPECT_TRUE(samePolygon(found.polygon, whole.polygons[i]))
                << "label " << i << ", window " << window;
            if (found.problem) problems.push_back(*found.problem);
            // A label outside all faces has no face to take. Taking in the order of the labels is
            // what makes the later label in cell (0, 0) the one reported, as in the whole build.
            if (found.face != geometry::AreaFaces::kNoFace) faces.take(found.face);
        }
        // Only valid after the last take(); asked earlier, it would list faces that still get
        // their label.
        for (const geometry::Problem& problem : faces.untaken()) problems.push_back(problem);
        ASSERT_EQ(problems.size(), whole.problems.size()) << "window " << window;
        for (std::size_t p = 0; p < problems.size(); ++p) {
            EXPECT_EQ(problems[p].kind, whole.problems[p].kind) << p;
            EXPECT_EQ(problems[p].label, whole.problems[p].label) << p;
            EXPECT_EQ(problems[p].where.x, whole.problems[p].where.x) << p;
            EXPECT_EQ(problems[p].where.y, whole.problems[p].where.y) << p;
        }
    }
}

// Each case expects exactly one problem. For a face without label, where is the middle of that
// face and only the surroundings are checked; for a problem of a label it is the label's own
// point, compared exactly.
struct LabelCase {
    const char* name;
    std::vector<Point> labels;
    ProblemKind kind;
    Point where;
    std::size_t label;             // the problem's label, or kNone
    std::vector<bool> hasPolygon;  // per label
};

class BadLabels : public testing::TestWithParam<LabelCase> {};

TEST_P(BadLabels, AreReportedWithTheirPlace) {
    const LabelCase& c = GetParam();
    geometry::GeosContext context;
    const geometry::AreaResult result = geometry::buildAreas(context, twoSquares(), c.labels);
    // Also proves that a bad label does no harm to the rest: the good labels still take their
    // faces, so no second problem appears.
    ASSERT_EQ(result.problems.size(), 1u);
    const geometry::Problem& problem = result.problems.front();
    EXPECT_EQ(problem.kind, c.kind);
    EXPECT_EQ(problem.label, c.label);
    if (c.kind == ProblemKind::FaceWithoutLabel) {
        // Some point inside the empty face.
        EXPECT_GT(problem.where.x, c.where.x - 5);
        EXPECT_LT(problem.where.x, c.where.x + 5);
        EXPECT_GT(problem.where.y, 0);
        EXPECT_LT(problem.where.y, 10);
    } else {
        EXPECT_EQ(problem.where.x, c.where.x);
        EXPECT_EQ(problem.where.y, c.where.y);
    }
    ASSERT_EQ(result.polygons.size(), c.labels.size());
    for (std::size_t i = 0; i < c.labels.size(); ++i) {
        // One bad label must not cost the others their polygons, and it keeps an empty entry so
        // that the indices still match.
        EXPECT_EQ(!result.polygons[i].isEmpty(), c.hasPolygon[i]) << "label " << i;
        if (c.hasPolygon[i]) {
            EXPECT_NEAR(orientedArea(result.polygons[i]), 100, 1e-9);
        }
    }
}

// In the last case labels 0 and 2 both lie in the right square: label 0 keeps the face, and label
// 2 at (16, 6) is reported and gets nothing.
INSTANTIATE_TEST_SUITE_P(TwoSquares, BadLabels,
                         testing::Values(LabelCase{"FaceWithoutLabel",
                                                   {{5, 5, 0}},
                                                   ProblemKind::FaceWithoutLabel,
                                                   {15, 5, 0},
                                                   kNone,
                                                   {true}},
                                         LabelCase{"LabelOutsideFaces",
                                                   {{5, 5, 0}, {25, 5, 0}, {15, 5, 0}},
                                                   ProblemKind::LabelOutsideFaces,
                                                   {25, 5, 0},
                                                   1,
                                                   {true, false, true}},
                                         LabelCase{"LabelOnABoundaryLine",
                                                   {{5, 5, 0}, {10, 5, 0}, {15, 5, 0}},
                                                   ProblemKind::LabelOutsideFaces,
                                                   {10, 5, 0},
                                                   1,
                                                   {true, false, true}},
                                         LabelCase{"TwoLabelsInFace",
                                                   {{15, 5, 0}, {5, 5, 0}, {16, 6, 0}},
                                                   ProblemKind::TwoLabelsInFace,
                                                   {16, 6, 0},
                                                   2,
                                                   {true, true, false}}),
                         [](const testing::TestParamInfo<LabelCase>& info) {
                             return std::string(info.param.name);
                         });

// Without lines there are no faces, so the label's own problem is the only one, and the result
// still has one, empty, polygon for it.
TEST(Areas, EmptyNetworkLeavesEveryLabelOutside) {
    geometry::GeosContext context;
    const geometry::AreaResult result = geometry::buildAreas(context, {}, {{1, 1, 0}});
    ASSERT_EQ(result.polygons.size(), 1u);
    EXPECT_TRUE(result.polygons[0].isEmpty());
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0].kind, ProblemKind::LabelOutsideFaces);
}

}  // namespace
