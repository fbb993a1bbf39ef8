/*
 * Checks that the four edge setters treat their value as an inset from the parent's edge and that
 * each changes a single component of the rect's offsets.
 */
#include "frame/util/rect_transform_extensions.h"

#include "platform/engine/engine.h"

#include <gtest/gtest.h>

namespace {

TEST(RectTransformExtensionsTest, EachEdgeMovesOnlyItsOffset) {
  engine::Engine engine;
  ui::RectTransform& rect = engine.scene().create("panel").addComponent<ui::RectTransform>();
  rect.stretchToParent();
  struct Case {
    void (*set)(ui::RectTransform&, float);
    math::Vec2 offsetMin, offsetMax;
  };
  // Left and bottom go into offsetMin as given, right and top into offsetMax negated, so a
  // positive 10 moves each edge inwards.
  const Case cases[] = {
      {RectTransformExtensions::SetLeft, {10.f, 0.f}, {0.f, 0.f}},
      {RectTransformExtensions::SetRight, {0.f, 0.f}, {-10.f, 0.f}},
      {RectTransformExtensions::SetTop, {0.f, 0.f}, {0.f, -10.f}},
      {RectTransformExtensions::SetBottom, {0.f, 10.f}, {0.f, 0.f}},
  };
  for (const auto& c : cases) {
    // Puts the offsets back to zero; otherwise the inset of the previous case would still be
    // there.
    rect.stretchToParent();
    c.set(rect, 10.f);
    EXPECT_EQ(rect.offsetMin(), c.offsetMin);
    EXPECT_EQ(rect.offsetMax(), c.offsetMax);
  }
  // Edges combine: an inset of 5 on every side.
  rect.stretchToParent();
  RectTransformExtensions::SetLeft(rect, 5.f);
  RectTransformExtensions::SetRight(rect, 5.f);
  RectTransformExtensions::SetTop(rect, 5.f);
  RectTransformExtensions::SetBottom(rect, 5.f);
  EXPECT_EQ(rect.offsetMin(), math::Vec2(5.f, 5.f));
  EXPECT_EQ(rect.offsetMax(), math::Vec2(-5.f, -5.f));
}

}  // namespace
