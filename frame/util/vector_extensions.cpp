/*
 * Computes bounds, centres, rotations, mirroring and path lengths for float and integer vectors.
 * The bounds functions share one pattern: start from inverted extremes, let Lower and Raise pull
 * them to the points, then subtract. The centre functions return zero for no points before they
 * divide by the count. Functions keep no state; the mirror and scale functions edit the caller's
 * points in place, the others return new values.
 */
#include "frame/util/vector_extensions.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

// Strictly-smaller / strictly-larger updates, as the scans are defined.
template <class T>
void Lower(T& current, T candidate) {
  // A NaN candidate compares false here and in Raise, so it leaves the bounds unchanged.
  if (candidate < current) current = candidate;
}
template <class T>
void Raise(T& current, T candidate) {
  if (candidate > current) current = candidate;
}

}  // namespace

namespace Vector2Extensions {

math::Vec3 XZ(math::Vec2 v, float y) { return {v.x, y, v.y}; }
math::Vec3 ZY(math::Vec2 v, float x) { return {x, v.y, v.x}; }
math::Vec2 Abs(math::Vec2 v) { return {std::fabs(v.x), std::fabs(v.y)}; }

// The result is the minimum corner plus a size: (1, 5) and (4, 2) give corner (1, 2), width 3 and
// height 3. With no points the size overflows to minus infinity.
math::Rect GetBounds(std::span<const math::Vec2> positions) {
  math::Vec2 lo{FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX};
  for (const auto& p : positions) {
    Lower(lo.x, p.x), Lower(lo.y, p.y);
    Raise(hi.x, p.x), Raise(hi.y, p.y);
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

math::Vec2 GetCenter(std::span<const math::Vec2> positions) {
  // Without this check an empty input would divide zero by zero and return NaN.
  if (positions.empty()) return math::Vec2{0.f};
  math::Vec2 sum{0.f};
  for (const auto& p : positions) sum += p;
  return sum / static_cast<float>(positions.size());
}

// Turns counter-clockwise when y points up: (1, 0) by 90 degrees gives about (0, 1). The factor is
// pi / 180, as sin and cos take radians.
math::Vec2 Rotate(math::Vec2 v, float degrees) {
  const float a = degrees * 0.017453292f;
  const float c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

math::Quat ToRotation(math::Vec2 v) {
  const math::Quat aboutRight = glm::angleAxis(glm::radians(v.y), math::Vec3{1.f, 0.f, 0.f});
  const math::Quat aboutDown = glm::angleAxis(glm::radians(v.x), math::Vec3{0.f, -1.f, 0.f});
  // Order matters: in a quaternion product the right-hand factor acts on a vector first, so the
  // turn by v.x about the down axis comes before the turn by v.y about the right axis.
  return aboutRight * aboutDown;
}

}  // namespace Vector2Extensions

namespace Vector2IntExtensions {

math::Vec2Int Abs(math::Vec2Int v) { return {std::abs(v.x), std::abs(v.y)}; }

// Differences are taken in 64 bits because the span of two int32 values may not fit in 32. For
// empty input it is -4294967295, which the cast wraps to a size of 1, so an empty result can't be
// told by a negative size.
math::RectInt GetBounds(std::span<const math::Vec2Int> positions) {
  math::Vec2Int lo{INT_MAX, INT_MAX}, hi{INT_MIN, INT_MIN};
  for (const auto& p : positions) {
    Lower(lo.x, p.x), Lower(lo.y, p.y);
    Raise(hi.x, p.x), Raise(hi.y, p.y);
  }
  // Empty input: the span from INT_MAX to INT_MIN, computed without overflow.
  return {lo.x, lo.y, static_cast<int32_t>(int64_t{hi.x} - lo.x), static_cast<int32_t>(int64_t{hi.y} - lo.y)};
}

math::Vec2 GetCenter(std::span<const math::Vec2Int> positions) {
  if (positions.empty()) return math::Vec2{0.f};
  // Summing in double keeps int32 coordinates exact where a float sum would lose low digits; only
  // the final quotient is narrowed.
  double x = 0, y = 0;
  for (const auto& p : positions) x += p.x, y += p.y;
  const double n = static_cast<double>(positions.size());
  return {static_cast<float>(x / n), static_cast<float>(y / n)};
}

// Moves the origin to the anchor and flips y: point (3, 2) with anchor (1, 10) becomes (2, 8). The
// anchor is taken by value, so it stays fixed even if it was read from the point being edited.
void MirrorVertical(math::Vec2& point, math::Vec2 anchor) {
  point.x = point.x - anchor.x;
  point.y = anchor.y - point.y;
}
void MirrorVertical(std::span<math::Vec2> points, math::Vec2 anchor) {
  for (auto& p : points) MirrorVertical(p, anchor);
}
void Scale(math::Vec2& point, float scale) { point *= scale; }
void Scale(std::span<math::Vec2> points, float scale) {
  for (auto& p : points) Scale(p, scale);
}

}  // namespace Vector2IntExtensions

namespace Vector3Extensions {

math::Vec3 Abs(math::Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Unlike the 2D version this passes the centre, not the minimum corner, as the first value: a
// range of -1 to 3 on one axis gives size 4 and centre 1.
math::Bounds GetBounds(std::span<const math::Vec3> positions) {
  math::Vec3 lo{FLT_MAX}, hi{-FLT_MAX};
  for (const auto& p : positions)
    for (int i = 0; i < 3; ++i) Lower(lo[i], p[i]), Raise(hi[i], p[i]);
  const math::Vec3 size = hi - lo;
  return {lo + size * 0.5f, size};
}

math::Vec3 GetCenter(std::span<const math::Vec3> positions) {
  if (positions.empty()) return math::Vec3{0.f};
  math::Vec3 sum{0.f};
  for (const auto& p : positions) sum += p;
  return sum / static_cast<float>(positions.size());
}

float Max(math::Vec3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

float GetTotalLength(std::span<const math::Vec3> collection) {
  if (collection.empty()) throw std::invalid_argument("GetTotalLength: the sequence is empty");
  float total = 0.f;
  // Starts at 1 so that collection[i - 1] exists. The path is left open, with no distance from the
  // last point back to the first: (0,0,0), (3,4,0), (3,4,2) gives 5 + 2 = 7.
  for (size_t i = 1; i < collection.size(); ++i) total += glm::distance(collection[i - 1], collection[i]);
  return total;
}

}  // namespace Vector3Extensions

namespace Vector3IntExtensions {

math::Vec3Int Abs(math::Vec3Int v) { return {std::abs(v.x), std::abs(v.y), std::abs(v.z)}; }

math::BoundsInt GetBounds(std::span<const math::Vec3Int> positions) {
  math::Vec3Int lo{INT_MAX}, hi{INT_MIN};
  for (const auto& p : positions)
    for (int i = 0; i < 3; ++i) Lower(lo[i], p[i]), Raise(hi[i], p[i]);
  math::Vec3Int size;
  for (int i = 0; i < 3; ++i) size[i] = static_cast<int32_t>(int64_t{hi[i]} - lo[i]);
  // The integer bounds take the minimum corner here, where the float version passes the centre; an
  // integer centre could not hold a half.
  return {lo, size};
}

math::Vec3 GetCenter(std::span<const math::Vec3Int> positions) {
  if (positions.empty()) return math::Vec3{0.f};
  double sum[3] = {0, 0, 0};
  for (const auto& p : positions)
    for (int i = 0; i < 3; ++i) sum[i] += p[i];
  const double n = static_cast<double>(positions.size());
  return {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n)};
}

}  // namespace Vector3IntExtensions
