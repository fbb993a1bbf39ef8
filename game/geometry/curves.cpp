/*
 * Evaluates cubic curves in local space and turns the results into world points and directions,
 * and keeps a spline's joints and length tables consistent. A spline of n curves holds 3n + 1
 * points, neighbours sharing a joint, and n + 1 modes, one per joint. Edits go through
 * enforceMode, which realigns the handles around an inner joint. Editing points does not refresh
 * the tables, apart from reset: call calculateSplineLength, then calculateVertexPath, because
 * quantize reads both the length and the distance table.
 */
#include "game/geometry/curves.h"

#include "game/geometry/bezier.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace geometry {
namespace {

// With w = 1 the matrix applies its translation too, which suits points; the getTangent methods
// take the object's position off again.
math::Vec3 toWorld(const engine::SceneObject& object, const math::Vec3& local) {
  return math::Vec3(object.localToWorld() * glm::vec4(local, 1.f));
}

float planarDistance(const math::Vec3& a, const math::Vec3& b) { return glm::length(math::Vec2(b.x - a.x, b.y - a.y)); }

}  // namespace

// --- Line ------------------------------------------------------------------------------------

void Line::reset() {
  p0 = {0.f, 0.f, 0.f};
  p1 = {1.f, 1.f, 0.f};
}

// --- BezierCurve -----------------------------------------------------------------------------

namespace {
struct Controls {
  math::Vec3 p[4];
};
// Makes p[0] to p[3] valid for a list of any size: A, B becomes A, B, B, B, and points past the
// fourth are ignored.
Controls controlsOf(const std::vector<math::Vec3>& points) {
  Controls c{};
  const math::Vec3 fill = points.empty() ? math::Vec3(0.f) : points.back();
  for (std::size_t i = 0; i < 4; ++i) c.p[i] = i < points.size() ? points[i] : fill;
  return c;
}
}  // namespace

math::Vec3 BezierCurve::getPoint(float t) const {
  const Controls c = controlsOf(points);
  return toWorld(sceneObject(), Bezier::getPoint(c.p[0], c.p[1], c.p[2], c.p[3], t));
}

math::Vec3 BezierCurve::getTangent(float t) const {
  const Controls c = controlsOf(points);
  // Subtracting the position leaves only rotation and scale: an unrotated, unscaled object at (5,
  // 0, 0) maps the default start tangent (3, 3, 0) to (8, 3, 0), then back to (3, 3, 0).
  return toWorld(sceneObject(), Bezier::getTangent(c.p[0], c.p[1], c.p[2], c.p[3], t)) - sceneObject().position();
}

void BezierCurve::reset() { points = {{0.f, 0.f, 0.f}, {1.f, 1.f, 0.f}, {2.f, 1.f, 0.f}, {3.f, 0.f, 0.f}}; }

// --- BezierSpline ----------------------------------------------------------------------------

BezierSpline::BezierSpline()
    : modes_{BezierControlPointMode::Free, BezierControlPointMode::Free},
      points_{{0.f, 0.f, 0.f}, {1.f, 1.f, 0.f}, {2.f, 1.f, 0.f}, {3.f, 0.f, 0.f}} {}

bool BezierSpline::validPoint(int index, const char* what) const {
  if (index >= 0 && index < controlPointCount()) return true;
  engine::logError("BezierSpline::{}: control point {} is out of range (0..{})", what, index, controlPointCount() - 1);
  return false;
}

math::Vec3 BezierSpline::getControlPoint(int index) const {
  return validPoint(index, "getControlPoint") ? points_[index] : math::Vec3(0.f);
}

void BezierSpline::setControlPoint(int index, const math::Vec3& point) {
  if (!validPoint(index, "setControlPoint")) return;
  // Indexes divisible by 3 are joints. Their handles move by the same offset, so moving point 3
  // shifts 2 and 4 and keeps the curve's direction there.
  if (index % 3 == 0) {
    const math::Vec3 delta = point - points_[index];
    if (index > 0) points_[index - 1] += delta;
    if (index + 1 < controlPointCount()) points_[index + 1] += delta;
  }
  points_[index] = point;
  enforceMode(index);
}

BezierControlPointMode BezierSpline::getControlPointMode(int index) const {
  // A joint shares its mode with the handles on both sides: points 2, 3 and 4 all give 1, while 0
  // and 1 give 0.
  const std::size_t j = static_cast<std::size_t>((index + 1) / 3);
  if (!validPoint(index, "getControlPointMode") || j >= modes_.size()) return BezierControlPointMode::Free;
  return modes_[j];
}

