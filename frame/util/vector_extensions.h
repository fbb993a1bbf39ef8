#pragma once
// Value edits and aggregates on 2D and 3D vectors.
//
// The aggregates scan their input once, in order. Minimum and maximum start at the largest
// and smallest finite value of the type and change only on a strictly smaller or larger
// value, so an empty input gives a degenerate (inverted) result; callers pass at least one
// point. A centre of no points is the zero vector.
#include "frame/util/geometry_types.h"

#include <span>

namespace Vector2Extensions {

math::Vec3 XZ(math::Vec2 v, float y);  // (v.x, y, v.y)
math::Vec3 ZY(math::Vec2 v, float x);  // (x, v.y, v.x)
inline math::Vec2 SetX(math::Vec2 v, float x) { return {x, v.y}; }
inline math::Vec2 SetY(math::Vec2 v, float y) { return {v.x, y}; }
math::Vec2 Abs(math::Vec2 v);
math::Rect GetBounds(std::span<const math::Vec2> positions);
math::Vec2 GetCenter(std::span<const math::Vec2> positions);
inline math::Vec2 RotateCCW(math::Vec2 v) { return {-v.y, v.x}; }
inline math::Vec2 RotateCW(math::Vec2 v) { return {v.y, -v.x}; }
math::Vec2 Rotate(math::Vec2 v, float degrees);
// Rotation of v.y degrees about the right axis times rotation of v.x degrees about the down axis.
math::Quat ToRotation(math::Vec2 v);

}  // namespace Vector2Extensions

namespace Vector2IntExtensions {

inline math::Vec2Int SetX(math::Vec2Int v, int32_t x) { return {x, v.y}; }
inline math::Vec2Int SetY(math::Vec2Int v, int32_t y) { return {v.x, y}; }
math::Vec2Int Abs(math::Vec2Int v);
// From the minima to the maxima; one point gives width and height 0.
math::RectInt GetBounds(std::span<const math::Vec2Int> positions);
math::Vec2 GetCenter(std::span<const math::Vec2Int> positions);
inline math::Vec2Int RotateCCW(math::Vec2Int v) { return {-v.y, v.x}; }
inline math::Vec2Int RotateCW(math::Vec2Int v) { return {v.y, -v.x}; }

// In place, for the vector-shape reader: x = x - anchor.x, y = anchor.y - y.
void MirrorVertical(math::Vec2& point, math::Vec2 anchor);
void MirrorVertical(std::span<math::Vec2> points, math::Vec2 anchor);
// In place: the point times the factor.
void Scale(math::Vec2& point, float scale);
void Scale(std::span<math::Vec2> points, float scale);

}  // namespace Vector2IntExtensions

namespace Vector3Extensions {

inline math::Vec2 XZ(math::Vec3 v) { return {v.x, v.z}; }
inline math::Vec3 SetX(math::Vec3 v, float x) { return {x, v.y, v.z}; }
inline math::Vec3 SetY(math::Vec3 v, float y) { return {v.x, y, v.z}; }
inline math::Vec3 SetZ(math::Vec3 v, float z) { return {v.x, v.y, z}; }
math::Vec3 Abs(math::Vec3 v);
math::Bounds GetBounds(std::span<const math::Vec3> positions);
math::Vec3 GetCenter(std::span<const math::Vec3> positions);
// The largest of |x|, |y| and |z|.
float Max(math::Vec3 v);
// Sum of the distances between consecutive points; one point gives 0, none is refused
// with std::invalid_argument.
float GetTotalLength(std::span<const math::Vec3> collection);

}  // namespace Vector3Extensions

namespace Vector3IntExtensions {

inline math::Vec2Int XZ(math::Vec3Int v) { return {v.x, v.z}; }
inline math::Vec3Int SetX(math::Vec3Int v, int32_t x) { return {x, v.y, v.z}; }
inline math::Vec3Int SetY(math::Vec3Int v, int32_t y) { return {v.x, y, v.z}; }
inline math::Vec3Int SetZ(math::Vec3Int v, int32_t z) { return {v.x, v.y, z}; }
math::Vec3Int Abs(math::Vec3Int v);
math::BoundsInt GetBounds(std::span<const math::Vec3Int> positions);
math::Vec3 GetCenter(std::span<const math::Vec3Int> positions);
// The same as the float versions; they take float vectors.
inline float Max(math::Vec3 v) { return Vector3Extensions::Max(v); }
inline float GetTotalLength(std::span<const math::Vec3> collection) {
  return Vector3Extensions::GetTotalLength(collection);
}

}  // namespace Vector3IntExtensions
