#pragma once
// The cubic curve used to sample SVG path curves. It can also map between arc length and
// curve parameter through a table of sampled positions.
#include "platform/math/math.h"

#include <optional>
#include <utility>
#include <vector>

namespace geometry {

struct SplineResult {
  math::Vec3 position{0.f};
  math::Vec3 tangent{0.f};
};

struct Bounds3 {
  math::Vec3 min{0.f};
  math::Vec3 max{0.f};
};

class SvgBSpline {
 public:
  // A table keyed in the order its entries were added (ascending keys).
  using Table = std::vector<std::pair<float, float>>;

  SvgBSpline(math::Vec3 p1, math::Vec3 c1, math::Vec3 c2, math::Vec3 p2);

  // Samples for the bounds and the distance map; kept within [2, kMaxIterations].
  int iterations() const { return iterations_; }
  void setIterations(int iterations);
  static constexpr int kMaxIterations = 100000;

  bool enableDistanceMap() const { return enableDistanceMap_; }
  void setEnableDistanceMap(bool enable);
  // The arc length (measured through the distance map on first use).
  float length();

  Bounds3 getBounds() const;
  // Fills every entry with the position at i / (n - 1); a single entry gets the start.
  void evaluatePositions(std::vector<math::Vec3>& positions) const;
  math::Vec3 evaluatePosition(float t) const;
  math::Vec3 evaluateTangent(float t) const;
  SplineResult evaluate(float t) const;
  float distanceToProgress(float distance);
  float progressToDistance(float progress);
  static float convert(float value, const Table& table);
  math::Vec3 evaluatePositionFromDistance(float distance);
  SplineResult evaluateFromDistance(float distance);

 private:
  void buildDistanceMap();

  int iterations_ = 100;
  math::Vec3 points_[4];
  Table distanceToProgress_;
  Table progressToDistance_;
  bool enableDistanceMap_ = false;
  std::optional<float> length_;
};

}  // namespace geometry
