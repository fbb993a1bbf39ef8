#pragma once
// A half-line in world space: where it starts and the unit direction it runs in.
#include "platform/math/math.h"

namespace engine {

struct Ray {
  math::Vec3 origin{0.f};
  math::Vec3 direction{0.f, 0.f, 1.f};

  math::Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
