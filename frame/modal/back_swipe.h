#pragma once
// The arithmetic of the back swipe: dragging a screen away reveals the screen below it; on
// release the top screen closes or snaps back.
//
// Pointer positions and movements are in the units of the reference resolution.
#include "platform/math/math.h"

enum class DragAxis { Horizontal = 0, Vertical = 1 };

struct BackSwipe {
  BackSwipe() = delete;

  // The pointer's way along the axis since the drag began (upwards counts negative on the
  // vertical axis), as a share of the reference resolution on that axis; never below 0, not
  // limited above. 0 when the resolution on the axis is not positive.
  static float Progress(DragAxis axis, math::Vec2 start, math::Vec2 position, math::Vec2 referenceResolution);

  // Whether a release closes the screen. A pointer still moving decides by its direction
  // (backwards: right on the horizontal axis, down on the vertical one); a pointer at rest
  // closes when the progress is at least one half.
  static bool ShouldClose(DragAxis axis, math::Vec2 lastFrameMovement, float progress);
};
