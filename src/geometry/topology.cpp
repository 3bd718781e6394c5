// Polygons from boundary lines with GEOS: the polygonizer finds the rings, GEOS's validity
// check finds what is wrong with them, an STR tree finds the face around each label point.
#include "geometry/topology.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

#include "geometry/geos_handle.h"

namespace geometry {
namespace {

using geos::GeometryPtr;

GEOSContextHandle_t contextOf(GeosContext& context) {
    return static_cast<GEOSContextHandle_t>(context.handle());
}

Geometry emptyPolygon() { return Geometry{Kind::Polygon, false, {}}; }

Point pointOf(GEOSContextHandle_t c, const GEOSGeometry* point) {
    Point p;
    GEOSGeomGetX_r(c, point, &p.x);
    GEOSGeomGetY_r(c, point, &p.y);
    return p;
}

Point insidePoint(GEOSContextHandle_t c, const GEOSGeometry* g) {
    GEOSGeometry* inside = GEOSPointOnSurface_r(c, g);
    if (inside == nullptr) return geos::firstPoint(c, g);
    const GeometryPtr owned(inside, geos::GeometryDeleter{c});
    if (GEOSisEmpty_r(c, inside) == 1) return geos::firstPoint(c, g);
    return pointOf(c, inside);
}

// The boundary lines as one GEOS multi line string; lines of fewer than two points are left
// out (a single point bounds nothing).
GeometryPtr multiLine(GEOSContextHandle_t c, const std::vector<std::vector<Point>>& lines) {
    std::vector<GEOSGeometry*> parts;
    parts.reserve(lines.size());
    try {
        for (const auto& line : lines) {
            GeometryPtr part = geos::lineString(c, line);
            if (part) parts.push_back(part.release());
        }
    } catch (...) {
        for (GEOSGeometry* part : parts) GEOSGeom_destroy_r(c, part);
        throw;
    }
    // The collection takes the parts over.
    GEOSGeometry* collection = GEOSGeom_createCollection_r(c, GEOS_MULTILINESTRING, parts.data(),
                                                           static_cast<unsigned>(parts.size()));
    if (collection == nullptr) {
        for (GEOSGeometry* part : parts) GEOSGeom_destroy_r(c, part);
    }
    return geos::own(c, collection);
}

// Why GEOS finds a polygon invalid, as our kind of problem and its place.
bool validityProblem(GEOSContextHandle_t c, const GEOSGeometry* g, Problem& problem) {
    char* reason = nullptr;
    GEOSGeometry* location = nullptr;
    const char valid = GEOSisValidDetail_r(c, g, 0, &reason, &location);
    const GeometryPtr ownedLocation(location, geos::GeometryDeleter{c});
    if (valid == 1) {
        GEOSFree_r(c, reason);
        return false;
    }
    const bool crossing = reason != nullptr && std::strstr(reason, "Self-intersection") != nullptr;
    GEOSFree_r(c, reason);
    problem.kind = crossing ? ProblemKind::SelfIntersection : ProblemKind::InvalidPolygon;
    problem.where = location != nullptr ? pointOf(c, location) : geos::firstPoint(c, g);
    return true;
}

// The end of a dangling line that meets no other line's end.
Point looseEnd(GEOSContextHandle_t c, const GEOSGeometry* dangle,
               const std::map<std::pair<double, double>, int>& ends) {
    for (GEOSGeometry* (*end)(GEOSContextHandle_t, const GEOSGeometry*) :
         {GEOSGeomGetStartPoint_r, GEOSGeomGetEndPoint_r}) {
        GEOSGeometry* g = end(c, dangle);
        if (g == nullptr) continue;
        const GeometryPtr owned(g, geos::GeometryDeleter{c});
        const Point p = pointOf(c, g);
        const auto found = ends.find({p.x, p.y});
        if (found == ends.end() || found->second == 1) return p;
    }
    return geos::firstPoint(c, dangle);
}

// The middle of the first boundary line that does not lie on the polygon's rings: a line
// inside the surface or between two holes.
Point strayLine(GEOSContextHandle_t c, const GEOSGeometry* lines, const GEOSGeometry* polygon) {
    GEOSGeometry* boundary = GEOSBoundary_r(c, polygon);
    if (boundary != nullptr) {
        const GeometryPtr ownedBoundary(boundary, geos::GeometryDeleter{c});
        const int n = GEOSGetNumGeometries_r(c, lines);
        for (int i = 0; i < n; ++i) {
            const GEOSGeometry* line = GEOSGetGeometryN_r(c, lines, i);
            if (GEOSCovers_r(c, boundary, line) == 0) {
                double length = 0;
                GEOSLength_r(c, line, &length);
                GEOSGeometry* middle = GEOSInterpolate_r(c, line, length / 2);
                if (middle == nullptr) return geos::firstPoint(c, line);
                const GeometryPtr owned(middle, geos::GeometryDeleter{c});
                return pointOf(c, middle);
            }
        }
    }
    return geos::firstPoint(c, lines);
}

// The face whose envelope is the largest (of equal ones, the one with more holes).
const GEOSGeometry* outerFace(GEOSContextHandle_t c, const GEOSGeometry* faces) {
    const GEOSGeometry* best = nullptr;
    double bestSize = -1;
    int bestHoles = -1;
    for (int i = 0; i < GEOSGetNumGeometries_r(c, faces); ++i) {
        const GEOSGeometry* face = GEOSGetGeometryN_r(c, faces, i);
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        if (!GEOSGeom_getXMin_r(c, face, &minX) || !GEOSGeom_getYMin_r(c, face, &minY) ||
            !GEOSGeom_getXMax_r(c, face, &maxX) || !GEOSGeom_getYMax_r(c, face, &maxY)) {
            return nullptr;
        }
        const double size = (maxX - minX) * (maxY - minY);
        const int holes = GEOSGetNumInteriorRings_r(c, face);
        if (size > bestSize || (size == bestSize && holes > bestHoles)) {
            best = face;
            bestSize = size;
            bestHoles = holes;
        }
    }
    return best;
}

// The usual surface, quickly: lines that join end to end into closed rings only (GEOS's line
// merger joins them where exactly two meet), the ring with the largest envelope outside, and
// the polygon valid. Nullptr for anything else; the polygonizer then finds out what is wrong.
GeometryPtr simplePolygon(GEOSContextHandle_t c, const GEOSGeometry* lines) {
    GeometryPtr none(nullptr, geos::GeometryDeleter{c});
    GEOSGeometry* merged = GEOSLineMerge_r(c, lines);
    if (merged == nullptr) return none;
    const GeometryPtr ownedMerged(merged, geos::GeometryDeleter{c});
    const int count = GEOSGetNumGeometries_r(c, merged);
    std::vector<GeometryPtr> rings;
    std::size_t outer = 0;
    double outerSize = -1;
    for (int i = 0; i < count; ++i) {
        const GEOSGeometry* line = GEOSGetGeometryN_r(c, merged, i);
        if (GEOSGeomTypeId_r(c, line) != GEOS_LINESTRING || GEOSisClosed_r(c, line) != 1 ||
            GEOSGeomGetNumPoints_r(c, line) < 4) {
            return none;
        }
        const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(c, line);
        GEOSCoordSequence* copy = sequence ? GEOSCoordSeq_clone_r(c, sequence) : nullptr;
        if (copy == nullptr) return none;
        GEOSGeometry* ring = GEOSGeom_createLinearRing_r(c, copy);
        if (ring == nullptr) return none;
        rings.emplace_back(ring, geos::GeometryDeleter{c});
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        GEOSGeom_getXMin_r(c, line, &minX);
        GEOSGeom_getYMin_r(c, line, &minY);
        GEOSGeom_getXMax_r(c, line, &maxX);
        GEOSGeom_getYMax_r(c, line, &maxY);
        const double size = (maxX - minX) * (maxY - minY);
        if (size > outerSize) {
            outer = rings.size() - 1;
            outerSize = size;
        }
    }
    if (rings.empty()) return none;
    std::vector<GEOSGeometry*> holes;
    for (std::size_t i = 0; i < rings.size(); ++i) {
        if (i != outer) holes.push_back(rings[i].get());
    }
    // The polygon takes the rings over.
    GEOSGeometry* polygon = GEOSGeom_createPolygon_r(c, rings[outer].get(), holes.data(),
                                                     static_cast<unsigned>(holes.size()));
    if (polygon == nullptr) return none;
    for (GeometryPtr& ring : rings) ring.release();
    GeometryPtr result(polygon, geos::GeometryDeleter{c});
    if (GEOSisValid_r(c, polygon) != 1) return none;
    return result;
}

SurfaceResult surfaceOf(GEOSContextHandle_t c, const std::vector<std::vector<Point>>& lines) {
    SurfaceResult result{emptyPolygon(), {}};
    for (const auto& line : lines) {
        if (line.size() == 1) {
            result.problems.push_back({ProblemKind::RingNotClosed, line.front()});
            break;
        }
    }
    const GeometryPtr all = multiLine(c, lines);
    if (GEOSGetNumGeometries_r(c, all.get()) == 0) return result;
    if (result.problems.empty()) {
        if (GeometryPtr polygon = simplePolygon(c, all.get())) {
            result.polygon = geos::polygonOf(c, polygon.get());
            return result;
        }
    }

    std::map<std::pair<double, double>, int> ends;
    for (const auto& line : lines) {
        if (line.empty()) continue;
        ++ends[{line.front().x, line.front().y}];
        ++ends[{line.back().x, line.back().y}];
    }

    GEOSGeometry *cutsRaw = nullptr, *danglesRaw = nullptr, *invalidRaw = nullptr;
    const GeometryPtr faces =
        geos::own(c, GEOSPolygonize_full_r(c, all.get(), &cutsRaw, &danglesRaw, &invalidRaw));
    const GeometryPtr cuts(cutsRaw, geos::GeometryDeleter{c});
    const GeometryPtr dangles(danglesRaw, geos::GeometryDeleter{c});
    const GeometryPtr invalid(invalidRaw, geos::GeometryDeleter{c});

    // One loose end is enough to show where the boundary is open.
    if (result.problems.empty() && dangles && GEOSGetNumGeometries_r(c, dangles.get()) > 0) {
        result.problems.push_back({ProblemKind::RingNotClosed,
                                   looseEnd(c, GEOSGetGeometryN_r(c, dangles.get(), 0), ends)});
    }
    // The polygonizer gives a ring that crosses itself once for each way round; one report.
    if (invalid && GEOSGetNumGeometries_r(c, invalid.get()) > 0) {
        const GEOSGeometry* ring = GEOSGetGeometryN_r(c, invalid.get(), 0);
        Problem problem{ProblemKind::SelfIntersection, geos::firstPoint(c, ring)};
        const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(c, ring);
        GEOSCoordSequence* copy = sequence ? GEOSCoordSeq_clone_r(c, sequence) : nullptr;
        GEOSGeometry* shell = copy ? GEOSGeom_createLinearRing_r(c, copy) : nullptr;
        GEOSGeometry* polygon = shell ? GEOSGeom_createPolygon_r(c, shell, nullptr, 0) : nullptr;
        if (polygon != nullptr) {
            const GeometryPtr owned(polygon, geos::GeometryDeleter{c});
            Problem found{ProblemKind::SelfIntersection, {}};
            if (validityProblem(c, polygon, found)) problem.where = found.where;
        }
        result.problems.push_back(problem);
    }
    if (cuts && GEOSGetNumGeometries_r(c, cuts.get()) > 0) {
        result.problems.push_back({ProblemKind::InvalidPolygon,
                                   geos::firstPoint(c, GEOSGetGeometryN_r(c, cuts.get(), 0))});
    }
    if (!result.problems.empty()) return result;

    // The faces taken alternately from the outside in: shells with their holes. Every face
    // must be one of them or one of their holes, or a line runs inside the surface.
    const int faceCount = GEOSGetNumGeometries_r(c, faces.get());
    if (faceCount == 0) return result;

    // The usual surface: one face with n holes and the n faces filling them. Its outer face
    // has the largest envelope; then the polygonizer's second pass is not needed.
    if (const GEOSGeometry* outer = outerFace(c, faces.get());
        outer != nullptr && GEOSGetNumInteriorRings_r(c, outer) == faceCount - 1) {
        Problem problem{ProblemKind::InvalidPolygon, {}};
        if (validityProblem(c, outer, problem)) {
            result.problems.push_back(problem);
        } else {
            result.polygon = geos::polygonOf(c, outer);
        }
        return result;
    }

    std::vector<const GEOSGeometry*> parts;
    for (int i = 0; i < GEOSGetNumGeometries_r(c, all.get()); ++i) {
        parts.push_back(GEOSGetGeometryN_r(c, all.get(), i));
    }
    const GeometryPtr polygonal =
        geos::own(c, GEOSPolygonize_valid_r(c, parts.data(), static_cast<unsigned>(parts.size())));
    Problem problem{ProblemKind::InvalidPolygon, {}};
    if (validityProblem(c, polygonal.get(), problem)) {
        result.problems.push_back(problem);
        return result;
    }
    const int pieces = GEOSGetNumGeometries_r(c, polygonal.get());
    int holes = 0;
    for (int i = 0; i < pieces; ++i) {
        holes += GEOSGetNumInteriorRings_r(c, GEOSGetGeometryN_r(c, polygonal.get(), i));
    }
    if (pieces == 0 || pieces + holes != faceCount) {
        result.problems.push_back(
            {ProblemKind::InvalidPolygon, strayLine(c, all.get(), polygonal.get())});
        return result;
    }
    if (pieces > 1) {
        // Rings side by side: more than one polygon, which one surface cannot be.
        result.problems.push_back({ProblemKind::InvalidPolygon,
                                   insidePoint(c, GEOSGetGeometryN_r(c, polygonal.get(), 1))});
        return result;
    }
    result.polygon = geos::polygonOf(c, GEOSGetGeometryN_r(c, polygonal.get(), 0));
    return result;
}

Point firstLinePoint(const std::vector<std::vector<Point>>& lines) {
    for (const auto& line : lines) {
        if (!line.empty()) return line.front();
    }
    return {};
}

}  // namespace

SurfaceResult buildSurface(GeosContext& context, const std::vector<std::vector<Point>>& lines) {
    try {
        return surfaceOf(contextOf(context), lines);
    } catch (const geos::Failure&) {
        return {emptyPolygon(), {{ProblemKind::InvalidPolygon, firstLinePoint(lines)}}};
    }
}

namespace {

constexpr std::size_t kNoLabel = static_cast<std::size_t>(-1);

void collectCandidate(void* item, void* userdata) {
    static_cast<std::vector<std::size_t>*>(userdata)->push_back(
        static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(item)));
}

// The faces of the noded network. The caller's lines are handed to GEOS and, when the caller
// gave them away, released before the polygonizer (which needs several times their memory)
// runs.
GeometryPtr facesOf(GEOSContextHandle_t c, std::vector<std::vector<Point>>* owned,
                    const std::vector<std::vector<Point>>& lines) {
    GeometryPtr noded(nullptr, geos::GeometryDeleter{c});
    {
        const GeometryPtr all = multiLine(c, lines);
        if (owned != nullptr) std::vector<std::vector<Point>>().swap(*owned);
        // Nodes where lines cross or touch; lines or pieces given twice come out once.
        noded = geos::own(c, GEOSNode_r(c, all.get()));
    }
    const GEOSGeometry* input = noded.get();
    return geos::own(c, GEOSPolygonize_r(c, &input, 1));
}

AreaResult areasOf(GEOSContextHandle_t c, std::vector<std::vector<Point>>* owned,
                   const std::vector<std::vector<Point>>& lines, const std::vector<Point>& labels) {
    AreaResult result;
    result.polygons.assign(labels.size(), emptyPolygon());
    const GeometryPtr faces = facesOf(c, owned, lines);
    const int faceCount = GEOSGetNumGeometries_r(c, faces.get());

    // The label points in an STR tree; each face asks it for the labels in its envelope and
    // tests them against itself prepared, once, so no face is tested against every label and
    // only one prepared face exists at a time.
    std::vector<GeometryPtr> points;
    points.reserve(labels.size());
    const geos::TreePtr tree(GEOSSTRtree_create_r(c, 10), geos::TreeDeleter{c});
    if (!tree) throw geos::Failure("GEOS failed");
    for (std::size_t l = 0; l < labels.size(); ++l) {
        points.push_back(geos::point(c, labels[l]));
        GEOSSTRtree_insert_r(c, tree.get(), points.back().get(),
                             reinterpret_cast<void*>(static_cast<std::uintptr_t>(l)));
    }

    std::vector<int> faceOfLabel(labels.size(), -1);
    std::vector<std::size_t> candidates;
    std::vector<std::size_t> inside;
    for (int i = 0; i < faceCount; ++i) {
        const GEOSGeometry* face = GEOSGetGeometryN_r(c, faces.get(), i);
        candidates.clear();
        GEOSSTRtree_query_r(c, tree.get(), face, collectCandidate, &candidates);
        inside.clear();
        if (!candidates.empty()) {
            const GEOSPreparedGeometry* made = GEOSPrepare_r(c, face);
            if (made == nullptr) throw geos::Failure("GEOS failed");
            const geos::PreparedPtr prepared(made, geos::PreparedDeleter{c});
            for (std::size_t l : candidates) {
                if (faceOfLabel[l] < 0 &&
                    GEOSPreparedContains_r(c, prepared.get(), points[l].get()) == 1) {
                    inside.push_back(l);
                }
            }
        }
        if (inside.empty()) {
            result.problems.push_back({ProblemKind::FaceWithoutLabel, insidePoint(c, face)});
            continue;
        }
        std::sort(inside.begin(), inside.end());
        for (std::size_t l : inside) faceOfLabel[l] = i;
        result.polygons[inside.front()] = geos::polygonOf(c, face);
    }

    // Label problems in label order, before the faces without label.
    std::vector<Problem> labelProblems;
    std::vector<std::size_t> firstOfFace(faceCount, kNoLabel);
    for (std::size_t l = 0; l < labels.size(); ++l) {
        const int face = faceOfLabel[l];
        if (face < 0) {
            labelProblems.push_back({ProblemKind::LabelOutsideFaces, labels[l], l});
        } else if (firstOfFace[face] == kNoLabel) {
            firstOfFace[face] = l;
        } else {
            labelProblems.push_back({ProblemKind::TwoLabelsInFace, labels[l], l});
        }
    }
    result.problems.insert(result.problems.begin(), labelProblems.begin(), labelProblems.end());
    return result;
}

AreaResult failedAreas(const Point& where, std::size_t labelCount) {
    // GEOS could not node or polygonize the network at all: no object gets a face.
    AreaResult failed;
    failed.polygons.assign(labelCount, emptyPolygon());
    failed.problems.push_back({ProblemKind::InvalidPolygon, where});
    return failed;
}

}  // namespace

AreaResult buildAreas(GeosContext& context, const std::vector<std::vector<Point>>& lines,
                      const std::vector<Point>& labels) {
    try {
        return areasOf(contextOf(context), nullptr, lines, labels);
    } catch (const geos::Failure&) {
        return failedAreas(firstLinePoint(lines), labels.size());
    }
}

AreaResult buildAreas(GeosContext& context, std::vector<std::vector<Point>>&& lines,
                      const std::vector<Point>& labels) {
    const Point where = firstLinePoint(lines);
    std::vector<std::vector<Point>> owned = std::move(lines);
    try {
        return areasOf(contextOf(context), &owned, owned, labels);
    } catch (const geos::Failure&) {
        return failedAreas(where, labels.size());
    }
}

}  // namespace geometry