void BezierSpline::setControlPointMode(int index, BezierControlPointMode mode) {
  const std::size_t j = static_cast<std::size_t>((index + 1) / 3);
  if (!validPoint(index, "setControlPointMode") || j >= modes_.size()) return;
  modes_[j] = mode;
  enforceMode(index);
}

// Keeps the handle on the edited side and recomputes the opposite one through the joint; an edit
// of the joint itself keeps the handle before it. Mirrored with joint (3, 0, 0) and fixed handle
// (2, 1, 0) gives v = (1, -1, 0) and puts the other at (4, -1, 0).
void BezierSpline::enforceMode(int index) {
  if (index < 0) return;
  const int j = (index + 1) / 3;
  if (j <= 0 || j >= static_cast<int>(modes_.size()) - 1) return;  // the ends stay free
  const BezierControlPointMode mode = modes_[j];
  const int joint = 3 * j;
  if (mode == BezierControlPointMode::Free || joint + 1 >= controlPointCount()) return;
  int fixed = joint - 1, enforced = joint + 1;
  if (index > joint) std::swap(fixed, enforced);
  math::Vec3 v = points_[joint] - points_[fixed];
  if (mode == BezierControlPointMode::Aligned) {
    const float len = glm::length(v);
    // Aligned takes only the direction from the fixed handle and keeps the other's own distance
    // from the joint; the length test avoids dividing by zero.
    v = len > 0.f ? v * (glm::distance(points_[joint], points_[enforced]) / len) : v;
  }
  points_[enforced] = points_[joint] + v;
}

namespace {
// First point index and local parameter of the curve that holds spline parameter t.
struct CurveAt {
  int first;
  float t;
};
// Needs at least one curve, which callers check first. With 7 points and 2 curves, t = 0.75 scales
// to 1.5: the curve starting at point 3, at 0.5. t = 1 is split off because it would scale to a
// curve past the last.
CurveAt curveAt(float t, int pointCount, int curveCount) {
  if (t >= 1.f) return {pointCount - 4, 1.f};
  const float scaled = std::clamp(t, 0.f, 1.f) * static_cast<float>(curveCount);
  const int c = static_cast<int>(scaled);  // NaN clamps to NaN: handled by the caller
  return {3 * c, scaled - static_cast<float>(c)};
}
}  // namespace

math::Vec3 BezierSpline::getLocalPoint(float t) const {
  if (curveCount() < 1) return points_.empty() ? math::Vec3(0.f) : points_.front();
  // A NaN would pass through the clamp, and converting it to an int index is undefined.
  if (std::isnan(t)) t = 0.f;
  const CurveAt c = curveAt(t, controlPointCount(), curveCount());
  return Bezier::getPoint(points_[c.first], points_[c.first + 1], points_[c.first + 2], points_[c.first + 3], c.t);
}

math::Vec3 BezierSpline::getGlobalPoint(float t) const { return toWorld(sceneObject(), getLocalPoint(t)); }

math::Vec3 BezierSpline::getTangent(float t) const {
  if (curveCount() < 1) return math::Vec3(0.f);
  if (std::isnan(t)) t = 0.f;
  const CurveAt c = curveAt(t, controlPointCount(), curveCount());
  const math::Vec3 local =
      Bezier::getTangent(points_[c.first], points_[c.first + 1], points_[c.first + 2], points_[c.first + 3], c.t);
  return toWorld(sceneObject(), local) - sceneObject().position();
}

math::Vec3 BezierSpline::getNormal(const math::Vec3& tangent) const {
  const math::Vec3 up(0.f, 1.f, 0.f);
  if (glm::length(tangent) <= 0.f) return up;
  const math::Vec3 dir = glm::normalize(tangent);
  // Looking straight up or down: the view tips over the x axis, its up turns to -z or +z.
  if (glm::length(glm::cross(dir, up)) < 1e-6f) return {0.f, 0.f, dir.y > 0.f ? -1.f : 1.f};
  // The rotation that looks along the tangent (forward +z) with up as up.
  const math::Quat look = glm::quatLookAtLH(dir, up);
  // The result is a unit vector square to the tangent, leaning as little from up as it can: (1, 1,
  // 0) gives about (-0.707, 0.707, 0).
  return look * up;
}

math::Vec3 BezierSpline::getBinormal(const math::Vec3& tangent, const math::Vec3& normal) const {
  return glm::cross(normal, tangent);
}

void BezierSpline::addCurve() {
  // Copied by value, because push_back may reallocate the storage that back() refers to.
  const math::Vec3 p = points_.back();
  points_.push_back(p + math::Vec3(1.f, 1.f, 0.f));
  points_.push_back(p + math::Vec3(2.f, 1.f, 0.f));
  points_.push_back(p + math::Vec3(3.f, 0.f, 0.f));
  modes_.push_back(modes_.back());
  // The old end point is now an inner joint, so its mode applies for the first time: going from 4
  // to 7 points, this is point 3, and handle 4 follows handle 2.
  enforceMode(controlPointCount() - 4);
}

