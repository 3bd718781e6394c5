// The PostgreSQL backend writes EWKB straight into its COPY rows; what it writes must be, byte
// for byte, the EWKB of the geometry module (whose encodings have tests of their own), for every
// kind, with and without Z, reference system and content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pg_postgis.h"
#include "geometry/geometry.h"

namespace {

using geometry::Geometry;
using geometry::Kind;

TEST(PgEwkb, IsTheGeometryModulesEwkb) {
    const std::vector<Geometry> cases = {
        {Kind::Point, false, {{{2600000.5, 1200000.25, 0}}}},
        {Kind::Point, true, {{{1, 2, 3}}}},
        {Kind::Point, false, {}},
        {Kind::Point, true, {}},
        {Kind::LineString, false, {{{0, 0, 0}, {1, 1, 0}, {2, -1, 0}}}},
        {Kind::LineString, true, {{{0, 0, 5}, {1, 1, 6}}}},
        {Kind::LineString, false, {}},
        {Kind::Polygon,
         false,
         {{{0, 0, 0}, {9, 0, 0}, {9, 9, 0}, {0, 0, 0}},
          {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 1, 0}}}},
        {Kind::Polygon, true, {{{0, 0, 1}, {9, 0, 2}, {9, 9, 3}, {0, 0, 1}}}},
        {Kind::Polygon, false, {}},
    };
    for (const int srid : {2056, 0}) {
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE("case " + std::to_string(i) + ", SRID " + std::to_string(srid));
            const std::string expected = geometry::toEwkb(cases[i], srid);
            // Written after other bytes of a row, and nothing beyond its size is touched.
            std::string row(3 + expected.size() + 3, '#');
            ASSERT_EQ(engine::pg::ewkbSize(cases[i], srid), expected.size());
            char* end = engine::pg::putEwkb(row.data() + 3, cases[i], srid);
            EXPECT_EQ(end - row.data(), static_cast<std::ptrdiff_t>(3 + expected.size()));
            EXPECT_EQ(row, "###" + expected + "###");
        }
    }
}

}  // namespace
