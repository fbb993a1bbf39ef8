/*
 * Resolves anchored rectangles against a parent, converts between corner offsets and the stored
 * size and position, and derives canvas scales from screen sizes. The offset setters measure the
 * change with the matching getter, then adjust sizeDelta and anchoredPosition together. Nothing
 * here keeps state.
 */
#include "platform/ui/geometry.h"

#include <algorithm>
#include <cmath>

namespace ui {

RectPlacement placeRect(const math::Rect& parent, const RectParams& s) {
  const math::Vec2 parentMin{parent.x, parent.y};
  const math::Vec2 parentSize{parent.width, parent.height};
  const math::Vec2 anchorMinPt = parentMin + parentSize * s.anchorMin;
  const math::Vec2 anchorMaxPt = parentMin + parentSize * s.anchorMax;

  RectPlacement p;
  p.size = (anchorMaxPt - anchorMinPt) + s.sizeDelta;
  // With a parent from 0 to 200, anchors 0 and 1, pivot 0.5 and sizeDelta -20, the size is 180,
  // the pivot sits at 100 and the rectangle starts at 10.
  p.pivotPosition = anchorMinPt + (anchorMaxPt - anchorMinPt) * s.pivot + s.anchoredPosition;
  const math::Vec2 localMin = -s.pivot * p.size;
  p.local = {localMin.x, localMin.y, p.size.x, p.size.y};
  p.inParent = {p.pivotPosition.x + localMin.x, p.pivotPosition.y + localMin.y, p.size.x, p.size.y};
  return p;
}

math::Vec2 offsetMinOf(const RectParams& s) { return s.anchoredPosition - s.sizeDelta * s.pivot; }

math::Vec2 offsetMaxOf(const RectParams& s) { return s.anchoredPosition + s.sizeDelta * (math::Vec2(1.f) - s.pivot); }

void setOffsetMin(RectParams& s, math::Vec2 offset) {
  const math::Vec2 d = offset - offsetMinOf(s);
  s.sizeDelta -= d;
  // With d = 10 and pivot 0.25, the size shrinks by 10 and the position moves 7.5, which leaves
  // the upper corner in place.
  s.anchoredPosition += d * (math::Vec2(1.f) - s.pivot);
}

void setOffsetMax(RectParams& s, math::Vec2 offset) {
  const math::Vec2 d = offset - offsetMaxOf(s);
  s.sizeDelta += d;
  s.anchoredPosition += d * s.pivot;
}

float scaleWithScreenSize(math::Vec2 screen, math::Vec2 reference, float match) {
  // The negated test also catches NaN sizes.
  if (!(screen.x > 0.f && screen.y > 0.f && reference.x > 0.f && reference.y > 0.f)) return 1.f;
  match = std::clamp(match, 0.f, 1.f);
  const float logWidth = std::log2(screen.x / reference.x);
  const float logHeight = std::log2(screen.y / reference.y);
  // Ratios 2 and 0.5 at match 0.5 cancel out to 1; a plain average would give 1.25.
  return std::exp2(logWidth + (logHeight - logWidth) * match);
}

float expandToScreen(math::Vec2 screen, math::Vec2 reference) {
  if (!(screen.x > 0.f && screen.y > 0.f && reference.x > 0.f && reference.y > 0.f)) return 1.f;
  return std::min(screen.x / reference.x, screen.y / reference.y);
}

}  // namespace ui
