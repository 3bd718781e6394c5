// The binary encodings: ISO WKB, the GeoPackage geometry blob around it, and PostGIS EWKB. All
// little endian whatever the host, each written straight into a buffer of its exact size.
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>

#include "geometry/geometry.h"

namespace geometry {
namespace {

// Writes into a buffer already sized for the whole encoding. On a little endian host the
// values are copied as they are (a 3D ring in one piece), elsewhere byte by byte.
class ByteWriter {
public:
    explicit ByteWriter(char* at) : at_(at) {}
    void byte(unsigned char b) { *at_++ = static_cast<char>(b); }
    void uint32(std::uint32_t v) { put(v); }
    void float64(double d) { put(std::bit_cast<std::uint64_t>(d)); }
    void points(const std::vector<Point>& points, bool hasZ) {
        static_assert(sizeof(Point) == 3 * sizeof(double));
        if constexpr (std::endian::native == std::endian::little) {
            if (hasZ) {
                copy(points.data(), points.size() * sizeof(Point));
                return;
            }
            for (const Point& p : points) copy(&p, 2 * sizeof(double));
        } else {
            for (const Point& p : points) {
                float64(p.x);
                float64(p.y);
                if (hasZ) float64(p.z);
            }
        }
    }
    const char* at() const { return at_; }

private:
    template <typename Word>
    void put(Word v) {
        if constexpr (std::endian::native == std::endian::little) {
            copy(&v, sizeof v);
        } else {
            for (std::size_t i = 0; i < sizeof v; ++i)
                byte(static_cast<unsigned char>(v >> (8 * i)));
        }
    }
    void copy(const void* from, std::size_t size) {
        if (size == 0) return;
        std::memcpy(at_, from, size);
        at_ += size;
    }
    char* at_;
};

constexpr unsigned char kLittleEndian = 1;

std::uint32_t baseType(Kind kind) {
    switch (kind) {
        case Kind::Point:
            return 1;
        case Kind::LineString:
            return 2;
        case Kind::Polygon:
            return 3;
    }
    return 0;
}

std::size_t pointCount(const Geometry& geometry) {
    std::size_t n = 0;
    for (const auto& part : geometry.parts) n += part.size();
    return n;
}

void writePoint(ByteWriter& w, const Point& p, bool hasZ) {
    w.float64(p.x);
    w.float64(p.y);
    if (hasZ) w.float64(p.z);
}

void writePoints(ByteWriter& w, const std::vector<Point>& points, bool hasZ) {
    w.uint32(static_cast<std::uint32_t>(points.size()));
    w.points(points, hasZ);
}

// The body after the type word; the same in ISO WKB and EWKB.
void writeBody(ByteWriter& w, const Geometry& geometry) {
    switch (geometry.kind) {
        case Kind::Point:
            if (geometry.isEmpty() || geometry.parts.front().empty()) {
                const double nan = std::numeric_limits<double>::quiet_NaN();
                writePoint(w, {nan, nan, nan}, geometry.hasZ);
            } else {
                writePoint(w, geometry.parts.front().front(), geometry.hasZ);
            }
            break;
        case Kind::LineString:
            if (geometry.isEmpty()) {
                w.uint32(0);
            } else {
                writePoints(w, geometry.parts.front(), geometry.hasZ);
            }
            break;
        case Kind::Polygon:
            w.uint32(static_cast<std::uint32_t>(geometry.parts.size()));
            for (const auto& ring : geometry.parts) writePoints(w, ring, geometry.hasZ);
            break;
    }
}

std::size_t bodySize(const Geometry& geometry) {
    const std::size_t coords = geometry.hasZ ? 24 : 16;
    switch (geometry.kind) {
        case Kind::Point:
            return coords;
        case Kind::LineString:
            // Only the first part is a line string's.
            return 4 + coords * (geometry.isEmpty() ? 0 : geometry.parts.front().size());
        case Kind::Polygon:
            return 4 + 4 * geometry.parts.size() + coords * pointCount(geometry);
    }
    return 0;
}

void writeWkb(ByteWriter& w, const Geometry& geometry) {
    w.byte(kLittleEndian);
    w.uint32(baseType(geometry.kind) + (geometry.hasZ ? 1000 : 0));
    writeBody(w, geometry);
}

}  // namespace

std::string toWkb(const Geometry& geometry) {
    std::string out(5 + bodySize(geometry), '\0');
    ByteWriter w(out.data());
    writeWkb(w, geometry);
    assert(w.at() == out.data() + out.size());
    return out;
}

void writeGpkgBlob(const Geometry& geometry, std::int32_t srsId, std::string& out) {
    // Flags: bit 0 byte order (1 little endian), bits 1-3 the envelope kind (0 none, 1 xy,
    // 2 xyz), bit 4 the empty geometry, bit 5 extended type (0, standard), bits 6-7 reserved.
    const bool empty = geometry.isEmpty() || geometry.parts.front().empty();
    const unsigned envelopeKind = empty ? 0 : (geometry.hasZ ? 2 : 1);
    const unsigned char flags =
        static_cast<unsigned char>(kLittleEndian | (envelopeKind << 1) | (empty ? 0x10 : 0));
    const std::size_t envelopeSize = envelopeKind == 0 ? 0 : 8 * 2 * (envelopeKind + 1);
    // Every byte is written below: a string used before keeps its memory and is only resized.
    out.resize(8 + envelopeSize + 5 + bodySize(geometry));
    ByteWriter w(out.data());
    w.byte('G');
    w.byte('P');
    w.byte(0);
    w.byte(flags);
    w.uint32(static_cast<std::uint32_t>(srsId));
    if (!empty) {
        const Envelope box = envelopeOf(geometry);
        w.float64(box.minX);
        w.float64(box.maxX);
        w.float64(box.minY);
        w.float64(box.maxY);
        if (geometry.hasZ) {
            w.float64(box.minZ);
            w.float64(box.maxZ);
        }
    }
    writeWkb(w, geometry);
    assert(w.at() == out.data() + out.size());
}

std::string toGpkgBlob(const Geometry& geometry, std::int32_t srsId) {
    std::string out;
    writeGpkgBlob(geometry, srsId, out);
    return out;
}

std::string toEwkb(const Geometry& geometry, std::int32_t srid) {
    constexpr std::uint32_t kZFlag = 0x80000000u;
    constexpr std::uint32_t kSridFlag = 0x20000000u;
    std::uint32_t type = baseType(geometry.kind);
    if (geometry.hasZ) type |= kZFlag;
    if (srid > 0) type |= kSridFlag;
    std::string out(5 + (srid > 0 ? 4 : 0) + bodySize(geometry), '\0');
    ByteWriter w(out.data());
    w.byte(kLittleEndian);
    w.uint32(type);
    if (srid > 0) w.uint32(static_cast<std::uint32_t>(srid));
    writeBody(w, geometry);
    assert(w.at() == out.data() + out.size());
    return out;
}

}  // namespace geometry
