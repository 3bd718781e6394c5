// Times buildAreas on a generated grid of faces whose edges carry extra vertices, as an AREA
// table's layer builds it, and reports vertices per second and memory per vertex: the peak
// above the memory before the lines were made (lines, labels, faces and result, as the layer
// writer holds them) and what the result holds.
//
//   kv_geometry_bench [CELLS_PER_SIDE [VERTICES_PER_EDGE [keep|faces]]]   (default 320 x 320, 8)
//
// With "keep" the lines stay with the caller (buildAreas taking them by reference); otherwise
// they are handed over. With "faces" each face is handed on as it is found and dropped at once
// (as a layer writer that stores it right away), otherwise all are held in the result. Then
// times buildSurface on many small surfaces.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <utility>

#include "geometry/topology.h"

namespace {
using geometry::Point;

// Resident and peak resident memory of this process in bytes, from /proc.
void memory(long& resident, long& peak) {
    resident = peak = 0;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        long kib = 0;
        if (std::sscanf(line.c_str(), "VmRSS: %ld", &kib) == 1) resident = kib * 1024;
        if (std::sscanf(line.c_str(), "VmHWM: %ld", &kib) == 1) peak = kib * 1024;
    }
}

// Forgets the peak so far, so that the next peak is that of the work measured.
void resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// The grid node (i, j), moved a little so that no two edges run exactly parallel.
Point node(int i, int j) {
    const double e = 2600000, n = 1200000, size = 20;
    return {e + i * size + 0.3 * std::sin(i * 1.7 + j * 0.3),
            n + j * size + 0.3 * std::cos(i * 0.9 + j * 2.1), 0};
}

// The edge from node p to node q with `inner` extra vertices bulging slightly to one side.
std::vector<Point> edge(const Point& p, const Point& q, int inner) {
    std::vector<Point> line;
    line.reserve(inner + 2);
    line.push_back(p);
    const double dx = q.x - p.x, dy = q.y - p.y;
    for (int k = 1; k <= inner; ++k) {
        const double t = double(k) / (inner + 1);
        const double bulge = 0.5 * std::sin(t * 3.14159265358979);
        line.push_back({p.x + t * dx - bulge * dy / 20, p.y + t * dy + bulge * dx / 20, 0});
    }
    line.push_back(q);
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    const int cells = argc > 1 ? std::atoi(argv[1]) : 320;
    const int inner = argc > 2 ? std::atoi(argv[2]) : 8;
    const std::string mode = argc > 3 ? argv[3] : "";
    const bool keep = mode == "keep", faces = mode == "faces";
    if (cells < 1 || inner < 0) {
        std::fprintf(stderr, "usage: %s [CELLS_PER_SIDE [VERTICES_PER_EDGE]]\n", argv[0]);
        return 64;
    }
    long start0 = 0, peak0 = 0;
    memory(start0, peak0);
    std::vector<std::vector<Point>> lines;
    std::size_t vertices = 0;
    for (int i = 0; i <= cells; ++i) {
        for (int j = 0; j <= cells; ++j) {
            if (i < cells) lines.push_back(edge(node(i, j), node(i + 1, j), inner));
            if (j < cells) lines.push_back(edge(node(i, j), node(i, j + 1), inner));
        }
    }
    for (const auto& line : lines) vertices += line.size();
    std::vector<Point> labels;
    labels.reserve(std::size_t(cells) * cells);
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            const Point a = node(i, j), b = node(i + 1, j + 1);
            labels.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, 0});
        }
    }

    long before = 0, peakBefore = 0;
    memory(before, peakBefore);
    resetPeak();
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    geometry::AreaResult result;
    std::size_t outputVertices = 0, empty = 0;
    {
        geometry::GeosContext context;
        if (faces) {
            std::vector<bool> got(labels.size(), false);
            result.problems =
                geometry::buildAreas(context, std::move(lines), labels,
                                     [&](std::size_t label, geometry::Geometry&& polygon) {
                                         got[label] = true;
                                         for (const auto& ring : polygon.parts)
                                             outputVertices += ring.size();
                                     });
            for (bool g : got) empty += g ? 0 : 1;
        } else {
            result = keep ? geometry::buildAreas(context, lines, labels)
                          : geometry::buildAreas(context, std::move(lines), labels);
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    long after = 0, peak = 0;
    memory(after, peak);

    for (const auto& polygon : result.polygons) {
        if (polygon.isEmpty()) ++empty;
        for (const auto& ring : polygon.parts) outputVertices += ring.size();
    }
    std::printf("faces %zu, input vertices %zu, output vertices %zu, lines %s\n", labels.size(),
                vertices, outputVertices,
                keep    ? "kept by the caller"
                : faces ? "handed over, faces one by one"
                        : "handed over");
    std::printf("problems %zu, labels without face %zu\n", result.problems.size(), empty);
    std::printf("buildAreas %.3f s (processor %.3f s), %.0f input vertices per second\n", seconds,
                cpuSeconds, double(vertices) / seconds);
    const double perVertex = 1.0 / double(vertices);
    std::printf(
        "memory per input vertex: input lines and labels %.1f B, peak above the start %.1f B,"
        " resident afterwards %.1f B\n",
        double(before - start0) * perVertex, double(peak - start0) * perVertex,
        double(after - start0) * perVertex);

    // Surfaces one by one, as a SURFACE table's layer builds them: a square of 20 m in two
    // lines of 21 vertices each, every fourth with a hole.
    const int surfaces = 20000;
    std::size_t rings = 0, surfaceProblems = 0;
    const auto surfaceStart = std::chrono::steady_clock::now();
    {
        geometry::GeosContext context;
        for (int i = 0; i < surfaces; ++i) {
            const double e = 2600000 + 30.0 * (i % 1000), n = 1200000 + 30.0 * (i / 1000);
            std::vector<std::vector<Point>> boundary(2);
            for (int k = 0; k <= 20; ++k) {
                boundary[0].push_back({e + k, n + 0.01 * (k % 3), 0});
                boundary[1].push_back({e + 20 - k, n + 20 + 0.01 * (k % 2), 0});
            }
            boundary[0].push_back({e + 20, n + 20, 0});
            boundary[1].push_back({e, n, 0});
            if (i % 4 == 0) {
                boundary.push_back(
                    {{e + 5, n + 5, 0}, {e + 6, n + 5, 0}, {e + 6, n + 6, 0}, {e + 5, n + 5, 0}});
            }
            const geometry::SurfaceResult surface = geometry::buildSurface(context, boundary);
            rings += surface.polygon.parts.size();
            surfaceProblems += surface.problems.size();
        }
    }
    const double surfaceSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - surfaceStart).count();
    std::printf("buildSurface: %d surfaces, %zu rings, %zu problems, %.1f microseconds each\n",
                surfaces, rings, surfaceProblems, surfaceSeconds / surfaces * 1e6);
    return result.problems.empty() && empty == 0 && surfaceProblems == 0 ? 0 : 1;
}
