// The textures drawn by code: the star is upright, mirror-symmetric and centred in its square,
// so an icon that places it in the middle of a disc shows it in the middle; the close mark is
// a centred X whose arms end round, inside its square.
#include "platform/render/textures.h"

#include "platform/ui/graphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(BuiltinTextures, TheStarIsUprightSymmetricAndCentred) {
  const auto star = render::builtinTexture("UI/Star");
  ASSERT_TRUE(star);
  ASSERT_EQ(star->width, 128);
  ASSERT_EQ(star->height, 128);
  auto alpha = [&](int x, int y) { return star->at(x, y).a; };  // y from the bottom
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_NEAR(alpha(x, y), alpha(127 - x, y), 0.01f) << x << "," << y;
  EXPECT_GT(alpha(64, 64), 0.99f) << "the middle";
  EXPECT_GT(alpha(64, 118), 0.99f) << "the point at the top";
  EXPECT_GT(alpha(36, 18), 0.99f) << "the lower left point";
  EXPECT_LT(alpha(64, 8), 0.01f) << "the notch between the lower points";
  EXPECT_LT(alpha(4, 124), 0.01f) << "a corner";
  EXPECT_LT(alpha(4, 64), 0.01f) << "beside the star, under the left point";
  // The rows the star covers leave the same margin at the top and the bottom.
  int top = -1, bottom = -1;
  for (int y = 0; y < 128; ++y) {
    bool covered = false;
    for (int x = 0; x < 128; ++x) covered = covered || alpha(x, y) > 0.5f;
    if (covered && bottom < 0) bottom = y;
    if (covered) top = y;
  }
  ASSERT_GE(bottom, 0);
  EXPECT_LE(std::abs(bottom - (127 - top)), 1) << "rows " << bottom << " to " << top;
  EXPECT_LE(bottom, 4) << "the star fills its square";
}

TEST(BuiltinTextures, TheCloseMarkIsACentredXWithRoundEnds) {
  const auto cross = render::builtinTexture("UI/Cross");
  ASSERT_TRUE(cross);
  ASSERT_EQ(cross->width, 128);
  ASSERT_EQ(cross->height, 128);
  auto alpha = [&](int x, int y) { return cross->at(x, y).a; };
  // Symmetric under both mirrors and a quarter turn: the same X whichever way it is placed.
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      ASSERT_NEAR(alpha(x, y), alpha(127 - x, y), 0.01f) << x << "," << y;
      ASSERT_NEAR(alpha(x, y), alpha(y, 127 - x), 0.01f) << x << "," << y;
    }
  EXPECT_GT(alpha(64, 64), 0.99f) << "the crossing";
  EXPECT_GT(alpha(88, 88), 0.99f) << "along an arm";
  EXPECT_LT(alpha(64, 30), 0.01f) << "between two arms";
  EXPECT_LT(alpha(2, 2), 0.01f) << "the corner: the arms end inside the square";
  // The arm's end is round: straight out along the diagonal it reaches further than beside it.
  EXPECT_GT(alpha(99, 99), 0.5f) << "the tip, out along the diagonal";
  EXPECT_LT(alpha(106, 93), 0.5f) << "beside the tip, where a square end would have its corner";
  // The X spans most of its square (a close mark that reads at a glance when small).
  int left = 128;
  for (int x = 0; x < 128; ++x)
    if (alpha(x, 64 + 38) > 0.5f || alpha(x, 64 - 38) > 0.5f) left = std::min(left, x);
  EXPECT_LE(left, 30) << "the arms reach out to the sides";
}

}  // namespace
