/*
 * Prepares a database for geometry columns and carries geometries into them. checkPostgis only
 * queries and raises when the extension can be neither found nor created; its result goes to
 * preparePostgis, which creates the extension if needed and stores its schema and type oid in the
 * connection, where addSpatialReference later needs them. Column types are written and parsed with
 * the same kind names. A geometry should pass geometryProblem before ewkbSize and putEwkb, because
 * these two encode without checking. Server text is converted from UTF-8 to code page 1252 on the
 * way in, and back for values sent out.
 */
#include "engine/pg_postgis.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "basics/textconv.h"
#include "engine/identifiers.h"

namespace engine::pg {
namespace {

// These words serve both as PostGIS type names in SQL and in messages, and parseGeometryType
// compares against the same spellings, so a change here must be made there too.
const char* kindName(geometry::Kind kind) {
    switch (kind) {
        case geometry::Kind::Point:
            return "Point";
        case geometry::Kind::LineString:
            return "LineString";
        case geometry::Kind::Polygon:
            return "Polygon";
    }
    return "?";
}

// EWKB is little endian, whatever the host.
char* putLe32(char* out, std::uint32_t value) {
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
    // Copied bytewise because out can stand at any offset within a row, not only at a multiple of
    // 4.
    std::memcpy(out, &value, 4);
    return out + 4;
}
char* putLe64(char* out, double real) {
    auto value = std::bit_cast<std::uint64_t>(real);
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
    std::memcpy(out, &value, 8);
    return out + 8;
}

char* putPoint(char* out, const geometry::Point& p, bool hasZ) {
    out = putLe64(putLe64(out, p.x), p.y);
    return hasZ ? putLe64(out, p.z) : out;
}

// Writes a 32-bit count and then the points, 16 bytes each or 24 with Z: 5 points with Z take 4 +
// 120 = 124 bytes. ewkbSize counts on the same layout.
char* putPoints(char* out, const std::vector<geometry::Point>& points, bool hasZ) {
    out = putLe32(out, static_cast<std::uint32_t>(points.size()));
    for (const geometry::Point& p : points) out = putPoint(out, p, hasZ);
    return out;
}

// Reads a boolean in text format, where true is the letter t. An SQL null comes from libpq as an
// empty string and so counts as false, but the row must exist, since PQgetvalue gives a null
// pointer for one out of range.
bool yes(const PGresult* result, int row, int column) {
    return PQgetvalue(result, row, column)[0] == 't';
}

}  // namespace

// Returns present = true when the extension is installed and false when the role may create it;
// every other outcome is raised. Nothing is changed in the database, so the messages can say that
// nothing was written.
PostgisState checkPostgis(Connection& connection, const std::string& shownTarget) {
    const std::string what = "Datenbank <" + shownTarget + ">: PostGIS suchen";
    Result installed =
        connection.run("SELECT 1 FROM pg_catalog.pg_extension WHERE extname = 'postgis'", {}, what);
    if (PQntuples(installed.get()) > 0) return {true};
    const std::string missing = "Datenbank <" + shownTarget +
                                ">: Kartenebenen brauchen PostGIS, doch die Erweiterung postgis ";
    Result available = connection.run(
        "SELECT 1 FROM pg_catalog.pg_available_extensions WHERE name = 'postgis'", {}, what);
    if (PQntuples(available.get()) == 0)
        connection.raise(kCannotOpen, missing +
                                          "ist auf diesem Server nicht installiert. Es wurde "
                                          "nichts geschrieben.");
    // Only a superuser may create PostGIS, unless the server's administrator has marked it
    // trusted (PostgreSQL 13 and later): then the right to create in the database suffices.
    Result role = connection.run(
        "SELECT r.rolsuper, current_user, pg_catalog.current_setting('server_version_num')::int "
        ">= 130000 FROM pg_catalog.pg_roles r WHERE r.rolname = current_user",
        {}, what);
    // Without a row for the current role there is nothing to read below, and the role counts as
    // one that may not create the extension.
    const bool rows = PQntuples(role.get()) > 0;
    bool may = rows && yes(role.get(), 0, 0);
    // The version is tested before the query is sent, because the column trusted does not exist
    // before PostgreSQL 13 and naming it there would make the statement fail.
    if (!may && rows && yes(role.get(), 0, 2)) {
        Result trusted = connection.run(
            "SELECT 1 FROM pg_catalog.pg_available_extension_versions WHERE name = 'postgis' AND "
            "trusted AND pg_catalog.has_database_privilege(pg_catalog.current_database(), "
            "'CREATE') LIMIT 1",
            {}, what);
        may = PQntuples(trusted.get()) > 0;
    }
    if (!may) {
        const std::string name = rows ? utf8ToCp1252(PQgetvalue(role.get(), 0, 1)) : "";
        connection.raise(kCannotOpen,
                         missing + "ist in dieser Datenbank nicht eingerichtet, und die Rolle <" +
                             name +
                             "> darf sie nicht anlegen. Ein Administrator kann sie mit CREATE "
                             "EXTENSION postgis einrichten. Es wurde nichts geschrieben.");
    }
    return {false};
}

void preparePostgis(Connection& connection, const PostgisState& state,
                    const std::string& shownTarget) {
    const std::string what = "Datenbank <" + shownTarget + ">: PostGIS einrichten";
    // IF NOT EXISTS covers another session that created the extension after checkPostgis had
    // looked.
    if (!state.present) connection.runSchemaChange("CREATE EXTENSION IF NOT EXISTS postgis", what);
    // The type is looked up in the extension's own schema, so a type named geometry in some other
    // schema is not mistaken for it.
    Result found = connection.run(
        "SELECT n.nspname, t.oid, pg_catalog.has_schema_privilege(n.oid, 'USAGE') FROM "
        "pg_catalog.pg_extension e JOIN pg_catalog.pg_namespace n ON n.oid = e.extnamespace JOIN "
        "pg_catalog.pg_type t ON t.typnamespace = n.oid AND t.typname = 'geometry' WHERE "
        "e.extname = 'postgis'",
        {}, what);
    if (PQntuples(found.get()) == 0)
        connection.raise(kCannotOpen, what + ": die Erweiterung postgis hat keinen Typ geometry");
    PostgisInfo info;
    info.schema = utf8ToCp1252(PQgetvalue(found.get(), 0, 0));
    // An oid is an unsigned 32-bit number and can exceed the range of int, hence strtoul.
    info.geometryOid = static_cast<Oid>(std::strtoul(PQgetvalue(found.get(), 0, 1), nullptr, 10));
    // Without USAGE on the schema the role could not name the type in a column declaration, so
    // this is raised here and not at the first table.
    if (!yes(found.get(), 0, 2))
        connection.raise(kCannotOpen, what + ": die Rolle darf das Schema <" + info.schema +
                                          "> von PostGIS nicht benutzen (Recht USAGE)");
    connection.setPostgis(std::move(info));
}

std::string geometryTypeName(const PostgisInfo& postgis, const GeometryColumn& column) {
    // PostGIS knows no negative ids; "undefined" is 0 there.
    const int srid = column.srid > 0 ? column.srid : 0;
    // The type is qualified with its schema, so the declaration works even when that schema is not
    // on the search path.
    return quoteIdentifier(postgis.schema) + ".\"geometry\"(" + kindName(column.kind) +
           (column.hasZ ? "Z" : "") + "," + std::to_string(srid) + ")";
}

// The type is reset first and filled step by step, so after false it may be partly set and should
// not be used. For geometry(LineStringZ,2056) the text inside the brackets is cut at its comma:
// 2056 becomes the srid, the trailing Z sets hasZ, and LineString is left to select the kind.
bool parseGeometryType(const std::string& formatted, GeometryColumnType& type) {
    type = GeometryColumnType();
    const size_t open = formatted.find('(');
    if (open == std::string::npos) {
        // Declared without a modifier: any kind, any dimension, no reference system.
        type.anyKind = true;
        type.anyZ = true;
        return true;
    }
    const size_t close = formatted.find(')', open);
    if (close == std::string::npos) return false;
    const std::string inside = formatted.substr(open + 1, close - open - 1);
    const size_t comma = inside.find(',');
    // With no comma the position is npos and substr takes the whole text, as for geometry(Point);
    // the srid then keeps its default.
    std::string name = inside.substr(0, comma);
    if (comma != std::string::npos) type.srid = std::atoi(inside.c_str() + comma + 1);
    // M is tested before Z, so PointZM is refused as well. None of the plain kind names ends in M
    // or Z, so the last letter is unambiguous.
    if (name.size() > 1 && name.back() == 'M') return false;  // the layers write no M values
    if (name.size() > 1 && name.back() == 'Z') {
        type.hasZ = true;
        name.pop_back();
    }
    if (name == "Point")
        type.kind = geometry::Kind::Point;
    else if (name == "LineString")
        type.kind = geometry::Kind::LineString;
    else if (name == "Polygon")
        type.kind = geometry::Kind::Polygon;
    else if (name == "Geometry")
        type.anyKind = true;
    else
        return false;
    return true;
}

// A column of any kind but with a fixed dimension still shows its modifier, as in
// geometry(GeometryZ, 2056). The bare word is kept for a column declared without one.
std::string shownGeometryType(const GeometryColumnType& type) {
    if (type.anyKind && type.anyZ) return "geometry";
    std::string shown =
        std::string("geometry(") + (type.anyKind ? "Geometry" : kindName(type.kind));
    if (type.hasZ) shown += "Z";
    if (type.srid > 0) shown += ", " + std::to_string(type.srid);
    return shown + ")";
}

// Returns the first problem found: kind, then dimension, then coordinates, then shape. A geometry
// without parts has no coordinates or rings to fail on and passes once its kind and dimension fit.
std::string geometryProblem(const ColumnInfo& column, const geometry::Geometry& value) {
    const GeometryColumnType& type = column.geometry;
    if (!type.anyKind && value.kind != type.kind)
        return std::string("eine Geometrie vom Typ ") + kindName(value.kind) + " passt nicht";
    if (!type.anyZ && value.hasZ != type.hasZ)
        return value.hasZ ? "die Geometrie hat H\xF6hen, die Spalte nicht"
                          : "der Geometrie fehlen die H\xF6hen";
    // NaN is also how putEwkb marks an empty point, so a point with such coordinates would no
    // longer be told apart from one. z is looked at only when the geometry has it.
    for (const auto& part : value.parts)
        for (const geometry::Point& p : part)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || (value.hasZ && !std::isfinite(p.z)))
                return "eine Koordinate ist keine endliche Zahl";
    switch (value.kind) {
        case geometry::Kind::Point:
            if (value.parts.size() > 1 || (value.parts.size() == 1 && value.parts[0].size() != 1))
                return "ein Punkt hat genau eine Koordinate";
            break;
        case geometry::Kind::LineString:
            if (value.parts.size() > 1) return "eine Linie hat nur einen Teil";
            // Exactly one point is refused; a part with no points passes and is written as a line
            // with count 0.
            if (value.parts.size() == 1 && value.parts[0].size() == 1)
                return "eine Linie braucht mindestens 2 Punkte";
            break;
        case geometry::Kind::Polygon:
            for (size_t i = 0; i < value.parts.size(); ++i) {
                const auto& ring = value.parts[i];
                const std::string which = "Ring " + std::to_string(i + 1);
                // Four is the smallest closed ring: the three corners of a triangle and the first
                // one again.
                if (ring.size() < 4)
                    return which + " hat " + std::to_string(ring.size()) +
                           " Punkte, ein Ring braucht mindestens 4";
                // The ends must be exactly equal in x and y, with no tolerance; z is not compared.
                if (ring.front().x != ring.back().x || ring.front().y != ring.back().y)
                    return which + " ist nicht geschlossen";
            }
            break;
    }
    return "";
}

