// Polygons from boundary lines with GEOS: the polygonizer finds the rings, GEOS's validity
// check finds what is wrong with them, an STR tree finds the face around each label point.
#include "geometry/topology.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "geometry/geos_handle.h"
#include "geometry/workers.h"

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
// out (a single point bounds nothing). When `owned` is given (the caller's lines themselves),
// each line is released as soon as GEOS holds its copy, so the two are not held at once.
GeometryPtr multiLine(GEOSContextHandle_t c, const std::vector<std::vector<Point>>& lines,
                      std::vector<std::vector<Point>>* owned = nullptr) {
    std::vector<GeometryPtr> parts;
    parts.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        GeometryPtr part = geos::lineString(c, lines[i]);
        if (part) parts.push_back(std::move(part));
        if (owned != nullptr) std::vector<Point>().swap((*owned)[i]);
    }
    return geos::collection(c, GEOS_MULTILINESTRING, std::move(parts));
}

// A line made with `c` of the coordinates of a line another context made, which may be in use
// on another thread: only its coordinates are read.
GeometryPtr lineCopy(GEOSContextHandle_t c, const GEOSGeometry* line) {
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(c, line);
    GEOSCoordSequence* copy = sequence != nullptr ? GEOSCoordSeq_clone_r(c, sequence) : nullptr;
    if (copy == nullptr) throw geos::Failure("GEOS failed");
    return geos::own(c, GEOSGeom_createLineString_r(c, copy));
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
GeometryPtr simplePolygon(GEOSContextHandle_t c, const GEOSGeometry* lines) try {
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
        rings.push_back(geos::linearRing(c, line));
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
    GeometryPtr shell = std::move(rings[outer]);
    std::vector<GeometryPtr> holes;
    for (std::size_t i = 0; i < rings.size(); ++i) {
        if (i != outer) holes.push_back(std::move(rings[i]));
    }
    GeometryPtr result = geos::polygon(c, std::move(shell), std::move(holes));
    if (GEOSisValid_r(c, result.get()) != 1) return none;
    return result;
} catch (const geos::Failure&) {
    return GeometryPtr(nullptr, geos::GeometryDeleter{c});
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
        try {
            const GeometryPtr polygon = geos::polygon(c, geos::linearRing(c, ring), {});
            Problem found{ProblemKind::SelfIntersection, {}};
            if (validityProblem(c, polygon.get(), found)) problem.where = found.where;
        } catch (const geos::Failure&) {
            // The place stays the ring's first point.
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

void buildSurfaces(GeosContext& context, std::size_t count, const SurfaceLines& lines,
                   const SurfaceSink& take) {
    // Pieces of several surfaces, so that handing them between threads costs little beside
    // building them.
    constexpr std::size_t kPiece = 64;
    struct Built {
        SurfaceResult result;
        std::exception_ptr error;
    };
    workers::inOrder<std::vector<Built>>(
        contextOf(context), context.threads(), (count + kPiece - 1) / kPiece,
        [&](std::size_t piece, GEOSContextHandle_t c) {
            std::vector<Built> built;
            for (std::size_t i = piece * kPiece; i < std::min(count, (piece + 1) * kPiece); ++i) {
                Built one{{emptyPolygon(), {}}, nullptr};
                try {
                    one.result = surfaceOf(c, lines(i));
                } catch (const geos::Failure&) {
                    one.result.problems = {{ProblemKind::InvalidPolygon, firstLinePoint(lines(i))}};
                } catch (...) {
                    one.error = std::current_exception();
                }
                built.push_back(std::move(one));
            }
            return built;
        },
        [&](std::size_t piece, std::vector<Built>&& built) {
            for (std::size_t k = 0; k < built.size(); ++k) {
                take(piece * kPiece + k, std::move(built[k].result), built[k].error);
                built[k] = {};
            }
            return true;
        });
}

namespace {

constexpr std::size_t kNoLabel = static_cast<std::size_t>(-1);

void collectCandidate(void* item, void* userdata) {
    static_cast<std::vector<std::size_t>*>(userdata)->push_back(
        static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(item)));
}

struct Box {
    double minX, minY, maxX, maxY;
};

// Whether the lines meet only at their ends (GEOS's simplicity check), checked cell by cell
// of a grid for a large network: two lines meeting anywhere meet in a cell that both their
// boxes reach, so each cell checks copies of the lines reaching it, and the check never needs
// the memory GEOS would take for the whole network at once.
bool meetOnlyAtEnds(GEOSContextHandle_t c, unsigned threads, const GEOSGeometry* network,
                    std::size_t cellVertices) {
    const int count = GEOSGetNumGeometries_r(c, network);
    std::vector<Box> boxes(std::max(count, 0));
    std::size_t vertices = 0;
    for (int i = 0; i < count; ++i) {
        const GEOSGeometry* line = GEOSGetGeometryN_r(c, network, i);
        Box& b = boxes[i];
        if (!GEOSGeom_getXMin_r(c, line, &b.minX) || !GEOSGeom_getYMin_r(c, line, &b.minY) ||
            !GEOSGeom_getXMax_r(c, line, &b.maxX) || !GEOSGeom_getYMax_r(c, line, &b.maxY)) {
            throw geos::Failure("GEOS failed");
        }
        vertices += GEOSGeomGetNumPoints_r(c, line);
    }
    cellVertices = std::max<std::size_t>(cellVertices, 1);
    if (vertices <= 2 * cellVertices) return GEOSisSimple_r(c, network) == 1;

    Box all = boxes.front();
    for (const Box& b : boxes) {
        all = {std::min(all.minX, b.minX), std::min(all.minY, b.minY), std::max(all.maxX, b.maxX),
               std::max(all.maxY, b.maxY)};
    }
    const std::size_t cells =
        static_cast<std::size_t>(std::ceil(std::sqrt(double(vertices) / double(cellVertices))));
    const double width = (all.maxX - all.minX) / double(cells);
    const double height = (all.maxY - all.minY) / double(cells);
    // The cells a closed interval reaches, their borders computed as for the cells themselves
    // so that neighbours share them exactly.
    auto reached = [&](double from, double to, double origin, double size, double end) {
        std::size_t first = 0, last = cells - 1;
        auto border = [&](std::size_t k) { return k == cells ? end : origin + double(k) * size; };
        while (first < last && border(first + 1) < from) ++first;
        while (last > first && border(last) > to) --last;
        return std::pair{first, last};
    };
    std::vector<std::vector<int>> inCell(cells * cells);
    for (int i = 0; i < count; ++i) {
        const Box& b = boxes[i];
        const auto [x0, x1] = reached(b.minX, b.maxX, all.minX, width, all.maxX);
        const auto [y0, y1] = reached(b.minY, b.maxY, all.minY, height, all.maxY);
        for (std::size_t gx = x0; gx <= x1; ++gx) {
            for (std::size_t gy = y0; gy <= y1; ++gy) inCell[gx * cells + gy].push_back(i);
        }
    }
    boxes = {};
    // The cells are checked on the worker threads, each cell's lines read by one of them.
    bool simple = true;
    workers::inOrder<bool>(
        c, threads, inCell.size(),
        [&](std::size_t k, GEOSContextHandle_t own) {
            std::vector<int> cell;
            cell.swap(inCell[k]);
            if (cell.empty()) return true;
            std::vector<GeometryPtr> copies;
            copies.reserve(cell.size());
            for (int i : cell) copies.push_back(lineCopy(own, GEOSGetGeometryN_r(own, network, i)));
            cell = {};
            const GeometryPtr part = geos::collection(own, GEOS_MULTILINESTRING, std::move(copies));
            return GEOSisSimple_r(own, part.get()) == 1;
        },
        [&](std::size_t, bool cellSimple) {
            simple = cellSimple;
            return simple;
        });
    return simple;
}

GeometryPtr polygonize(GEOSContextHandle_t c, const std::vector<const GEOSGeometry*>& edges) {
    return geos::own(c, GEOSPolygonize_r(c, edges.data(), static_cast<unsigned>(edges.size())));
}

// Gives each face found to the label points inside it and collects the problems.
class FaceAssigner {
public:
    FaceAssigner(GEOSContextHandle_t c, const std::vector<Point>& labels, const FaceSink& take,
                 std::vector<Problem>& problems)
        : c_(c),
          labels_(labels),
          take_(take),
          problems_(problems),
          tree_(GEOSSTRtree_create_r(c, 10), {c}) {
        if (!tree_) throw geos::Failure("GEOS failed");
        // The tree keeps a copy of each point's envelope; the points themselves are made again
        // for the few tests of each face, not held for the whole table.
        for (std::size_t l = 0; l < labels.size(); ++l) {
            const GeometryPtr point = geos::point(c, labels[l]);
            GEOSSTRtree_insert_r(c, tree_.get(), point.get(),
                                 reinterpret_cast<void*>(static_cast<std::uintptr_t>(l)));
        }
        faceOfLabel_.assign(labels.size(), kNoFace);
    }

    // The label points in an STR tree; each face asks it for the labels in its envelope and
    // tests them against itself prepared, once, so no face is tested against every label and
    // only one prepared face exists at a time.
    void take(const GEOSGeometry* face) {
        const std::size_t number = faces_++;
        candidates_.clear();
        GEOSSTRtree_query_r(c_, tree_.get(), face, collectCandidate, &candidates_);
        inside_.clear();
        if (!candidates_.empty()) {
            const GEOSPreparedGeometry* made = GEOSPrepare_r(c_, face);
            if (made == nullptr) throw geos::Failure("GEOS failed");
            const geos::PreparedPtr prepared(made, geos::PreparedDeleter{c_});
            for (std::size_t l : candidates_) {
                if (faceOfLabel_[l] != kNoFace) continue;
                const GeometryPtr point = geos::point(c_, labels_[l]);
                if (GEOSPreparedContains_r(c_, prepared.get(), point.get()) == 1) {
                    inside_.push_back(l);
                }
            }
        }
        if (inside_.empty()) {
            faceProblems_.push_back({ProblemKind::FaceWithoutLabel, insidePoint(c_, face)});
            return;
        }
        std::sort(inside_.begin(), inside_.end());
        for (std::size_t l : inside_) faceOfLabel_[l] = number;
        take_(inside_.front(), geos::polygonOf(c_, face));
    }

    // Label problems in label order, then the faces without label.
    void finish() {
        std::vector<std::size_t> firstOfFace(faces_, kNoLabel);
        for (std::size_t l = 0; l < labels_.size(); ++l) {
            const std::size_t face = faceOfLabel_[l];
            if (face == kNoFace) {
                problems_.push_back({ProblemKind::LabelOutsideFaces, labels_[l], l});
            } else if (firstOfFace[face] == kNoLabel) {
                firstOfFace[face] = l;
            } else {
                problems_.push_back({ProblemKind::TwoLabelsInFace, labels_[l], l});
            }
        }
        problems_.insert(problems_.end(), faceProblems_.begin(), faceProblems_.end());
    }

private:
    static constexpr std::size_t kNoFace = static_cast<std::size_t>(-1);
    GEOSContextHandle_t c_;
    const std::vector<Point>& labels_;
    const FaceSink& take_;
    std::vector<Problem>& problems_;
    geos::TreePtr tree_;
    std::vector<std::size_t> faceOfLabel_;
    std::vector<std::size_t> candidates_, inside_;
    std::vector<Problem> faceProblems_;
    std::size_t faces_ = 0;
};

// A directed segment, the first of an edge when walked one way round.
struct Segment {
    double x0, y0, x1, y1;
    bool operator==(const Segment&) const = default;
};
// The edge sides by their first segment: the segments in a table by side, the sides in a flat
// hash table with linear probing holding only their number. A side is looked up for every
// node of every face, so one cache miss per look-up matters, and the table lives as long as
// the network: four bytes a slot instead of the whole segment keep it small.
class SideTable {
public:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    void reserve(std::size_t count) {
        std::size_t capacity = 16;
        while (capacity < 2 * count) capacity *= 2;
        slots_.assign(capacity, kNone);
        mask_ = capacity - 1;
        keys_.reserve(count);
    }
    // Sides are numbered from 0 up; a segment given again names the later side.
    void insert(const Segment& key, std::uint32_t side) {
        if (keys_.size() <= side) keys_.resize(std::size_t(side) + 1);
        keys_[side] = key;
        std::size_t i = hash(key) & mask_;
        while (slots_[i] != kNone && !(keys_[slots_[i]] == key)) i = (i + 1) & mask_;
        slots_[i] = side;
    }
    std::uint32_t find(const Segment& key) const {
        for (std::size_t i = hash(key) & mask_;; i = (i + 1) & mask_) {
            if (slots_[i] == kNone) return kNone;
            if (keys_[slots_[i]] == key) return slots_[i];
        }
    }

private:
    static std::uint64_t mix(std::uint64_t z) {
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    static std::size_t hash(const Segment& s) {
        std::uint64_t h = 0;
        for (double d : {s.x0, s.y0, s.x1, s.y1}) h = mix(h + std::bit_cast<std::uint64_t>(d));
        return static_cast<std::size_t>(h);
    }
    std::vector<std::uint32_t> slots_;
    std::vector<Segment> keys_;
    std::size_t mask_ = 0;
};

// The windowed polygonizing. The faces of the edges lying wholly inside a window are faces of
// the whole network: an edge inside such a face would lie inside the window too. A window is
// a cell of a grid widened upwards and to the right by a margin; it takes the faces whose
// lower left corner lies in its cell, so each face is taken once. The polygonizer walks every
// ring of a face with the face on its right, so each ring names the edge sides the face lies
// on; those of each face taken are marked. The faces too large for their window are then
// found among the edges with a side not yet marked: a face of those edges whose every side is
// unmarked is a face of the network, one with a marked side encloses faces already taken.
class Windows {
public:
    Windows(GEOSContextHandle_t c, unsigned threads, const GEOSGeometry* network,
            std::size_t windowVertices)
        : c_(c), threads_(threads), windowVertices_(std::max<std::size_t>(windowVertices, 1)) {
        const GEOSContextHandle_t r = c;
        const int count = GEOSGetNumGeometries_r(r, network);
        edges_.reserve(count);
        boxes_.reserve(count);
        segments_.reserve(count);
        sides_.reserve(2 * std::size_t(count));
        std::vector<Point> points;  // one edge's, as three doubles a point
        for (int i = 0; i < count; ++i) {
            const GEOSGeometry* edge = GEOSGetGeometryN_r(r, network, i);
            const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(r, edge);
            unsigned size = 0;
            if (sequence == nullptr || !GEOSCoordSeq_getSize_r(r, sequence, &size) || size < 2) {
                continue;
            }
            points.resize(size);
            if (!GEOSCoordSeq_copyToBuffer_r(r, sequence, reinterpret_cast<double*>(points.data()),
                                             1, 0)) {
                throw geos::Failure("GEOS failed");
            }
            Box box{points[0].x, points[0].y, points[0].x, points[0].y};
            for (unsigned k = 1; k < size; ++k) {
                box.minX = std::min(box.minX, points[k].x);
                box.minY = std::min(box.minY, points[k].y);
                box.maxX = std::max(box.maxX, points[k].x);
                box.maxY = std::max(box.maxY, points[k].y);
            }
            // The first segment each way, past repeated points as the polygonizer skips them.
            std::size_t second = 1;
            while (second + 1 < size && samePoint(points[second], points[0])) ++second;
            std::size_t beforeLast = size - 2;
            while (beforeLast > 0 && samePoint(points[beforeLast], points[size - 1])) --beforeLast;
            const std::uint32_t id = static_cast<std::uint32_t>(edges_.size());
            sides_.insert(Segment{points[0].x, points[0].y, points[second].x, points[second].y},
                          2 * id);
            sides_.insert(Segment{points[size - 1].x, points[size - 1].y, points[beforeLast].x,
                                  points[beforeLast].y},
                          2 * id + 1);
            std::uint32_t segments = 0;
            for (unsigned k = 1; k < size; ++k) {
                if (!samePoint(points[k], points[k - 1])) ++segments;
            }
            edges_.push_back(edge);
            boxes_.push_back(box);
            segments_.push_back(segments);
            vertices_ += size;
        }
        marked_.assign(2 * edges_.size(), false);
    }

    std::size_t vertices() const { return vertices_; }

    template <typename Take>
    void run(Take take) {
        if (edges_.empty()) return;
        Box all = boxes_.front();
        std::vector<double> extents;
        extents.reserve(boxes_.size());
        for (const Box& b : boxes_) {
            all = {std::min(all.minX, b.minX), std::min(all.minY, b.minY),
                   std::max(all.maxX, b.maxX), std::max(all.maxY, b.maxY)};
            extents.push_back(std::max(b.maxX - b.minX, b.maxY - b.minY));
        }
        const std::size_t cells = static_cast<std::size_t>(
            std::ceil(std::sqrt(double(vertices_) / double(windowVertices_))));
        const double width = (all.maxX - all.minX) / double(cells);
        const double height = (all.maxY - all.minY) / double(cells);
        // Wide enough for a face of several typical edges; larger faces are found afterwards.
        std::nth_element(extents.begin(), extents.begin() + extents.size() * 9 / 10, extents.end());
        const double margin =
            std::min(4 * extents[extents.size() * 9 / 10], std::max(width, height));
        extents = {};

        auto cellOf = [&](double v, double origin, double size) {
            if (!(size > 0)) return std::size_t(0);
            const double k = std::floor((v - origin) / size);
            return static_cast<std::size_t>(std::clamp(k, 0.0, double(cells - 1)));
        };
        // The windows are polygonized on the worker threads, each from its own copies of the
        // edges; the faces a window takes are handed on in the order of the windows.
        auto polygonizeWindow = [&](std::size_t k, GEOSContextHandle_t c) {
            const std::size_t gx = k / cells, gy = k % cells;
            const double x0 = all.minX + gx * width, y0 = all.minY + gy * height;
            const double x1 = gx + 1 == cells ? all.maxX : x0 + width + margin;
            const double y1 = gy + 1 == cells ? all.maxY : y0 + height + margin;
            WindowFaces found{GeometryPtr(nullptr, geos::GeometryDeleter{c}), {}, {}, {}};
            std::vector<GeometryPtr> copies;
            std::vector<const GEOSGeometry*> window;
            for (std::size_t e = 0; e < edges_.size(); ++e) {
                const Box& b = boxes_[e];
                if (b.minX >= x0 && b.minY >= y0 && b.maxX <= x1 && b.maxY <= y1) {
                    if (c == c_) {
                        window.push_back(edges_[e]);
                    } else {
                        copies.push_back(lineCopy(c, edges_[e]));
                        window.push_back(copies.back().get());
                    }
                }
            }
            if (window.empty()) return found;
            found.faces = polygonize(c, window);
            window = {};
            copies.clear();
            for (int i = 0; i < GEOSGetNumGeometries_r(c, found.faces.get()); ++i) {
                const GEOSGeometry* face = GEOSGetGeometryN_r(c, found.faces.get(), i);
                double minX = 0, minY = 0;
                GEOSGeom_getXMin_r(c, face, &minX);
                GEOSGeom_getYMin_r(c, face, &minY);
                if (cellOf(minX, all.minX, width) != gx || cellOf(minY, all.minY, height) != gy) {
                    continue;
                }
                found.taken.push_back(i);
                forEachSide(c, face, [&](std::size_t side) {
                    found.sides.push_back(static_cast<std::uint32_t>(side));
                });
                found.sideEnds.push_back(found.sides.size());
            }
            return found;
        };
        workers::inOrder<WindowFaces>(
            c_, threads_, cells * cells, polygonizeWindow, [&](std::size_t, WindowFaces&& found) {
                // Destroyed with this thread's context: the worker's may be busy.
                const GeometryPtr faces(found.faces.release(), geos::GeometryDeleter{c_});
                std::size_t side = 0;
                for (std::size_t f = 0; f < found.taken.size(); ++f) {
                    for (; side < found.sideEnds[f]; ++side) marked_[found.sides[side]] = true;
                    take(GEOSGetGeometryN_r(c_, faces.get(), found.taken[f]));
                }
                return true;
            });

        std::vector<const GEOSGeometry*> window;
        window.clear();
        for (std::size_t e = 0; e < edges_.size(); ++e) {
            if (!marked_[2 * e] || !marked_[2 * e + 1]) window.push_back(edges_[e]);
        }
        if (window.empty()) return;
        const GeometryPtr faces = polygonize(c_, window);
        for (int i = 0; i < GEOSGetNumGeometries_r(c_, faces.get()); ++i) {
            const GEOSGeometry* face = GEOSGetGeometryN_r(c_, faces.get(), i);
            bool fresh = true;
            forEachSide(c_, face, [&](std::size_t side) { fresh = fresh && !marked_[side]; });
            if (fresh) take(face);
        }
    }

private:
    static bool samePoint(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }

    // Calls `mark` with each edge side the face's rings walk along.
    template <typename Mark>
    void forEachSide(GEOSContextHandle_t c, const GEOSGeometry* face, Mark mark) const {
        const int holes = GEOSGetNumInteriorRings_r(c, face);
        for (int r = -1; r < holes; ++r) {
            const GEOSGeometry* ring =
                r < 0 ? GEOSGetExteriorRing_r(c, face) : GEOSGetInteriorRingN_r(c, face, r);
            const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(c, ring);
            unsigned size = 0;
            if (sequence == nullptr || !GEOSCoordSeq_getSize_r(c, sequence, &size)) continue;
            // Looked up at the nodes only: from an edge's first segment the ring runs along the
            // whole edge, so the next look-up is at its far end.
            double px = 0, py = 0;
            GEOSCoordSeq_getXY_r(c, sequence, 0, &px, &py);
            for (unsigned k = 1; k < size;) {
                double x = 0, y = 0;
                GEOSCoordSeq_getXY_r(c, sequence, k, &x, &y);
                const std::uint32_t side = sides_.find(Segment{px, py, x, y});
                if (side != SideTable::kNone) {
                    mark(side);
                    const unsigned last = k + segments_[side / 2] - 1;
                    if (last != k && last < size) {
                        k = last;
                        GEOSCoordSeq_getXY_r(c, sequence, k, &x, &y);
                    }
                }
                px = x;
                py = y;
                ++k;
            }
        }
    }

    // The faces of one window that it takes: their numbers in `faces`, and the edge sides
    // they lie on, those of the f-th ending before sideEnds[f].
    struct WindowFaces {
        GeometryPtr faces;
        std::vector<int> taken;
        std::vector<std::uint32_t> sides;
        std::vector<std::size_t> sideEnds;
    };

    GEOSContextHandle_t c_;
    unsigned threads_;
    std::size_t windowVertices_;
    std::vector<const GEOSGeometry*> edges_;
    std::vector<Box> boxes_;
    std::vector<std::uint32_t> segments_;  // per edge, not counting repeated points
    SideTable sides_;
    std::vector<bool> marked_;
    std::size_t vertices_ = 0;
};

std::size_t vertexCount(GEOSContextHandle_t c, const GEOSGeometry* lines) {
    std::size_t vertices = 0;
    for (int i = 0; i < GEOSGetNumGeometries_r(c, lines); ++i) {
        vertices += GEOSGeomGetNumPoints_r(c, GEOSGetGeometryN_r(c, lines, i));
    }
    return vertices;
}

// The faces of the network, each handed to `take` while GEOS holds it; throws geos::Failure
// when GEOS fails on the network. The caller's lines are handed to GEOS and, when the caller
// gave them away, released line by line as GEOS takes them. Lines that meet only at their ends
// (the usual case) are already noded: GEOS's simplicity check costs less time and memory than
// its noder. Otherwise they are noded where they cross or touch, and lines or pieces given twice
// come out once.
template <typename Take>
void facesOf(GEOSContextHandle_t c, unsigned threads, std::vector<std::vector<Point>>* owned,
             const std::vector<std::vector<Point>>& lines, std::size_t windowVertices, Take take) {
    GeometryPtr network = multiLine(c, lines, owned);
    if (owned != nullptr) std::vector<std::vector<Point>>().swap(*owned);
    std::size_t vertices = vertexCount(c, network.get());
    if (!meetOnlyAtEnds(c, threads, network.get(), windowVertices)) {
        GeometryPtr noded = geos::own(c, GEOSNode_r(c, network.get()));
        network = std::move(noded);
        vertices = vertexCount(c, network.get());
    }
    if (vertices <= 2 * windowVertices) {
        const GEOSGeometry* input = network.get();
        const GeometryPtr faces = geos::own(c, GEOSPolygonize_r(c, &input, 1));
        network.reset();
        for (int i = 0; i < GEOSGetNumGeometries_r(c, faces.get()); ++i) {
            take(GEOSGetGeometryN_r(c, faces.get(), i));
        }
    } else {
        Windows windows(c, threads, network.get(), windowVertices);
        windows.run(take);
    }
}

// Hands each face found to `take` and returns the problems; throws geos::Failure when GEOS
// fails on the network.
std::vector<Problem> areasOf(GeosContext& context, std::vector<std::vector<Point>>* owned,
                             const std::vector<std::vector<Point>>& lines,
                             const std::vector<Point>& labels, const FaceSink& take,
                             std::size_t windowVertices) {
    const GEOSContextHandle_t c = contextOf(context);
    std::vector<Problem> problems;
    FaceAssigner assigner(c, labels, take, problems);
    facesOf(c, context.threads(), owned, lines, windowVertices,
            [&](const GEOSGeometry* face) { assigner.take(face); });
    assigner.finish();
    return problems;
}

// All faces collected in label order.
AreaResult collectedAreas(GeosContext& context, std::vector<std::vector<Point>>* owned,
                          const std::vector<std::vector<Point>>& lines,
                          const std::vector<Point>& labels, std::size_t windowVertices) {
    AreaResult result;
    result.polygons.assign(labels.size(), emptyPolygon());
    result.problems = areasOf(
        context, owned, lines, labels,
        [&](std::size_t label, Geometry&& polygon) { result.polygons[label] = std::move(polygon); },
        windowVertices);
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
                      const std::vector<Point>& labels, std::size_t windowVertices) {
    try {
        return collectedAreas(context, nullptr, lines, labels, windowVertices);
    } catch (const geos::Failure&) {
        return failedAreas(firstLinePoint(lines), labels.size());
    }
}

AreaResult buildAreas(GeosContext& context, std::vector<std::vector<Point>>&& lines,
                      const std::vector<Point>& labels, std::size_t windowVertices) {
    const Point where = firstLinePoint(lines);
    std::vector<std::vector<Point>> owned = std::move(lines);
    try {
        return collectedAreas(context, &owned, owned, labels, windowVertices);
    } catch (const geos::Failure&) {
        return failedAreas(where, labels.size());
    }
}

std::vector<Problem> buildAreas(GeosContext& context, std::vector<std::vector<Point>>&& lines,
                                const std::vector<Point>& labels, const FaceSink& take,
                                std::size_t windowVertices) {
    const Point where = firstLinePoint(lines);
    std::vector<std::vector<Point>> owned = std::move(lines);
    try {
        return areasOf(context, &owned, owned, labels, take, windowVertices);
    } catch (const geos::Failure&) {
        return {{ProblemKind::InvalidPolygon, where}};
    }
}

namespace {

// A face kept for the labels that come after it, its rings' coordinates in one piece: the
// number of rings, then for each ring its number of points and its x y pairs, as GEOS gave
// them. A fraction of the memory of the GEOS polygon; made into one again, the same, for the
// few labels tested against it.
using StoredFace = std::vector<double>;

StoredFace storedFace(GEOSContextHandle_t c, const GEOSGeometry* face) {
    const int holes = GEOSGetNumInteriorRings_r(c, face);
    if (holes < 0) throw geos::Failure("GEOS failed");
    std::vector<const GEOSCoordSequence*> sequences;
    std::vector<unsigned> sizes;
    std::size_t total = 1;
    for (int r = -1; r < holes; ++r) {
        const GEOSGeometry* ring =
            r < 0 ? GEOSGetExteriorRing_r(c, face) : GEOSGetInteriorRingN_r(c, face, r);
        const GEOSCoordSequence* sequence = ring ? GEOSGeom_getCoordSeq_r(c, ring) : nullptr;
        unsigned size = 0;
        if (sequence == nullptr || !GEOSCoordSeq_getSize_r(c, sequence, &size)) {
            throw geos::Failure("GEOS failed");
        }
        sequences.push_back(sequence);
        sizes.push_back(size);
        total += 1 + 2 * std::size_t(size);
    }
    StoredFace stored(total);
    stored[0] = double(sequences.size());
    std::size_t at = 1;
    for (std::size_t r = 0; r < sequences.size(); ++r) {
        stored[at++] = double(sizes[r]);
        if (sizes[r] > 0 &&
            !GEOSCoordSeq_copyToBuffer_r(c, sequences[r], stored.data() + at, 0, 0)) {
            throw geos::Failure("GEOS failed");
        }
        at += 2 * std::size_t(sizes[r]);
    }
    return stored;
}

GeometryPtr polygonOfStored(GEOSContextHandle_t c, const StoredFace& stored) {
    const std::size_t rings = static_cast<std::size_t>(stored[0]);
    std::size_t at = 1;
    GeometryPtr shell(nullptr, geos::GeometryDeleter{c});
    std::vector<GeometryPtr> holes;
    for (std::size_t r = 0; r < rings; ++r) {
        const unsigned size = static_cast<unsigned>(stored[at++]);
        GEOSCoordSequence* sequence =
            GEOSCoordSeq_copyFromBuffer_r(c, stored.data() + at, size, 0, 0);
        at += 2 * std::size_t(size);
        if (sequence == nullptr) throw geos::Failure("GEOS failed");
        // The ring takes the sequence over, also when it fails.
        GeometryPtr ring = geos::own(c, GEOSGeom_createLinearRing_r(c, sequence));
        if (r == 0) {
            shell = std::move(ring);
        } else {
            holes.push_back(std::move(ring));
        }
    }
    return geos::polygon(c, std::move(shell), std::move(holes));
}

// The face as our polygon, its points taken from the stored coordinates, its rings turned as
// polygonOf turns them (the outer one counter-clockwise, holes clockwise); `face` is the
// same face made with polygonOfStored.
Geometry polygonOfStored(GEOSContextHandle_t c, const StoredFace& stored,
                         const GEOSGeometry* face) {
    Geometry result{Kind::Polygon, false, {}};
    const std::size_t rings = static_cast<std::size_t>(stored[0]);
    if (rings == 0 || GEOSisEmpty_r(c, face) == 1) return result;
    result.parts.reserve(rings);
    std::size_t at = 1;
    for (std::size_t r = 0; r < rings; ++r) {
        const std::size_t size = static_cast<std::size_t>(stored[at++]);
        std::vector<Point>& points = result.parts.emplace_back(size);
        for (std::size_t k = 0; k < size; ++k) {
            points[k] = Point{stored[at + 2 * k], stored[at + 2 * k + 1], 0};
        }
        at += 2 * size;
        const GEOSGeometry* ring = r == 0
                                       ? GEOSGetExteriorRing_r(c, face)
                                       : GEOSGetInteriorRingN_r(c, face, static_cast<int>(r - 1));
        const GEOSCoordSequence* sequence = ring ? GEOSGeom_getCoordSeq_r(c, ring) : nullptr;
        if (sequence == nullptr) throw geos::Failure("GEOS failed");
        char isCcw = 0;
        if (size >= 4 && GEOSCoordSeq_isCCW_r(c, sequence, &isCcw) && (isCcw != 0) != (r == 0)) {
            std::reverse(points.begin(), points.end());
        }
    }
    return result;
}

// Whether the label point lies in the face and on none of its rings. Each face is tested
// against about one label, so the point is the one prepared: it locates itself in the face's
// rings as they are, where a prepared face would first build an index of its segments.
bool strictlyInside(GEOSContextHandle_t c, const GEOSPreparedGeometry* point,
                    const GEOSGeometry* face) {
    auto meets = [&](const GEOSGeometry* g) {
        if (g == nullptr) throw geos::Failure("GEOS failed");
        const char met = GEOSPreparedIntersects_r(c, point, g);
        if (met == 2) throw geos::Failure("GEOS failed");
        return met == 1;
    };
    if (!meets(face) || meets(GEOSGetExteriorRing_r(c, face))) return false;
    const int holes = GEOSGetNumInteriorRings_r(c, face);
    if (holes < 0) throw geos::Failure("GEOS failed");
    for (int r = 0; r < holes; ++r) {
        if (meets(GEOSGetInteriorRingN_r(c, face, r))) return false;
    }
    return true;
}

}  // namespace

namespace {

// The face strictly around a label point: its number and polygon, or none; `failed` when GEOS
// failed on it. Reads only the faces and their tree, so it may run on another thread than the
// one that made them while that one waits or does other work.
struct Located {
    std::size_t face = AreaFaces::kNoFace;
    Geometry polygon{Kind::Polygon, false, {}};
    bool failed = false;
};

Located locate(GEOSContextHandle_t c, const std::vector<StoredFace>& faces, GEOSSTRtree* tree,
               const Point& label, std::vector<std::size_t>& candidates) {
    Located located;
    if (faces.empty()) return located;
    try {
        const GeometryPtr point = geos::point(c, label);
        candidates.clear();
        GEOSSTRtree_query_r(c, tree, point.get(), collectCandidate, &candidates);
        std::sort(candidates.begin(), candidates.end());
        const GEOSPreparedGeometry* made = GEOSPrepare_r(c, point.get());
        if (made == nullptr) throw geos::Failure("GEOS failed");
        const geos::PreparedPtr prepared(made, geos::PreparedDeleter{c});
        for (std::size_t f : candidates) {
            const GeometryPtr face = polygonOfStored(c, faces[f]);
            if (!strictlyInside(c, prepared.get(), face.get())) continue;
            located.face = f;
            located.polygon = polygonOfStored(c, faces[f], face.get());
            return located;
        }
    } catch (const geos::Failure&) {
        located = Located{};
        located.failed = true;
    }
    return located;
}

// A pause in a wait loop that tells the processor so.
inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A thread that locates the next object's label point while the caller stores the object
// before it. The look-ups are taken in the order they were started; two are under way at most:
// the one for the object being stored and the one for the object after it. They come every few
// microseconds while a table's objects are read, so each side waits for the other by spinning,
// the thread only a little before it sleeps.
class Lookahead {
public:
    Lookahead(const std::vector<StoredFace>& faces, GEOSSTRtree* tree)
        : faces_(faces), tree_(tree), context_(1), thread_([this] { run(); }) {}
    ~Lookahead() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        woken_.notify_one();
        thread_.join();
    }
    Lookahead(const Lookahead&) = delete;
    Lookahead& operator=(const Lookahead&) = delete;

    // Starts locating `label`; with two under way the older one is dropped.
    void start(const Point& label) {
        if (started_ - fetched_ == kSlots) forget();
        Slot& slot = slots_[started_ % kSlots];
        slot.label = label;
        slot.phase.store(kAsked);
        ++started_;
        if (sleeping_.load()) {
            std::lock_guard lock(mutex_);
            woken_.notify_one();
        }
    }
    // The result for `label` when it is one of the look-ups under way, waited for; the older
    // ones are dropped then. Nothing when it is none of them: they stay.
    std::optional<Located> fetch(const Point& label) {
        for (std::size_t k = fetched_; k < started_; ++k) {
            const Point& asked = slots_[k % kSlots].label;
            if (asked.x != label.x || asked.y != label.y) continue;
            while (fetched_ < k) forget();
            Slot& slot = slots_[k % kSlots];
            await(slot);
            ++fetched_;
            slot.phase.store(kIdle, std::memory_order_relaxed);
            if (slot.error) std::rethrow_exception(std::exchange(slot.error, nullptr));
            return std::move(slot.result);
        }
        return std::nullopt;
    }

private:
    static constexpr int kIdle = 0, kAsked = 1, kDone = 2;
    static constexpr std::size_t kSlots = 2;
    static constexpr int kSpins = 1 << 14;
    struct Slot {
        std::atomic<int> phase{kIdle};
        Point label{};
        Located result;
        std::exception_ptr error;
    };

    static void await(const Slot& slot) {
        for (unsigned spin = 1; slot.phase.load(std::memory_order_acquire) != kDone; ++spin) {
            relax();
            if (spin % 1024 == 0) std::this_thread::yield();
        }
    }
    // The oldest look-up under way is dropped.
    void forget() {
        Slot& slot = slots_[fetched_ % kSlots];
        await(slot);
        slot.phase.store(kIdle, std::memory_order_relaxed);
        slot.error = nullptr;
        ++fetched_;
    }

    void run() {
        const auto c = static_cast<GEOSContextHandle_t>(context_.handle());
        std::vector<std::size_t> candidates;
        for (std::size_t next = 0;; ++next) {
            Slot& slot = slots_[next % kSlots];
            for (int spin = 0; spin < kSpins && slot.phase.load() != kAsked; ++spin) relax();
            if (slot.phase.load() != kAsked) {
                std::unique_lock lock(mutex_);
                sleeping_.store(true);
                woken_.wait(lock, [&] { return stop_ || slot.phase.load() == kAsked; });
                sleeping_.store(false);
                if (stop_) return;
            }
            try {
                slot.result = locate(c, faces_, tree_, slot.label, candidates);
            } catch (...) {
                slot.error = std::current_exception();
            }
            slot.phase.store(kDone, std::memory_order_release);
        }
    }

    const std::vector<StoredFace>& faces_;
    GEOSSTRtree* tree_;
    GeosContext context_;
    Slot slots_[kSlots];
    std::size_t started_ = 0, fetched_ = 0;  // the caller's counts
    std::atomic<bool> sleeping_{false};
    std::mutex mutex_;
    std::condition_variable woken_;
    bool stop_ = false;
    std::thread thread_;  // last: it starts once everything it uses is made
};

}  // namespace

struct AreaFaces::State {
    GEOSContextHandle_t c = nullptr;
    std::vector<StoredFace> faces;
    std::vector<bool> taken;
    geos::TreePtr tree{nullptr, {nullptr}};
    std::optional<Problem> failure;
    std::vector<std::size_t> candidates;
    std::unique_ptr<Lookahead> lookahead;  // with more than one thread
};

AreaFaces::AreaFaces(GeosContext& context, std::vector<std::vector<Point>>&& lines,
                     std::size_t windowVertices)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.c = contextOf(context);
    const Point where = firstLinePoint(lines);
    std::vector<std::vector<Point>> owned = std::move(lines);
    try {
        s.tree = geos::TreePtr(GEOSSTRtree_create_r(s.c, 10), {s.c});
        if (!s.tree) throw geos::Failure("GEOS failed");
        // The tree keeps a copy of each face's envelope; the face itself is kept compact.
        facesOf(s.c, context.threads(), &owned, owned, windowVertices,
                [&](const GEOSGeometry* face) {
                    GEOSSTRtree_insert_r(
                        s.c, s.tree.get(), face,
                        reinterpret_cast<void*>(static_cast<std::uintptr_t>(s.faces.size())));
                    s.faces.push_back(storedFace(s.c, face));
                });
    } catch (const geos::Failure&) {
        // GEOS could not node or polygonize the network at all: no object gets a face.
        s.faces.clear();
        s.tree.reset();
        s.failure = Problem{ProblemKind::InvalidPolygon, where};
    }
    s.taken.assign(s.faces.size(), false);
    if (!s.failure && !s.faces.empty() && context.threads() > 1) {
        // The tree is built at its first query: made here, before another thread reads it.
        std::vector<std::size_t> none;
        locate(s.c, s.faces, s.tree.get(), Point{}, none);
        s.lookahead = std::make_unique<Lookahead>(s.faces, s.tree.get());
    }
}

AreaFaces::~AreaFaces() = default;

const std::optional<Problem>& AreaFaces::failure() const { return state_->failure; }

void AreaFaces::lookAhead(const Point& label) {
    if (state_->lookahead) state_->lookahead->start(label);
}

AreaFaces::Found AreaFaces::find(const Point& label, std::size_t number) {
    State& s = *state_;
    Found found;
    if (s.failure) return found;
    std::optional<Located> located;
    if (s.lookahead) located = s.lookahead->fetch(label);
    if (!located) located = locate(s.c, s.faces, s.tree.get(), label, s.candidates);
    if (located->failed) {
        found.problem = Problem{ProblemKind::InvalidPolygon, label, number};
    } else if (located->face == kNoFace) {
        found.problem = Problem{ProblemKind::LabelOutsideFaces, label, number};
    } else if (s.taken[located->face]) {
        found.problem = Problem{ProblemKind::TwoLabelsInFace, label, number};
    } else {
        found.face = located->face;
        found.polygon = std::move(located->polygon);
    }
    return found;
}

void AreaFaces::take(std::size_t face) {
    if (face < state_->taken.size()) state_->taken[face] = true;
}

std::vector<Problem> AreaFaces::untaken() const {
    const State& s = *state_;
    std::vector<Problem> problems;
    for (std::size_t f = 0; f < s.faces.size(); ++f) {
        if (s.taken[f]) continue;
        Point where{};
        try {
            where = insidePoint(s.c, polygonOfStored(s.c, s.faces[f]).get());
        } catch (const geos::Failure&) {
            // The place stays unknown; the fault is still told.
        }
        problems.push_back({ProblemKind::FaceWithoutLabel, where});
    }
    return problems;
}

}  // namespace geometry
