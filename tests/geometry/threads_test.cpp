// The large pieces of polygon building spread over worker threads give what one thread gives,
// and a failure on a worker comes out where it would come out on one thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "geometry/topology.h"
#include "geometry/workers.h"
#include "topology_fixtures.h"

namespace {
using geometry::Point;
using topology_fixtures::line;
using Lines = std::vector<std::vector<Point>>;

// A grid of n x n cells of 10 m, each edge with three vertices inside, a long face of 12 x 3
// cells with an island, one cell without label, a second label in a cell, a label outside and
// (with `crossing`) a square across an edge, so that the network needs the noder.
struct Network {
    Lines lines;
    std::vector<Point> labels;
};

Network network(bool crossing) {
    const int n = 36;
    const double size = topology_fixtures::kGridCell, e = topology_fixtures::kGridEast,
                 north = topology_fixtures::kGridNorth;
    const topology_fixtures::Block block{20, 32, 4, 7};
    Network f;
    f.lines = topology_fixtures::gridEdges(n, block);
    f.lines.push_back(line({{e + 250.5, north + 50.5},
                            {e + 252.5, north + 50.5},
                            {e + 252.5, north + 52.5},
                            {e + 250.5, north + 52.5},
                            {e + 250.5, north + 50.5}}));
    if (crossing) {
        f.lines.push_back(line({{e + 121, north + 119},
                                {e + 123, north + 119},
                                {e + 123, north + 121},
                                {e + 121, north + 121},
                                {e + 121, north + 119}}));
    }
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            if (block.holds(x, y) || (x == 3 && y == 30)) continue;
            f.labels.push_back({e + size * (x + 0.5), north + size * (y + 0.5), 0});
        }
    }
    f.labels.push_back({e + 201, north + 41, 0});
    f.labels.push_back({e + 251.5, north + 51.5, 0});
    f.labels.push_back({e + 1, north + 1, 0});
    f.labels.push_back({e - 5, north - 5, 0});
    return f;
}

bool samePolygon(const geometry::Geometry& a, const geometry::Geometry& b) {
    if (a.parts.size() != b.parts.size()) return false;
    for (std::size_t r = 0; r < a.parts.size(); ++r) {
        if (a.parts[r].size() != b.parts[r].size()) return false;
        for (std::size_t k = 0; k < a.parts[r].size(); ++k) {
            if (a.parts[r][k].x != b.parts[r][k].x || a.parts[r][k].y != b.parts[r][k].y) {
                return false;
            }
        }
    }
    return true;
}

void expectSameProblems(const std::vector<geometry::Problem>& got,
                        const std::vector<geometry::Problem>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t p = 0; p < got.size(); ++p) {
        EXPECT_EQ(got[p].kind, expected[p].kind) << p;
        EXPECT_EQ(got[p].label, expected[p].label) << p;
        EXPECT_EQ(got[p].where.x, expected[p].where.x) << p;
        EXPECT_EQ(got[p].where.y, expected[p].where.y) << p;
    }
}

struct ThreadCase {
    unsigned threads;
    bool crossing;
    std::size_t window;
};

class ThreadCount : public testing::TestWithParam<ThreadCase> {};

