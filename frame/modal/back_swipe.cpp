/*
 * Measures a drag along one axis as a share of the screen and decides from the last movement, or
 * failing that from the share, whether a release closes.
 */
#include "frame/modal/back_swipe.h"

namespace {

float Along(DragAxis axis, math::Vec2 v) { return axis == DragAxis::Horizontal ? v.x : v.y; }

}  // namespace

float BackSwipe::Progress(DragAxis axis, math::Vec2 start, math::Vec2 position, math::Vec2 referenceResolution) {
  const float size = Along(axis, referenceResolution);
  if (!(size > 0.f)) return 0.f;
  float way = Along(axis, position) - Along(axis, start);
  // With a reference height of 1920, a drag from y 1500 to 540 gives -960, turned to 960 and so
  // 0.5.
  if (axis == DragAxis::Vertical) way = -way;
  const float progress = way / size;
  return progress > 0.f ? progress : 0.f;
}

bool BackSwipe::ShouldClose(DragAxis axis, math::Vec2 lastFrameMovement, float progress) {
  const float movement = Along(axis, lastFrameMovement);
  if (movement != 0.f) return axis == DragAxis::Horizontal ? movement > 0.f : movement < 0.f;
  return progress >= 0.5f;
}
