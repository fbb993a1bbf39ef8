/*
 * Checks the vector, bounds, rectangle and layer helpers against small inputs whose results can be
 * worked out by hand. Helpers that return a value are fed constants, while the mirror and scale
 * helpers change their argument in place, so their checks read the variable again after the call.
 * Results that pass through trigonometry or a division are mostly compared with a tolerance, the
 * rest exactly. Empty lists get their own checks, because the helpers answer them differently:
 * zero, an inverted rectangle or an exception.
 */
#include "frame/util/bounds_extensions.h"
#include "frame/util/vector_extensions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// Compares each component on its own, so a failure shows which one is off.
void ExpectNear(math::Vec2 got, math::Vec2 want, float eps = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
}

TEST(Vector2ExtensionsTest, ComponentEditsAndRotations) {
  const math::Vec2 v{2.f, -3.f};
  // The input's y lands in z and the extra value fills y, which lays a flat point onto the ground
  // plane at height 7.
  EXPECT_EQ(Vector2Extensions::XZ(v, 7.f), math::Vec3(2.f, 7.f, -3.f));
  // Here the input's x lands in z, y stays in place and the extra value fills x.
  EXPECT_EQ(Vector2Extensions::ZY(v, 7.f), math::Vec3(7.f, -3.f, 2.f));
  EXPECT_EQ(Vector2Extensions::SetX(v, 5.f), math::Vec2(5.f, -3.f));
  EXPECT_EQ(Vector2Extensions::SetY(v, 5.f), math::Vec2(2.f, 5.f));
  EXPECT_EQ(Vector2Extensions::Abs(v), math::Vec2(2.f, 3.f));
  // Quarter turns only swap components and flip a sign, so they are exact: counter-clockwise gives
  // (-y, x), here (3, 2), and clockwise gives (y, -x), here (-3, -2).
  EXPECT_EQ(Vector2Extensions::RotateCCW(v), math::Vec2(3.f, 2.f));
  EXPECT_EQ(Vector2Extensions::RotateCW(v), math::Vec2(-3.f, -2.f));

  struct Case {
    math::Vec2 v;
    float degrees;
    math::Vec2 expected;
  };
  const Case cases[] = {
      {{1.f, 0.f}, 90.f, {0.f, 1.f}},   {{1.f, 0.f}, -90.f, {0.f, -1.f}},
      {{1.f, 0.f}, 180.f, {-1.f, 0.f}}, {{0.f, 2.f}, 45.f, {-std::sqrt(2.f), std::sqrt(2.f)}},
      {{3.f, 4.f}, 360.f, {3.f, 4.f}},
  };
  // Positive degrees turn counter-clockwise. A tolerance is needed because 90 degrees has no exact
  // value in radians, so the cosine comes out near 0 but not equal to it.
  for (const auto& c : cases) ExpectNear(Vector2Extensions::Rotate(c.v, c.degrees), c.expected);
}

TEST(Vector2ExtensionsTest, ToRotationPitchesThenYaws) {
  // (yaw 90, pitch 0): a turn about the down axis takes forward (0,0,1) to (-1,0,0).
  const math::Vec3 yawed = Vector2Extensions::ToRotation({90.f, 0.f}) * math::Vec3(0.f, 0.f, 1.f);
  EXPECT_NEAR(yawed.x, -1.f, 1e-5f);
  EXPECT_NEAR(yawed.z, 0.f, 1e-5f);
  // (0, 90): a turn about the right axis takes forward to down (0,-1,0).
  const math::Vec3 pitched = Vector2Extensions::ToRotation({0.f, 90.f}) * math::Vec3(0.f, 0.f, 1.f);
  EXPECT_NEAR(pitched.y, -1.f, 1e-5f);
  // Both: the yaw is applied to the vector first, then the pitch (right-to-left product).
  const math::Vec3 both = Vector2Extensions::ToRotation({90.f, 90.f}) * math::Vec3(0.f, 0.f, 1.f);
  // This vector tells the two orders apart. The yaw takes forward to (-1, 0, 0), which lies on the
  // pitch axis and so stays there; with the pitch first it would end at (0, -1, 0).
  EXPECT_NEAR(both.x, -1.f, 1e-5f);
  EXPECT_NEAR(both.y, 0.f, 1e-5f);
  // Right (1,0,0): the yaw turns it to forward (0,0,1), the pitch then to down.
  const math::Vec3 right = Vector2Extensions::ToRotation({90.f, 90.f}) * math::Vec3(1.f, 0.f, 0.f);
  EXPECT_NEAR(right.y, -1.f, 1e-5f);
  EXPECT_NEAR(right.z, 0.f, 1e-5f);
}

