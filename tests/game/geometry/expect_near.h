#pragma once
// Component-wise closeness of two 3D points, for the geometry tests.
#include "platform/math/math.h"

#include <gtest/gtest.h>

namespace geometry_test {

inline void expectNear(const math::Vec3& a, const math::Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace geometry_test