// Must agree with putEwkb branch by branch, since the caller reserves this many bytes. A polygon
// with Z, SRID 2056 and one ring of 5 points takes 5 + 4 for the header, 4 for the ring count and
// 4 + 24 * 5 for the ring, 137 bytes in all.
std::size_t ewkbSize(const geometry::Geometry& value, int srid) {
    const std::size_t coordinates = value.hasZ ? 24 : 16;
    // One byte for the byte order and four for the type, then four more only when an SRID is
    // written.
    std::size_t size = 5 + (srid > 0 ? 4 : 0);
    switch (value.kind) {
        case geometry::Kind::Point:
            // An empty point has the same size, because it is written with NaN coordinates.
            return size + coordinates;
        case geometry::Kind::LineString:
            return size + 4 + (value.isEmpty() ? 0 : coordinates * value.parts.front().size());
        case geometry::Kind::Polygon:
            size += 4;
            for (const auto& ring : value.parts) size += 4 + coordinates * ring.size();
            return size;
    }
    return size;
}

// Needs room for ewkbSize bytes at out, computed with the same geometry and srid, and returns the
// position after the last one written. Only the first part of a point or line is encoded;
// geometryProblem refuses further ones.
char* putEwkb(char* out, const geometry::Geometry& value, int srid) {
    constexpr std::uint32_t kZFlag = 0x80000000u, kSridFlag = 0x20000000u;
    std::uint32_t type = value.kind == geometry::Kind::Point        ? 1
                         : value.kind == geometry::Kind::LineString ? 2
                                                                    : 3;
    if (value.hasZ) type |= kZFlag;
    // The flag announces the four bytes of the SRID that follow the type, so both depend on the
    // same condition. A point with Z and an SRID gets the type 0x80000000 + 0x20000000 + 1 =
    // 0xA0000001.
    if (srid > 0) type |= kSridFlag;
    *out++ = 1;  // little endian
    out = putLe32(out, type);
    if (srid > 0) out = putLe32(out, static_cast<std::uint32_t>(srid));
    switch (value.kind) {
        case geometry::Kind::Point: {
            // An empty point is one of NaN coordinates.
            const double nan = std::numeric_limits<double>::quiet_NaN();
            // A point can be empty through a part that holds no coordinate, so that part is tested
            // before its first element is read.
            const bool empty = value.isEmpty() || value.parts.front().empty();
            return putPoint(out, empty ? geometry::Point{nan, nan, nan} : value.parts[0][0],
                            value.hasZ);
        }
        case geometry::Kind::LineString:
            if (value.isEmpty()) return putLe32(out, 0);
            return putPoints(out, value.parts.front(), value.hasZ);
        case geometry::Kind::Polygon:
            out = putLe32(out, static_cast<std::uint32_t>(value.parts.size()));
            for (const auto& ring : value.parts) out = putPoints(out, ring, value.hasZ);
            return out;
    }
    return out;
}