void BezierSpline::removeCurve() {
  if (curveCount() <= 1) {
    engine::logWarning("BezierSpline::removeCurve: a spline keeps at least one curve");
    return;
  }
  // Three points and one mode go together, or the 3n + 1 to n + 1 match breaks.
  points_.resize(points_.size() - 3);
  modes_.pop_back();
  enforceMode(controlPointCount() - 1);
}

void BezierSpline::reset() {
  points_ = {{0.f, 0.f, 0.f}, {1.f, 1.f, 0.f}, {2.f, 1.f, 0.f}, {3.f, 0.f, 0.f}};
  modes_ = {BezierControlPointMode::Free, BezierControlPointMode::Free};
  calculateSplineLength(stepsPerCurve);
  calculateDistancesLookup();
  quantize();
}

bool BezierSpline::setPoints(std::vector<math::Vec3> points, std::vector<BezierControlPointMode> modes) {
  if (points.size() < 4 || (points.size() - 1) % 3 != 0 || modes.size() != (points.size() - 1) / 3 + 1) {
    engine::logError("BezierSpline::setPoints: {} points and {} modes do not make a spline", points.size(),
                     modes.size());
    return false;
  }
  // The length tables still describe the old points until they are calculated again.
  points_ = std::move(points);
  modes_ = std::move(modes);
  return true;
}

void BezierSpline::calculateSplineLength(int steps) {
  // Sums straight chords, so more steps come closer to the true length; zero or negative steps
  // give length 0.
  const int n = std::max(steps, 0) * curveCount();
  float length = 0.f;
  for (int i = 1; i <= n; ++i)
    length += planarDistance(getLocalPoint(static_cast<float>(i - 1) / n), getLocalPoint(static_cast<float>(i) / n));
  splineLength_ = length;
}

void BezierSpline::calculateDistancesLookup() {
  const int n = curveCount() * std::max(stepsPerCurve, 0);
  // Entry i is the length from the start to t = i / n, which getTForDistance relies on.
  distances_.assign(1, 0.f);
  for (int i = 1; i <= n; ++i)
    distances_.push_back(distances_.back() + planarDistance(getLocalPoint(static_cast<float>(i - 1) / n),
                                                            getLocalPoint(static_cast<float>(i) / n)));
}

// Finds the first step that reaches the distance and interpolates inside it: for the table 0, 2, 5
// a distance of 3.5 lies halfway into step 1, so t = (0.5 + 1) / 2 = 0.75. Past the end, or
// without a table, it gives 1.
float BezierSpline::getTForDistance(float distance) const {
  const std::size_t n = distances_.size();
  if (n < 2) return 1.f;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (distances_[i + 1] >= distance) {
      const float span = distances_[i + 1] - distances_[i];
      // A zero-length step (two equal samples) has no inside: take its start.
      const float within = span > 0.f ? (distance - distances_[i]) / span : 0.f;
      return (within + static_cast<float>(i)) / static_cast<float>(n - 1);
    }
  }
  return 1.f;
}

void BezierSpline::quantize() {
  quantizedDistances_.assign(1, 0.f);
  if (!(vertexPathMinDistance > 0.f) || !std::isfinite(vertexPathMinDistance)) {
    engine::logError("BezierSpline::quantize: the vertex path spacing must be above 0, not {}", vertexPathMinDistance);
    return;
  }
  const double ratio = static_cast<double>(splineLength_) / vertexPathMinDistance;
  // Whole spacings only: length 3.25 at spacing 0.5 gives 6 samples after the start, leaving the
  // last 0.25 out. The cap comes before the cast, as a ratio too large for int would be undefined.
  int m = std::isfinite(ratio) && ratio > 0.0
              ? static_cast<int>(std::min(ratio, static_cast<double>(kMaxQuantizedSamples)))
              : 0;
  if (ratio > kMaxQuantizedSamples)
    engine::logWarning("BezierSpline::quantize: {} samples asked, cut to {}", ratio, kMaxQuantizedSamples);
  math::Vec3 previous = getLocalPoint(0.f);
  for (int i = 1; i <= m; ++i) {
    const math::Vec3 p = getLocalPoint(getTForDistance(vertexPathMinDistance * i));
    quantizedDistances_.push_back(quantizedDistances_.back() + planarDistance(previous, p));
    previous = p;
  }
}

void BezierSpline::calculateVertexPath() {
  calculateDistancesLookup();
  quantize();
}

}  // namespace geometry
