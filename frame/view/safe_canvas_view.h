#pragma once
// SafeCanvasView: the root behaviour of the canvas templates ("Safe App Canvas", "Safe Game
// Canvas"). Its three areas are the views that screens, popups and overlays hang under: the
// unsafe background behind the safe area, the safe content area, and the unsafe foreground
// above everything. The template sets the three fields when it builds the canvas.
#include "frame/view/entity_view.h"

class SafeCanvasView : public EntityView {
 public:
  EntityView* UnsafeBackground = nullptr;
  EntityView* Content = nullptr;
  EntityView* UnsafeForeground = nullptr;
};
