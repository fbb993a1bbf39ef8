/*
 * Evaluates one cubic curve and converts between travelled distance and curve parameter.
 * buildDistanceMap samples the curve evenly in t and fills two tables and the total length, and
 * convert interpolates in either table. The tables are built on demand: a lookup switches the map
 * on if it is off, and length builds them when no length is known yet.
 */
#include "game/geometry/svg_bspline.h"

#include "game/geometry/bezier.h"

#include <algorithm>

namespace geometry {

SvgBSpline::SvgBSpline(math::Vec3 p1, math::Vec3 c1, math::Vec3 c2, math::Vec3 p2) : points_{p1, c1, c2, p2} {}

// At least 2, because progress is divided by the sample count minus one. Tables already built keep
// their old sampling until they are built again.
void SvgBSpline::setIterations(int iterations) { iterations_ = std::clamp(iterations, 2, kMaxIterations); }

void SvgBSpline::setEnableDistanceMap(bool enable) {
  enableDistanceMap_ = enable;
  if (enable) buildDistanceMap();
}

float SvgBSpline::length() {
  if (!length_) buildDistanceMap();
  return *length_;
}

math::Vec3 SvgBSpline::evaluatePosition(float t) const {
  return Bezier::getPoint(points_[0], points_[1], points_[2], points_[3], t);
}

math::Vec3 SvgBSpline::evaluateTangent(float t) const {
  return Bezier::getTangent(points_[0], points_[1], points_[2], points_[3], t);
}

SplineResult SvgBSpline::evaluate(float t) const { return {evaluatePosition(t), evaluateTangent(t)}; }

// The caller's vector size sets the sample count: 5 entries get t = 0, 0.25, 0.5, 0.75 and 1, a
// single one gets the start, and an empty vector stays empty.
void SvgBSpline::evaluatePositions(std::vector<math::Vec3>& positions) const {
  const std::size_t n = positions.size();
  for (std::size_t i = 0; i < n; ++i)
    positions[i] = evaluatePosition(n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.f);
}

// The box encloses the samples, so a bend between two of them can reach slightly outside; more
// iterations tighten it.
Bounds3 SvgBSpline::getBounds() const {
  std::vector<math::Vec3> samples(static_cast<std::size_t>(iterations_));
  evaluatePositions(samples);
  Bounds3 b{samples.front(), samples.front()};
  for (const math::Vec3& p : samples) {
    b.min = glm::min(b.min, p);
    b.max = glm::max(b.max, p);
  }
  return b;
}

void SvgBSpline::buildDistanceMap() {
  distanceToProgress_.clear();
  progressToDistance_.clear();
  std::vector<math::Vec3> samples(static_cast<std::size_t>(iterations_));
  evaluatePositions(samples);
  float running = 0.f;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (i > 0) running += glm::distance(samples[i - 1], samples[i]);
    const float progress = static_cast<float>(i) / static_cast<float>(samples.size() - 1);
    // A zero-length stretch repeats a length: the first parameter at that length is kept,
    // so the distance table stays strictly ascending.
    if (distanceToProgress_.empty() || running > distanceToProgress_.back().first)
      distanceToProgress_.emplace_back(running, progress);
    progressToDistance_.emplace_back(progress, running);
  }
  length_ = running;
}

// Needs keys in ascending order. With entries (0, 0), (2, 0.5), (6, 1) the value 3 lies a quarter
// of the way from 2 to 6 and gives 0.625. Values beyond the last key give the last entry.
float SvgBSpline::convert(float value, const Table& table) {
  if (table.empty()) return 0.f;
  float previousKey = 0.f, previousEntry = 0.f;
  for (const auto& [key, entry] : table) {
    if (key >= value) {
      // Hit by a first key of 0, where the division below would be 0 / 0.
      if (previousKey == key) return entry;
      const float f = std::clamp((value - previousKey) / (key - previousKey), 0.f, 1.f);
      return previousEntry + (entry - previousEntry) * f;
    }
    previousKey = key;
    previousEntry = entry;
  }
  return table.back().second;
}

float SvgBSpline::distanceToProgress(float distance) {
  if (!enableDistanceMap_) setEnableDistanceMap(true);
  return convert(distance, distanceToProgress_);
}

float SvgBSpline::progressToDistance(float progress) {
  if (!enableDistanceMap_) setEnableDistanceMap(true);
  return convert(progress, progressToDistance_);
}

math::Vec3 SvgBSpline::evaluatePositionFromDistance(float distance) {
  // Equal distance steps give roughly equal spacing along the curve, which equal steps in t do
  // not.
  return evaluatePosition(distanceToProgress(distance));
}

SplineResult SvgBSpline::evaluateFromDistance(float distance) { return evaluate(distanceToProgress(distance)); }

}  // namespace geometry