TEST(Vector2ExtensionsTest, BoundsAndCenter) {
  const std::vector<math::Vec2> points{{1.f, 5.f}, {-2.f, 3.f}, {4.f, -1.f}};
  // The corners are the smallest and largest components, (-2, -1) and (4, 5), and they come from
  // different points; the size is their difference, 6 by 6.
  EXPECT_EQ(Vector2Extensions::GetBounds(points), (math::Rect{-2.f, -1.f, 6.f, 6.f}));
  // The centre is the mean of the points, (3 / 3, 7 / 3), not the middle of their bounds, which
  // would be (1, 2).
  ExpectNear(Vector2Extensions::GetCenter(points), {1.f, 7.f / 3.f});
  // An empty list gives zero for the mean, but the bounds below have no such fallback, so callers
  // have to test for an empty list before using them.
  EXPECT_EQ(Vector2Extensions::GetCenter(std::vector<math::Vec2>{}), math::Vec2(0.f));
  const math::Rect none = Vector2Extensions::GetBounds(std::vector<math::Vec2>{});
  EXPECT_EQ(none.x, FLT_MAX);  // untouched start values: an inverted rectangle
  EXPECT_TRUE(none.width < 0.f);
}

TEST(Vector2IntExtensionsTest, ValueEditsBoundsAndCenter) {
  const math::Vec2Int v{-4, 6};
  EXPECT_EQ(Vector2IntExtensions::SetX(v, 1), math::Vec2Int(1, 6));
  EXPECT_EQ(Vector2IntExtensions::SetY(v, 1), math::Vec2Int(-4, 1));
  EXPECT_EQ(Vector2IntExtensions::Abs(v), math::Vec2Int(4, 6));
  EXPECT_EQ(Vector2IntExtensions::RotateCCW(v), math::Vec2Int(-6, -4));
  EXPECT_EQ(Vector2IntExtensions::RotateCW(v), math::Vec2Int(6, 4));
  // The size is maximum minus minimum, not a count of cells, so a single point has size 0 by 0.
  EXPECT_EQ(Vector2IntExtensions::GetBounds(std::vector<math::Vec2Int>{{3, 4}}), (math::RectInt{3, 4, 0, 0}));
  // Minimum (-1, 0) and maximum (3, 9) give a size of 4 by 9.
  EXPECT_EQ(Vector2IntExtensions::GetBounds(std::vector<math::Vec2Int>{{3, 4}, {-1, 9}, {2, 0}}),
            (math::RectInt{-1, 0, 4, 9}));
  // The mean of integer points is a float vector; integer division would cut 3 / 2 down to 1.
  ExpectNear(Vector2IntExtensions::GetCenter(std::vector<math::Vec2Int>{{1, 2}, {2, 2}}), {1.5f, 2.f});
  EXPECT_EQ(Vector2IntExtensions::GetCenter(std::vector<math::Vec2Int>{}), math::Vec2(0.f));
}

