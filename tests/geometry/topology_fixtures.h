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

}  // namespace topology_fixtures