TEST_P(ThreadCount, GivesTheFacesAndProblemsOfOneThread) {
    const ThreadCase& c = GetParam();
    const Network f = network(c.crossing);
    geometry::GeosContext one(1), many(c.threads);
    ASSERT_EQ(many.threads(), c.threads);
    const geometry::AreaResult expected = geometry::buildAreas(one, f.lines, f.labels, c.window);
    // The network has faces, problems of every kind an area has, and many windows.
    ASSERT_EQ(expected.problems.size(), c.crossing ? 5u : 3u);
    const geometry::AreaResult got = geometry::buildAreas(many, f.lines, f.labels, c.window);
    ASSERT_EQ(got.polygons.size(), expected.polygons.size());
    for (std::size_t i = 0; i < got.polygons.size(); ++i) {
        EXPECT_TRUE(samePolygon(got.polygons[i], expected.polygons[i])) << "label " << i;
    }
    expectSameProblems(got.problems, expected.problems);

    // Faces made before the labels: the same faces, found and left over in the same order,
    // whether or not the next label is looked up ahead (as a reader does while it stores the
    // object before), and when points are looked up ahead that are then not found, or found
    // out of turn.
    enum class Ahead { None, Next, NextAndStray, TwoAhead };
    for (Ahead ahead : {Ahead::None, Ahead::Next, Ahead::NextAndStray, Ahead::TwoAhead}) {
        const int way = static_cast<int>(ahead);
        Lines lines = f.lines;
        geometry::AreaFaces faces(many, std::move(lines), c.window);
        ASSERT_FALSE(faces.failure());
        std::vector<geometry::Problem> problems;
        const std::size_t count = f.labels.size();
        if (ahead != Ahead::None) faces.lookAhead(f.labels[0]);
        for (std::size_t i = 0; i < count; ++i) {
            if (ahead == Ahead::Next && i + 1 < count) faces.lookAhead(f.labels[i + 1]);
            if (ahead == Ahead::NextAndStray && i + 1 < count) {
                if (i % 7 == 3) faces.lookAhead(f.labels[(i * 13) % count]);
                if (i % 11 != 5) faces.lookAhead(f.labels[i + 1]);
            }
            if (ahead == Ahead::TwoAhead && i % 2 == 0) {
                if (i + 1 < count) faces.lookAhead(f.labels[i + 1]);
                if (i + 2 < count) faces.lookAhead(f.labels[i + 2]);
            }
            geometry::AreaFaces::Found found = faces.find(f.labels[i], i);
            EXPECT_TRUE(samePolygon(found.polygon, expected.polygons[i]))
                << "label " << i << ", way " << way;
            if (found.problem) problems.push_back(*found.problem);
            if (found.face != geometry::AreaFaces::kNoFace) faces.take(found.face);
        }
        for (const geometry::Problem& problem : faces.untaken()) problems.push_back(problem);
        SCOPED_TRACE("way " + std::to_string(way));
        expectSameProblems(problems, expected.problems);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ThreadCount,
                         testing::Values(ThreadCase{1, false, 400}, ThreadCase{2, false, 400},
                                         ThreadCase{4, false, 400}, ThreadCase{2, true, 400},
                                         ThreadCase{4, true, 400}, ThreadCase{4, false, 2500},
                                         ThreadCase{4, true, 2500}),
                         [](const testing::TestParamInfo<ThreadCase>& info) {
                             return std::to_string(info.param.threads) + "threads" +
                                    (info.param.crossing ? "Noded" : "") + "Window" +
                                    std::to_string(info.param.window);
                         });

// Surfaces of every kind of outcome, many more than go into one piece of work.
std::vector<Lines> surfaces() {
    std::vector<Lines> all;
    for (int i = 0; i < 300; ++i) {
        const double x = 10.0 * i, y = 5.0 * (i % 7);
        switch (i % 5) {
            case 0:  // a square in two lines
                all.push_back({line({{x, y}, {x + 4, y}, {x + 4, y + 4}}),
                               line({{x + 4, y + 4}, {x, y + 4}, {x, y}})});
                break;
            case 1:  // with a hole
                all.push_back(
                    {line({{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}, {x, y}}),
                     line({{x + 1, y + 1}, {x + 1, y + 2}, {x + 2, y + 2}, {x + 1, y + 1}})});
                break;
            case 2:  // open
                all.push_back({line({{x, y}, {x + 4, y}, {x + 4, y + 4}})});
                break;
            case 3:  // crossing itself
                all.push_back({line({{x, y}, {x + 4, y + 4}, {x + 4, y}, {x, y + 4}, {x, y}})});
                break;
            default:  // none
                all.push_back({});
                break;
        }
    }
    return all;
}

TEST(Surfaces, ManyOnThreadsGiveWhatEachGivesAloneInTheirOrder) {
    const std::vector<Lines> lines = surfaces();
    geometry::GeosContext one(1);
    std::vector<geometry::SurfaceResult> expected;
    for (const Lines& l : lines) expected.push_back(geometry::buildSurface(one, l));
    for (unsigned threads : {1u, 2u, 4u}) {
        geometry::GeosContext context(threads);
        std::size_t next = 0;
        geometry::buildSurfaces(
            context, lines.size(), [&](std::size_t i) -> const Lines& { return lines[i]; },
            [&](std::size_t i, geometry::SurfaceResult&& result, const std::exception_ptr& error) {
                ASSERT_EQ(i, next++);
                EXPECT_FALSE(error);
                EXPECT_TRUE(samePolygon(result.polygon, expected[i].polygon))
                    << "surface " << i << ", " << threads << " threads";
                expectSameProblems(result.problems, expected[i].problems);
            });
        EXPECT_EQ(next, lines.size());
    }
}

// The pieces' results come in order; what a piece throws comes out when its turn comes, after
// the results before it and before any after it, whichever thread ran it.
TEST(Workers, AFailureComesOutInItsTurn) {
    for (unsigned threads : {1u, 2u, 4u}) {
        geometry::GeosContext context(threads);
        const auto c = static_cast<GEOSContextHandle_t>(context.handle());
        std::vector<std::size_t> taken;
        EXPECT_THROW(geometry::workers::inOrder<std::size_t>(
                         c, threads, 40,
                         [](std::size_t i, GEOSContextHandle_t) {
                             if (i == 17) throw std::runtime_error("GEOS failed");
                             return i * i;
                         },
                         [&](std::size_t i, std::size_t square) {
                             EXPECT_EQ(square, i * i);
                             taken.push_back(i);
                             return true;
                         }),
                     std::runtime_error);
        ASSERT_EQ(taken.size(), 17u) << threads << " threads";
        for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i);
    }
}

TEST(Workers, NoMorePiecesThanThreadsAreOutAtOnceAndStoppingEndsThem) {
    for (unsigned threads : {2u, 4u}) {
        geometry::GeosContext context(threads);
        const auto c = static_cast<GEOSContextHandle_t>(context.handle());
        std::atomic<std::size_t> started{0};
        std::size_t taken = 0;
        geometry::workers::inOrder<std::size_t>(
            c, threads, 1000,
            [&](std::size_t i, GEOSContextHandle_t) {
                ++started;
                return i;
            },
            [&](std::size_t i, std::size_t) {
                // Pieces not yet taken are at most the threads', this one among them.
                EXPECT_LE(started.load(), i + threads);
                ++taken;
                return i < 9;
            });
        EXPECT_EQ(taken, 10u);
        EXPECT_LE(started.load(), 10u + threads);
    }
}

TEST(Workers, WhatTheReceiverThrowsEndsTheCall) {
    geometry::GeosContext context(4);
    const auto c = static_cast<GEOSContextHandle_t>(context.handle());
    int calls = 0;
    EXPECT_THROW(geometry::workers::inOrder<int>(
                     c, 4, 100, [](std::size_t i, GEOSContextHandle_t) { return int(i); },
                     [&](std::size_t, int) -> bool {
                         ++calls;
                         throw std::runtime_error("Datenbank voll");
                     }),
                 std::runtime_error);
    EXPECT_EQ(calls, 1);
}

}  // namespace