TEST(Vector2IntExtensionsTest, InPlaceMirrorAndScale) {
  math::Vec2 p{3.f, 1.f};
  // The second argument gives the new origin: x becomes x - 1 and y becomes 5 - y, so (3, 1) turns
  // into (2, 4). Only y is flipped; x is just shifted.
  Vector2IntExtensions::MirrorVertical(p, {1.f, 5.f});
  EXPECT_EQ(p, math::Vec2(2.f, 4.f));
  std::vector<math::Vec2> ps{{3.f, 1.f}, {0.f, 0.f}};
  Vector2IntExtensions::MirrorVertical(ps, {1.f, 5.f});
  EXPECT_EQ(ps, (std::vector<math::Vec2>{{2.f, 4.f}, {-1.f, 5.f}}));
  // Works on the list as the mirror step left it, so the order of these two calls matters to the
  // expected numbers.
  Vector2IntExtensions::Scale(ps, 2.f);
  EXPECT_EQ(ps, (std::vector<math::Vec2>{{4.f, 8.f}, {-2.f, 10.f}}));
}

TEST(Vector3ExtensionsTest, ValueEditsAndAggregates) {
  const math::Vec3 v{-5.f, 2.f, 3.f};
  EXPECT_EQ(Vector3Extensions::XZ(v), math::Vec2(-5.f, 3.f));
  EXPECT_EQ(Vector3Extensions::SetX(v, 0.f), math::Vec3(0.f, 2.f, 3.f));
  EXPECT_EQ(Vector3Extensions::SetY(v, 0.f), math::Vec3(-5.f, 0.f, 3.f));
  EXPECT_EQ(Vector3Extensions::SetZ(v, 0.f), math::Vec3(-5.f, 2.f, 0.f));
  EXPECT_EQ(Vector3Extensions::Abs(v), math::Vec3(5.f, 2.f, 3.f));
  // The largest magnitude wins, not the largest value: -5 counts as 5 and beats 3.
  EXPECT_EQ(Vector3Extensions::Max(v), 5.f);
  EXPECT_EQ(Vector3IntExtensions::Max(v), 5.f);

  const std::vector<math::Vec3> points{{0.f, 0.f, 0.f}, {3.f, 4.f, 0.f}, {3.f, 4.f, -2.f}};
  const math::Bounds box = Vector3Extensions::GetBounds(points);
  EXPECT_EQ(box.min(), math::Vec3(0.f, 0.f, -2.f));
  EXPECT_EQ(box.max(), math::Vec3(3.f, 4.f, 0.f));
  EXPECT_EQ(box.size, math::Vec3(3.f, 4.f, 2.f));
  EXPECT_EQ(Vector3Extensions::GetCenter(points), math::Vec3(2.f, 8.f / 3.f, -2.f / 3.f));
  EXPECT_EQ(Vector3Extensions::GetCenter(std::vector<math::Vec3>{}), math::Vec3(0.f));

  EXPECT_FLOAT_EQ(Vector3Extensions::GetTotalLength(points), 7.f);  // 5 + 2
  // A path of one point has no segments and so length 0, whereas a path without points is an error
  // and throws.
  EXPECT_EQ(Vector3Extensions::GetTotalLength(std::vector<math::Vec3>{{1.f, 1.f, 1.f}}), 0.f);
  EXPECT_THROW(Vector3Extensions::GetTotalLength(std::vector<math::Vec3>{}), std::invalid_argument);
  EXPECT_THROW(Vector3IntExtensions::GetTotalLength(std::vector<math::Vec3>{}), std::invalid_argument);
}

