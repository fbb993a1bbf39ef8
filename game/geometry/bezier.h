#pragma once
// Quadratic and cubic Bezier formulas for 3D, 2D and scalar control points.
// Points clamp t to [0, 1]; the cubic tangent clamps too, while the quadratic tangent uses t
// unchanged (it extrapolates outside the curve).
#include "platform/math/math.h"

#include <algorithm>
#include <type_traits>

namespace geometry {

template <class T>
concept BezierValue = std::is_same_v<T, float> || std::is_same_v<T, math::Vec2> || std::is_same_v<T, math::Vec3>;

struct Bezier {
  template <BezierValue T>
  static T getPoint(const T& p0, const T& p1, const T& p2, float t) {
    t = std::clamp(t, 0.f, 1.f);
    const float u = 1.f - t;
    return u * u * p0 + 2.f * u * t * p1 + t * t * p2;
  }

  template <BezierValue T>
  static T getTangent(const T& p0, const T& p1, const T& p2, float t) {
    const float u = 1.f - t;
    return 2.f * u * (p1 - p0) + 2.f * t * (p2 - p1);
  }

  template <BezierValue T>
  static T getPoint(const T& p0, const T& p1, const T& p2, const T& p3, float t) {
    t = std::clamp(t, 0.f, 1.f);
    const float u = 1.f - t;
    return u * u * u * p0 + 3.f * u * u * t * p1 + 3.f * u * t * t * p2 + t * t * t * p3;
  }

  template <BezierValue T>
  static T getTangent(const T& p0, const T& p1, const T& p2, const T& p3, float t) {
    t = std::clamp(t, 0.f, 1.f);
    const float u = 1.f - t;
    return 3.f * u * u * (p1 - p0) + 6.f * u * t * (p2 - p1) + 3.f * t * t * (p3 - p2);
  }
};

}  // namespace geometry
