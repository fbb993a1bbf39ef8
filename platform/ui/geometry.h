#pragma once
// The arithmetic of UI rectangles, free of scene objects: where a rect transform lands in
// its parent's rectangle, and the scale a canvas scaler gives for a screen.
//
// Conventions: y points up; a rectangle's local space has its origin at the pivot; anchors
// and pivots are fractions of the parent's (own) size, (0, 0) the lower-left corner.
#include "platform/math/math.h"

namespace ui {

struct RectParams {
  math::Vec2 anchorMin{0.5f, 0.5f};
  math::Vec2 anchorMax{0.5f, 0.5f};
  math::Vec2 pivot{0.5f, 0.5f};
  math::Vec2 anchoredPosition{0.f, 0.f};
  math::Vec2 sizeDelta{100.f, 100.f};
};

struct RectPlacement {
  math::Vec2 size{};           // the rectangle's size
  math::Vec2 pivotPosition{};  // where the pivot sits in the parent's local space
  math::Rect local;            // the rectangle in its own space (relative to the pivot)
  math::Rect inParent;         // the rectangle in the parent's space, before scale and rotation
};

// `parent` is the parent's rectangle in the parent's own space.
RectPlacement placeRect(const math::Rect& parent, const RectParams& params);

// Offsets of the lower-left and upper-right corners from their anchors.
math::Vec2 offsetMinOf(const RectParams& params);
math::Vec2 offsetMaxOf(const RectParams& params);
// Move one corner to the given offset from its anchor; the other corner stays.
void setOffsetMin(RectParams& params, math::Vec2 offset);
void setOffsetMax(RectParams& params, math::Vec2 offset);

// Scale of a canvas that scales with the screen: the width ratio and the height ratio of
// screen to reference, blended in log space by `match` (0: width only, 1: height only).
// Degenerate sizes give 1.
float scaleWithScreenSize(math::Vec2 screen, math::Vec2 reference, float match);
// The largest scale at which the whole reference rectangle fits the screen; 1 for an empty
// screen or reference.
float expandToScreen(math::Vec2 screen, math::Vec2 reference);

}  // namespace ui
