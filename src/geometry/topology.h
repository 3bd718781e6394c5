// Polygons from boundary lines: the rings of one SURFACE object, and the faces of an AREA
// table's boundary network given to the objects' label points. Built on GEOS.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "geometry/geometry.h"

namespace geometry {

// One GEOS context (reentrant API) for the calls below; not shared between threads. GEOS's
// own messages are silenced: what goes wrong comes back as a Problem. The large pieces of work
// (the windows of an area network, many surfaces) run on up to `threads` threads, each with a
// context of its own; the results are the same for any number of threads.
class GeosContext {
public:
    explicit GeosContext(unsigned threads = defaultThreads());
    ~GeosContext();
    GeosContext(const GeosContext&) = delete;
    GeosContext& operator=(const GeosContext&) = delete;
    void* handle() const { return handle_; }
    unsigned threads() const { return threads_; }

    // The machine's processors, at most kMaxThreads: each thread holds one window of an area
    // network in GEOS's polygonizer at a time (some 20 MB). KOLVARI_THREADS in the
    // environment sets the number (1: no worker threads), for tests and benchmarks.
    static constexpr unsigned kMaxThreads = 4;
    static unsigned defaultThreads();

private:
    void* handle_;
    unsigned threads_;
};

enum class ProblemKind {
    RingNotClosed,      // the lines of a surface do not close into rings (where: a loose end)
    SelfIntersection,   // a ring crosses itself or another ring (where: a crossing)
    InvalidPolygon,     // any other reason the polygon is not valid (where: GEOS's location)
    FaceWithoutLabel,   // an area face holds no label point (where: a point inside the face)
    LabelOutsideFaces,  // a label point lies in no face (where: the label point)
    TwoLabelsInFace,    // a face holds more than one label point (where: the second label)
};

struct Problem {
    ProblemKind kind;
    Point where;
    // For area problems about a label: the index of that label in the input; otherwise npos.
    std::size_t label = static_cast<std::size_t>(-1);
};

// The lines are already stroked (see LineBuilder); their order and direction do not matter.
// Lines must meet at their end points: a line ending on another's middle is a loose end. At
// most one problem per surface: a loose end (RingNotClosed), else a crossing
// (SelfIntersection), else InvalidPolygon for lines given twice, a line inside the surface
// (where: the middle of one of the lines that could go), rings side by side (where: a point
// inside the second) or another invalidity GEOS finds. The outer ring runs counter-clockwise,
// holes clockwise. No lines at all give an empty polygon and no problem.
struct SurfaceResult {
    Geometry polygon;  // empty when it could not be built or is not valid
    std::vector<Problem> problems;
};
SurfaceResult buildSurface(GeosContext& context, const std::vector<std::vector<Point>>& lines);

// The surfaces of many objects, built on the context's threads: `lines(i)` gives the lines of
// surface i below `count` (called on any of the threads, each i once, while this call runs),
// `take` gets each surface's result on the calling thread in the order of i, or what building
// that surface threw as `error` (the result then empty). What `take` throws ends the call.
using SurfaceLines = std::function<const std::vector<std::vector<Point>>&(std::size_t)>;
using SurfaceSink =
    std::function<void(std::size_t, SurfaceResult&& result, const std::exception_ptr& error)>;
void buildSurfaces(GeosContext& context, std::size_t count, const SurfaceLines& lines,
                   const SurfaceSink& take);

// The network is noded first (lines crossing or touching without a common vertex are split
// there, lines given twice count once), then its faces are taken; an island is a face of its
// own and a hole of the face around it. Each face goes to the label point strictly inside it;
// a label on a boundary line is in no face. Of two labels in one face the first keeps the face
// and the second is reported (TwoLabelsInFace) and gets none. Problems come label problems
// first in label order, then the faces without label. Should GEOS fail on the whole network,
// no label gets a face and the one problem is InvalidPolygon at the first line's start.
struct AreaResult {
    std::vector<Geometry> polygons;  // one per label point, in their order; empty when none
    std::vector<Problem> problems;
};
//
// A network of more than twice `windowVertices` vertices is polygonized window by window
// (GEOS's polygonizer needs several times the memory of its input; this keeps that peak to
// one window's); the faces are the same. Tests and benchmarks may set it; callers leave it.
constexpr std::size_t kAreaWindowVertices = 100000;
AreaResult buildAreas(GeosContext& context, const std::vector<std::vector<Point>>& lines,
                      const std::vector<Point>& labels,
                      std::size_t windowVertices = kAreaWindowVertices);
// The same, taking the lines over: they are released as soon as GEOS holds them, before the
// noder and polygonizer run, which saves their memory for a large table. `lines` is empty
// afterwards.
AreaResult buildAreas(GeosContext& context, std::vector<std::vector<Point>>&& lines,
                      const std::vector<Point>& labels,
                      std::size_t windowVertices = kAreaWindowVertices);

// The same faces handed on one at a time as they are found, instead of all held until the
// table is done: `take` gets each label that gets a face (its index in `labels`) with that
// face's polygon, once, in no particular order; a label that gets none is not named. The lines
// are taken over as above. Returns the problems, as AreaResult holds them. Should GEOS fail on
// the network, the faces already handed on stay and the one problem added is InvalidPolygon
// at the first line's start; what `take` throws ends the call and comes out of it.
using FaceSink = std::function<void(std::size_t label, Geometry&& polygon)>;
std::vector<Problem> buildAreas(GeosContext& context, std::vector<std::vector<Point>>&& lines,
                                const std::vector<Point>& labels, const FaceSink& take,
                                std::size_t windowVertices = kAreaWindowVertices);

// The faces of an AREA table's boundary network made before its objects are read, so that each
// object takes the polygon around its label point when it is stored: the faces and problems of
// buildAreas, told label by label. A label's face is found first and taken once its object is
// stored; a label in a face taken before is the second in it. The faces are held until the
// table ends: a later label may still fall into any of them.
class AreaFaces {
public:
    // The lines are released as GEOS takes them over.
    AreaFaces(GeosContext& context, std::vector<std::vector<Point>>&& lines,
              std::size_t windowVertices = kAreaWindowVertices);
    ~AreaFaces();
    AreaFaces(const AreaFaces&) = delete;
    AreaFaces& operator=(const AreaFaces&) = delete;

    // GEOS failed on the whole network: no label gets a face (InvalidPolygon at the first
    // line's start).
    const std::optional<Problem>& failure() const;

    static constexpr std::size_t kNoFace = static_cast<std::size_t>(-1);
    struct Found {
        std::size_t face = kNoFace;
        Geometry polygon{Kind::Polygon, false, {}};  // the face's, empty for none
        // LabelOutsideFaces, TwoLabelsInFace, or InvalidPolygon when GEOS failed on this label.
        std::optional<Problem> problem;
    };
    // The face strictly around the label point; `number` goes into its problem.
    Found find(const Point& label, std::size_t number);
    // The label point of the object after the one being stored, where it is known already:
    // with more than one thread its face is looked for meanwhile, and the find() of that
    // point takes it. Another point given or found next only costs the wait for this one.
    void lookAhead(const Point& label);
    // The face found goes to its label.
    void take(std::size_t face);
    // The faces no label took, in the order they were made.
    std::vector<Problem> untaken() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace geometry
