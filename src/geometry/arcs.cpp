// Circular arcs through three points, stroked so that no piece strays further than the
// tolerance from the true circle.
#include "geometry/arcs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace geometry {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Turning at b by less than this (as the sine of the angle, relative to the chord lengths)
// counts as a straight line: the circle would be larger than any survey could mean.
constexpr double kCollinear = 1e-12;

double normalizedAngle(double angle) {
    angle = std::fmod(angle, kTwoPi);
    if (angle < 0) angle += kTwoPi;
    return angle;
}

// Appends the pieces of the arc around `centre` from angle `from` over `sweep` (signed),
// ending exactly in `end`; the start point is already in `out`.
void appendPieces(std::vector<Point>& out, double cx, double cy, double radius, double from,
                  double sweep, double maxStep, double z0, const Point& end) {
    const double pieces = std::ceil(std::abs(sweep) / maxStep);
    const std::size_t n = static_cast<std::size_t>(std::clamp(pieces, 1.0, double(kMaxArcPieces)));
    for (std::size_t i = 1; i < n; ++i) {
        const double t = double(i) / double(n);
        const double angle = from + sweep * t;
        out.push_back(
            {cx + radius * std::cos(angle), cy + radius * std::sin(angle), z0 + (end.z - z0) * t});
    }
    out.push_back(end);
}

}  // namespace

std::vector<Point> strokeArc(const Point& a, const Point& b, const Point& c, double tolerance) {
    // Work relative to b: the circle's centre is then found without the cancellation that
    // grid coordinates in the millions would cause.
    const double ax = a.x - b.x, ay = a.y - b.y;
    const double cx = c.x - b.x, cy = c.y - b.y;
    const double a2 = ax * ax + ay * ay;
    const double c2 = cx * cx + cy * cy;
    // Twice the signed area of a, b, c: positive when the arc runs counter-clockwise.
    const double cross = cx * ay - cy * ax;
    const double lengths = std::sqrt(a2 * c2);
    const double chord2 = (c.x - a.x) * (c.x - a.x) + (c.y - a.y) * (c.y - a.y);
    if (!(lengths > 0) || !(chord2 > 0) || !(std::abs(cross) > kCollinear * lengths) ||
        !std::isfinite(cross)) {
        return {a, b, c};
    }
    // b within the tolerance of the line through a and c: no arc can be told from the straight
    // pieces. When b lies between a and c, the pieces are within the tolerance of the arc
    // anyway; when it lies beyond, the circle would be vast and run the long way round.
    if (std::abs(cross) / std::sqrt(chord2) <= tolerance) return {a, b, c};
    const double d = 2 * (ax * cy - ay * cx);
    const double ux = (cy * a2 - ay * c2) / d;
    const double uy = (ax * c2 - cx * a2) / d;
    const double radius = std::hypot(ux, uy);
    if (!std::isfinite(radius) || !(radius > 0)) return {a, b, c};

    // The largest angle a chord may span: its sagitta r (1 - cos(step / 2)) = 2 r sin^2(step / 4)
    // stays within the tolerance. Written with the sine so that a huge radius does not round
    // the step to zero.
    double maxStep = kTwoPi;
    if (tolerance > 0 && std::isfinite(tolerance)) {
        const double s = std::sqrt(tolerance / (2 * radius));
        if (s < 1) maxStep = 4 * std::asin(s);
    } else {
        maxStep = 0;  // no usable tolerance: as fine as the piece limit allows
    }
    maxStep = std::max(maxStep, 1e-300);

    const bool counterClockwise = cross > 0;
    const double thetaA = std::atan2(ay - uy, ax - ux);
    const double thetaB = std::atan2(-uy, -ux);
    const double thetaC = std::atan2(cy - uy, cx - ux);
    double sweepAB, sweepBC;
    if (counterClockwise) {
        sweepAB = normalizedAngle(thetaB - thetaA);
        sweepBC = normalizedAngle(thetaC - thetaB);
    } else {
        sweepAB = -normalizedAngle(thetaA - thetaB);
        sweepBC = -normalizedAngle(thetaB - thetaC);
    }

    const double centreX = b.x + ux, centreY = b.y + uy;
    std::vector<Point> out;
    out.push_back(a);
    appendPieces(out, centreX, centreY, radius, thetaA, sweepAB, maxStep, a.z, b);
    appendPieces(out, centreX, centreY, radius, thetaB, sweepBC, maxStep, b.z, c);
    return out;
}

void LineBuilder::add(const Point& point, bool arcMiddle) {
    if (hasPendingMiddle_) {
        // The point after an arc's middle point is its end, whatever it is marked.
        hasPendingMiddle_ = false;
        const std::vector<Point> arc = strokeArc(points_.back(), pendingMiddle_, point, tolerance_);
        points_.insert(points_.end(), arc.begin() + 1, arc.end());
        return;
    }
    if (arcMiddle && !points_.empty()) {
        pendingMiddle_ = point;
        hasPendingMiddle_ = true;
        return;
    }
    points_.push_back(point);
}

std::vector<Point> LineBuilder::points() const {
    std::vector<Point> result;
    result.reserve(points_.size() + 1);
    result = points_;
    if (hasPendingMiddle_) result.push_back(pendingMiddle_);
    return result;
}

std::vector<Point> LineBuilder::take() {
    if (hasPendingMiddle_) points_.push_back(pendingMiddle_);
    hasPendingMiddle_ = false;
    std::vector<Point> result = std::move(points_);
    points_.clear();
    return result;
}

void LineBuilder::clear() {
    points_.clear();
    hasPendingMiddle_ = false;
}

bool LineBuilder::empty() const { return points_.empty() && !hasPendingMiddle_; }

}  // namespace geometry