TEST(Vector3IntExtensionsTest, ValueEditsBoundsAndCenter) {
  const math::Vec3Int v{1, -2, 3};
  EXPECT_EQ(Vector3IntExtensions::XZ(v), math::Vec2Int(1, 3));
  EXPECT_EQ(Vector3IntExtensions::SetX(v, 9), math::Vec3Int(9, -2, 3));
  EXPECT_EQ(Vector3IntExtensions::SetY(v, 9), math::Vec3Int(1, 9, 3));
  EXPECT_EQ(Vector3IntExtensions::SetZ(v, 9), math::Vec3Int(1, -2, 9));
  EXPECT_EQ(Vector3IntExtensions::Abs(v), math::Vec3Int(1, 2, 3));
  // The smallest and largest components are taken per axis, so neither input point has to be a
  // corner: (1, -2, -1) to (4, 0, 3) gives the size (3, 2, 4).
  const math::BoundsInt box = Vector3IntExtensions::GetBounds(std::vector<math::Vec3Int>{{1, -2, 3}, {4, 0, -1}});
  EXPECT_EQ(box.position, math::Vec3Int(1, -2, -1));
  EXPECT_EQ(box.size, math::Vec3Int(3, 2, 4));
  EXPECT_EQ(Vector3IntExtensions::GetCenter(std::vector<math::Vec3Int>{{1, 0, 0}, {2, 1, 5}}),
            math::Vec3(1.5f, 0.5f, 2.5f));
  EXPECT_EQ(Vector3IntExtensions::GetCenter(std::vector<math::Vec3Int>{}), math::Vec3(0.f));
}

TEST(BoundsExtensionsTest, UnionFootprintAndPadding) {
  // A box is written as centre and size. The second one therefore spans 2 to 4 in x, -1 to 3 in y
  // and -2 to 0 in z, and the union below takes the outer limit on each axis.
  const std::vector<math::Bounds> boxes{{{0.f, 0.f, 0.f}, {2.f, 2.f, 2.f}}, {{3.f, 1.f, -1.f}, {2.f, 4.f, 2.f}}};
  const math::Bounds all = BoundsExtensions::GetBounds(boxes);
  EXPECT_EQ(all.min(), math::Vec3(-1.f, -1.f, -2.f));
  EXPECT_EQ(all.max(), math::Vec3(4.f, 3.f, 1.f));

  const math::Bounds box{{1.f, 5.f, 2.f}, {4.f, 10.f, 6.f}};
  // The rectangle starts at the box's low corner, x = 1 - 4 / 2 and y = 2 - 6 / 2, with z taking
  // the place of y; the height of the box is dropped.
  EXPECT_EQ(BoundsExtensions::ToRectXZ(box), (math::Rect{-1.f, -1.f, 4.f, 6.f}));

  const math::Rect r{0.f, 0.f, 4.f, 2.f};
  // The padding is the total added per axis, half of it on each side. The width grows from 4 to 6
  // while x moves back by 1, which is why the centre stays put.
  const math::Rect padded = RectExtensions::AddPadding(r, math::Vec2{2.f, 1.f});
  EXPECT_EQ(padded, (math::Rect{-1.f, -0.5f, 6.f, 3.f}));
  EXPECT_EQ(padded.center(), r.center());
  EXPECT_EQ(RectExtensions::AddPadding(r, 2.f), (math::Rect{-1.f, -1.f, 6.f, 4.f}));
}

TEST(LayerTest, ContainsLayerAndSingleLayer) {
  struct Case {
    int32_t mask, layer;
    bool contains;
  };
  const Case cases[] = {
      {0b1000, 3, true},  {0b1000, 2, false}, {-1, 0, true},
      {-1, 30, true},     {-1, 31, false},  // the sign bit never counts
      {0b1000, 35, true},                   // layer taken mod 32
      {0, 3, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LayerMaskExtensions::ContainsLayer(c.mask, c.layer), c.contains) << c.mask << " " << c.layer;

  SingleLayer layer;
  EXPECT_EQ(layer.LayerIndex(), 0);
  EXPECT_EQ(layer.Mask(), 1);
  layer.LayerIndex(8);
  EXPECT_EQ(layer.Mask(), 256);
  layer.LayerIndex(40);
  EXPECT_EQ(layer.LayerIndex(), 8);
  // A negative index is refused and the former value stays; wrapping mod 32 would have given 31.
  layer.LayerIndex(-1);
  EXPECT_EQ(layer.LayerIndex(), 8);
  // Layer 31 is a valid index, but its bit is the sign bit, so the mask is negative. Code that
  // tests a mask with "greater than zero" would miss it.
  layer.LayerIndex(31);
  EXPECT_EQ(layer.Mask(), INT32_MIN);
}

}  // namespace
