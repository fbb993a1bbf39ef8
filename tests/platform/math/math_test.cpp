/*
 * Checks math::lerp on colours at both ends and halfway, and a Rect's edge-inclusive contains
 * together with its center.
 */
#include "platform/math/math.h"

#include <gtest/gtest.h>

namespace {

TEST(MathColor, LerpMixesEveryChannel) {
  const math::Color a{0.f, 0.2f, 1.f, 0.f};
  const math::Color b{1.f, 0.4f, 0.f, 1.f};
  EXPECT_EQ(math::lerp(a, b, 0.f), a);
  EXPECT_EQ(math::lerp(a, b, 1.f), b);
  const math::Color mid = math::lerp(a, b, 0.5f);
  EXPECT_FLOAT_EQ(mid.r, 0.5f);
  EXPECT_FLOAT_EQ(mid.g, 0.3f);
  EXPECT_FLOAT_EQ(mid.b, 0.5f);
  EXPECT_FLOAT_EQ(mid.a, 0.5f);
}

TEST(MathRect, ContainsIncludesEdgesOnly) {
  // Position, then size: x runs from 10 to 110 and y from 20 to 70, so {110, 70} is the far corner
  // and counts as inside.
  const math::Rect r{10.f, 20.f, 100.f, 50.f};
  struct Case {
    math::Vec2 p;
    bool inside;
  };
  const Case cases[] = {
      {{10.f, 20.f}, true},  {{110.f, 70.f}, true},  {{60.f, 45.f}, true},
      {{9.9f, 45.f}, false}, {{60.f, 70.1f}, false}, {{111.f, 20.f}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
  EXPECT_EQ(r.center(), math::Vec2(60.f, 45.f));
}

}  // namespace
