#pragma once
// Value types beside math.h that the geometry helpers work on: integer vectors and
// rectangles, and boxes (centre and size, and their integer form).
#include "platform/math/math.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace math {

using Vec2Int = glm::ivec2;
using Vec3Int = glm::ivec3;

// An integer rectangle: minimum corner and size.
struct RectInt {
  int32_t x = 0, y = 0, width = 0, height = 0;
  friend constexpr bool operator==(const RectInt&, const RectInt&) = default;
};

// An axis-aligned box given by its centre and size.
struct Bounds {
  Vec3 center{0.f};
  Vec3 size{0.f};
  Vec3 min() const { return center - size * 0.5f; }
  Vec3 max() const { return center + size * 0.5f; }
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// An integer box given by its minimum corner and size.
struct BoundsInt {
  Vec3Int position{0};
  Vec3Int size{0};
  Vec3Int min() const { return position; }
  Vec3Int max() const { return position + size; }
  friend bool operator==(const BoundsInt&, const BoundsInt&) = default;
};

}  // namespace math
