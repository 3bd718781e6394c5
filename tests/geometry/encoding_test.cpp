// The encodings against bytes worked out by hand, and read back by GEOS's own WKB reader.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry/geometry.h"

namespace {
using geometry::Geometry;
using geometry::Kind;
using geometry::Point;

// Two upper-case digits per byte, high half first, so that a mismatch can be read in the failure
// message.
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The bytes have to be unsigned: a negative char shifted right would stay negative and index
    // before the digits. As it is, 0xF0 gives 15 and 0, hence "F0".
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// Little-endian doubles used below.
const std::string kOne = "000000000000F03F";
// The low byte comes first, so the sign and exponent, 0x40 for 2.0, stand at the end.
const std::string kTwo = "0000000000000040";
const std::string kThree = "0000000000000840";
const std::string kZero = "0000000000000000";
// The quiet NaN with sign 0 and no other payload, 0x7FF8000000000000. NaN has many bit patterns,
// and an empty point has to be written with exactly this one.
const std::string kNaN = "000000000000F87F";

// The braces nest as list of parts, then points of the part. A point has one part with one point,
// and its z of 0 is not written, since the flag for z is false.
Geometry point(double x, double y) { return {Kind::Point, false, {{{x, y, 0}}}}; }
Geometry pointZ(double x, double y, double z) { return {Kind::Point, true, {{{x, y, z}}}}; }

// The two EWKB strings differ by the SRID flag and its four bytes. Without SRID, EWKB equals WKB
// for flat geometries but not with z: WKB adds 1000 to the type (1001 for a point, E9030000),
// while EWKB sets the highest bit of it.
struct EncodingCase {
    const char* name;
    Geometry geometry;
    std::string wkb, gpkg2056, ewkb2056, ewkbNoSrid;
};

class Encodings : public testing::TestWithParam<EncodingCase> {};

TEST_P(Encodings, MatchHandComputedBytes) {
    const EncodingCase& c = GetParam();
    EXPECT_EQ(hex(geometry::toWkb(c.geometry)), c.wkb);
    // The header is followed by the envelope in the order min x, max x, min y, max y: the line
    // from (0, 1) to (2, 3) gives 0, 2, 1, 3. Empty geometries have no envelope.
    EXPECT_EQ(hex(geometry::toGpkgBlob(c.geometry, 2056)), c.gpkg2056);
    // Into a string used before, longer or shorter: the same bytes, nothing of the old left.
    for (std::string used : {std::string(200, 'x'), std::string(3, 'x')}) {
        // The longest blob of the cases, PolygonZ, has 165 bytes, so 200 characters are always too
        // many and 3 too few. Both shrinking and growing are covered.
        geometry::writeGpkgBlob(c.geometry, 2056, used);
        EXPECT_EQ(hex(used), c.gpkg2056);
    }
    EXPECT_EQ(hex(geometry::toEwkb(c.geometry, 2056)), c.ewkb2056);
    // SRID 0 means none: neither the flag nor the four bytes may be written.
    EXPECT_EQ(hex(geometry::toEwkb(c.geometry, 0)), c.ewkbNoSrid);
}

// GeoPackage flags: 0x01 little endian, envelope xy 0x02, xyz 0x04, empty 0x10.
// SRS 2056 = 0x0808; EWKB flags: SRID 0x20000000, Z 0x80000000.
INSTANTIATE_TEST_SUITE_P(
    Geometry, Encodings,
    testing::Values(
        EncodingCase{"Point", point(1, 2), "0101000000" + kOne + kTwo,
                     "47500003"
                     "08080000" +
                         kOne + kOne + kTwo + kTwo + "0101000000" + kOne + kTwo,
                     "0101000020"
                     "08080000" +
                         kOne + kTwo,
                     "0101000000" + kOne + kTwo},
        EncodingCase{"PointZ", pointZ(1, 2, 3), "01E9030000" + kOne + kTwo + kThree,
                     "47500005"
                     "08080000" +
                         kOne + kOne + kTwo + kTwo + kThree + kThree + "01E9030000" + kOne + kTwo +
                         kThree,
                     "01010000A0"
                     "08080000" +
                         kOne + kTwo + kThree,
                     "0101000080" + kOne + kTwo + kThree},
        EncodingCase{"EmptyPoint", Geometry{Kind::Point, false, {}}, "0101000000" + kNaN + kNaN,
                     "47500011"
                     "08080000"
                     "0101000000" +
                         kNaN + kNaN,
                     "0101000020"
                     "08080000" +
                         kNaN + kNaN,
                     "0101000000" + kNaN + kNaN},
        EncodingCase{"LineString", Geometry{Kind::LineString, false, {{{0, 1, 0}, {2, 3, 0}}}},
                     "0102000000"
                     "02000000" +
                         kZero + kOne + kTwo + kThree,
                     "47500003"
                     "08080000" +
                         kZero + kTwo + kOne + kThree + "0102000000" + "02000000" + kZero + kOne +
                         kTwo + kThree,
                     "0102000020"
                     "08080000"
                     "02000000" +
                         kZero + kOne + kTwo + kThree,
                     "0102000000"
                     "02000000" +
                         kZero + kOne + kTwo + kThree},
        EncodingCase{"EmptyPolygon", Geometry{Kind::Polygon, false, {}},
                     "0103000000"
                     "00000000",
                     "47500011"
                     "08080000"
                     "0103000000"
                     "00000000",
                     "0103000020"
                     "08080000"
                     "00000000",
                     "0103000000"
                     "00000000"},
        EncodingCase{"PolygonZ",
                     Geometry{Kind::Polygon, true, {{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {0, 0, 1}}}},
                     "01EB030000"
                     "01000000"
                     "04000000" +
                         kZero + kZero + kOne + kOne + kZero + kOne + kZero + kOne + kOne + kZero +
                         kZero + kOne,
                     "47500005"
                     "08080000" +
                         kZero + kOne + kZero + kOne + kOne + kOne +
                         "01EB030000"
                         "01000000"
                         "04000000" +
                         kZero + kZero + kOne + kOne + kZero + kOne + kZero + kOne + kOne + kZero +
                         kZero + kOne,
                     "01030000A0"
                     "08080000"
                     "01000000"
                     "04000000" +
                         kZero + kZero + kOne + kOne + kZero + kOne + kZero + kOne + kOne + kZero +
                         kZero + kOne,
                     "0103000080"
                     "01000000"
                     "04000000" +
                         kZero + kZero + kOne + kOne + kZero + kOne + kZero + kOne + kOne + kZero +
                         kZero + kOne}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

// Owns a GEOS context and a WKB reader for as long as it lives. It decodes independently of the
// encoder, so an error shared by the encoder and the bytes written down above would show up here.
class GeosReader {
public:
    // Members are initialised in the order of their declaration, so context_ has to stay declared
    // before reader_, which is created from it.
    GeosReader() : context_(GEOS_init_r()), reader_(GEOSWKBReader_create_r(context_)) {}
    ~GeosReader() {
        // The reader belongs to the context and has to go first.
        GEOSWKBReader_destroy_r(context_, reader_);
        GEOS_finish_r(context_);
    }
    // Reads WKB and writes it back as WKT with the given precision.
    std::string wkt(const std::string& wkb) {
        GEOSGeometry* g = GEOSWKBReader_read_r(
            context_, reader_, reinterpret_cast<const unsigned char*>(wkb.data()), wkb.size());
        // Returned as text, so that bad bytes fail the comparison in the test with a readable
        // message.
        if (g == nullptr) return "unreadable";
        GEOSWKTWriter* writer = GEOSWKTWriter_create_r(context_);
        // Trimming drops trailing zeros, so 2600000 is written without decimals and matches the
        // expected text.
        GEOSWKTWriter_setTrim_r(context_, writer, 1);
        // Three dimensions are the upper limit: a geometry without z is still written with x and y
        // only.
        GEOSWKTWriter_setOutputDimension_r(context_, writer, 3);
        char* text = GEOSWKTWriter_write_r(context_, writer, g);
        // Copied before the buffer is released. The buffer is allocated by GEOS and has to go back
        // through GEOSFree_r, not free or delete.
        std::string result(text);
        GEOSFree_r(context_, text);
        GEOSWKTWriter_destroy_r(context_, writer);
        // The geometry that was read belongs to the caller, so it is destroyed here on every
        // successful read.
        GEOSGeom_destroy_r(context_, g);
        return result;
    }

private:
    GEOSContextHandle_t context_;
    GEOSWKBReader* reader_;
};

TEST(Encodings, AreReadBackByAnotherReader) {
    GeosReader reader;
    // An outer ring and a triangular hole at large coordinates, so that the number of rings, the
    // points per ring and the full doubles all matter.
    const Geometry square{Kind::Polygon,
                          false,
                          {{{2600000, 1200000, 0},
                            {2600010, 1200000, 0},
                            {2600010, 1200010, 0},
                            {2600000, 1200010, 0},
                            {2600000, 1200000, 0}},
                           {{2600002, 1200002, 0},
                            {2600002, 1200004, 0},
                            {2600004, 1200004, 0},
                            {2600002, 1200002, 0}}}};
    const std::string expected =
        "POLYGON ((2600000 1200000, 2600010 1200000, 2600010 1200010, 2600000 1200010, 2600000 "
        "1200000), (2600002 1200002, 2600002 1200004, 2600004 1200004, 2600002 1200002))";
    EXPECT_EQ(reader.wkt(geometry::toWkb(square)), expected);
    // GEOS reads EWKB as well; the SRID is not part of WKT.
    EXPECT_EQ(reader.wkt(geometry::toEwkb(square, 2056)), expected);
    // The blob is the WKB after a header of 8 bytes and an envelope of 4 doubles.
    EXPECT_EQ(reader.wkt(geometry::toGpkgBlob(square, 2056).substr(8 + 32)), expected);

    // With z the two formats mark the type differently, and the reader must understand both as the
    // same line.
    const Geometry line{Kind::LineString, true, {{{1, 2, 3}, {4, 5, 6}}}};
    EXPECT_EQ(reader.wkt(geometry::toWkb(line)), "LINESTRING Z (1 2 3, 4 5 6)");
    EXPECT_EQ(reader.wkt(geometry::toEwkb(line, 2056)), "LINESTRING Z (1 2 3, 4 5 6)");
}

TEST(Envelope, CoversEveryPartAndZOnlyWithZ) {
    // The hole reaches y = 8, beyond the outer ring's 7, which shows that the second part is
    // looked at too. The points carry z = 9 although the geometry is declared without z.
    const Geometry polygon{Kind::Polygon,
                           false,
                           {{{0, 0, 9}, {5, -1, 9}, {3, 7, 9}, {0, 0, 9}}, {{1, 1, 0}, {2, 8, 0}}}};
    const geometry::Envelope box = geometry::envelopeOf(polygon);
    EXPECT_EQ(box.minX, 0);
    EXPECT_EQ(box.maxX, 5);
    EXPECT_EQ(box.minY, -1);
    EXPECT_EQ(box.maxY, 8);
    // The 9 of the outer ring must not appear: without z both limits stay 0.
    EXPECT_EQ(box.minZ, 0);
    EXPECT_EQ(box.maxZ, 0);

    const geometry::Envelope boxZ =
        geometry::envelopeOf(Geometry{Kind::LineString, true, {{{1, 2, 30}, {-4, 5, -6}}}});
    EXPECT_EQ(boxZ.minX, -4);
    EXPECT_EQ(boxZ.maxY, 5);
    // The smallest z comes from the second point and the largest from the first, so neither order
    // may be taken for granted.
    EXPECT_EQ(boxZ.minZ, -6);
    EXPECT_EQ(boxZ.maxZ, 30);
}

TEST(Area, OuterRingLessHolesWhateverTheirDirection) {
    // Quarters are exact in binary, so the offsets add no rounding of their own while the
    // coordinates stay large.
    const double e = 2600000.25, n = 1200000.75;
    // 10 x 6 outer ring clockwise, a 2 x 1 hole counter-clockwise and a triangle hole clockwise.
    const Geometry polygon{
        Kind::Polygon,
        false,
        {{{e, n, 0}, {e, n + 6, 0}, {e + 10, n + 6, 0}, {e + 10, n, 0}, {e, n, 0}},
         {{e + 1, n + 1, 0},
          {e + 3, n + 1, 0},
          {e + 3, n + 2, 0},
          {e + 1, n + 2, 0},
          {e + 1, n + 1, 0}},
         {{e + 5, n + 1, 0}, {e + 5, n + 4, 0}, {e + 7, n + 1, 0}, {e + 5, n + 1, 0}}}};
    // 10 x 6 less 2 x 1 less the triangle with legs 3 and 2, which makes 55. If the holes were
    // added by their signed areas, their opposite directions would give another result.
    EXPECT_DOUBLE_EQ(geometry::area(polygon), 60.0 - 2.0 - 3.0);
    EXPECT_EQ(geometry::area(Geometry{Kind::Polygon, false, {}}), 0);
    // Only polygons have an area; a line gives 0, not an error.
    EXPECT_EQ(geometry::area(Geometry{Kind::LineString, false, {{{0, 0, 0}, {1, 1, 0}}}}), 0);
}

}  // namespace
