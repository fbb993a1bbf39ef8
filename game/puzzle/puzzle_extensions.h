#pragma once
// Small helpers of the puzzle's tools: vector coordinates and UI image lists.
#include "frame/util/vector_extensions.h"
#include "platform/math/math.h"
#include "platform/ui/graphic.h"

#include <glm/vec3.hpp>

#include <cmath>
#include <memory>
#include <span>

namespace Twinspot::ImageArrayExtensions {

inline void SetFillAmount(std::span<ui::Image* const> images, float value) {
  for (ui::Image* image : images)
    if (image) image->setFillAmount(value);
}

inline void SetSprite(std::span<ui::Image* const> images, const std::shared_ptr<const ui::Sprite>& sprite) {
  for (ui::Image* image : images)
    if (image) image->setSprite(sprite);
}

}  // namespace Twinspot::ImageArrayExtensions

namespace Cubelore::Vector3Extensions {

using ::Vector3Extensions::SetX;
using ::Vector3Extensions::SetY;
using ::Vector3Extensions::SetZ;

// The nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -0.5 -> 0).
inline int RoundHalfToEven(float value) {
  const double v = value;
  const double floor = std::floor(v);
  const double diff = v - floor;
  if (diff < 0.5) return static_cast<int>(floor);
  if (diff > 0.5) return static_cast<int>(floor) + 1;
  const int low = static_cast<int>(floor);
  return low % 2 == 0 ? low : low + 1;
}

// A grid cell of a layout point: ((x - 0.5) x 2, (y - 0.5) x 2, z), each rounded half to even.
inline glm::ivec3 RoundToInt(math::Vec3 v) {
  return {RoundHalfToEven((v.x - 0.5f) * 2.f), RoundHalfToEven((v.y - 0.5f) * 2.f), RoundHalfToEven(v.z)};
}

}  // namespace Cubelore::Vector3Extensions