// Looks the SRID up first and inserts only when it is missing, so repeated calls for one system
// leave its row as it is. preparePostgis must have run on this connection, otherwise the schema is
// unknown and the call is raised as an error.
void addSpatialReference(Connection& connection, const SpatialReference& reference) {
    if (reference.srid <= 0) return;  // PostGIS's own "undefined"
    const PostgisInfo* postgis = connection.postgis();
    if (!postgis) connection.raise(kGeneral, "Dieses Ziel speichert keine Kartenebenen");
    const std::string table = quoteIdentifier(postgis->schema) + ".\"spatial_ref_sys\"";
    const std::string srid = std::to_string(reference.srid);
    const std::string what = "Bezugssystem <" + reference.name + "> (SRID " + srid + ")";
    Result known = connection.run("SELECT 1 FROM " + table + " WHERE srid = $1::int", {srid},
                                  what + " suchen");
    if (PQntuples(known.get()) > 0) return;
    // A refusal must not take rows of an open group with it.
    connection.commit();
    try {
        // An empty organization and a code of 0 are stored as null, not as values: the code
        // travels as text, so 0 arrives as '0' and NULLIF turns it into null before the cast.
        connection.run(
            "INSERT INTO " + table +
                " (srid, auth_name, auth_srid, srtext) VALUES ($1::int, "
                "NULLIF($2, ''), NULLIF($3, '0')::int, $4)",
            {srid, cp1252ToUtf8(reference.organization), std::to_string(reference.organizationCode),
             cp1252ToUtf8(reference.definition)},
            what + " in PostGIS eintragen");
    } catch (const EngineError& error) {
        // The failure still reaches the caller, now with a hint to the administrator, since the
        // role may lack the right to write to this table.
        connection.raise(kGeneral, error.description() +
                                       " (PostGIS kennt es nicht; ein Administrator kann es in "
                                       "spatial_ref_sys eintragen)");
    }
}

}  // namespace engine::pg
