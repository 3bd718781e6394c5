// Helpers for the polygon tests: lines from coordinate lists, and what a test checks of a
// polygon, computed here and not by the library.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "geometry/geometry.h"

namespace topology_fixtures {
using geometry::Point;

inline std::vector<Point> line(std::initializer_list<std::pair<double, double>> xy) {
    std::vector<Point> points;
    for (const auto& [x, y] : xy) points.push_back({x, y, 0});
    return points;
}

// Twice the signed area, counter-clockwise positive.
inline double signedArea(const std::vector<Point>& ring) {
    double sum = 0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        sum += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    }
    return sum / 2;
}

// The area of a polygon, checking on the way that its rings are closed, the outer ring runs
// counter-clockwise and every hole clockwise.
inline double orientedArea(const geometry::Geometry& polygon) {
    EXPECT_EQ(polygon.kind, geometry::Kind::Polygon);
    double total = 0;
    for (std::size_t i = 0; i < polygon.parts.size(); ++i) {
        const auto& ring = polygon.parts[i];
        EXPECT_GE(ring.size(), 4u);
        if (ring.empty()) continue;
        EXPECT_EQ(ring.front().x, ring.back().x);
        EXPECT_EQ(ring.front().y, ring.back().y);
        const double a = signedArea(ring);
        if (i == 0) {
            EXPECT_GT(a, 0) << "outer ring not counter-clockwise";
        } else {
            EXPECT_LT(a, 0) << "hole " << i << " not clockwise";
        }
        total += a;
    }
    return total;
}

// The edges of a grid of n x n cells of 10 m from E 2 600 000, N 1 200 000, each edge with three
// vertices inside, without the edges between two cells of the block [x0, x1) x [y0, y1), which
// makes one long face of it. Edge (x, y) - (x + 1, y) lies between cells (x, y - 1) and (x, y).
struct Block {
    int x0, x1, y0, y1;
    bool holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
constexpr double kGridCell = 10, kGridEast = 2600000, kGridNorth = 1200000;
inline std::vector<std::vector<Point>> gridEdges(int n, const Block& block) {
    auto edge = [](int x0, int y0, int x1, int y1) {
        std::vector<Point> points;
        for (int k = 0; k <= 4; ++k) {
            points.push_back({kGridEast + kGridCell * (x0 + (x1 - x0) * k / 4.0),
                              kGridNorth + kGridCell * (y0 + (y1 - y0) * k / 4.0), 0});
        }
        return points;
    };
    std::vector<std::vector<Point>> lines;
    for (int x = 0; x <= n; ++x) {
        for (int y = 0; y <= n; ++y) {
            if (x < n && !(block.holds(x, y - 1) && block.holds(x, y)))
                lines.push_back(edge(x, y, x + 1, y));
            if (y < n && !(block.holds(x - 1, y) && block.holds(x, y)))
                lines.push_back(edge(x, y, x, y + 1));
        }
    }
    return lines;
}

}  // namespace topology_fixtures
