#pragma once
// A scroll view: a content rectangle moved inside a viewport by dragging, along the axes
// that are switched on, and held so that the content never leaves a gap at the viewport's
// edges (content smaller than the viewport rests where its pivot puts it).
//
// The normalized position is 0 with the content's left (bottom) edge at the viewport's left
// (bottom) edge and 1 with its right (top) edge at the viewport's right (top) edge.
#include "platform/engine/behaviour.h"
#include "platform/math/math.h"
#include "platform/ui/events.h"

namespace ui {

class RectTransform;

class ScrollRect : public engine::Behaviour, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  RectTransform* content() const { return content_.get(); }
  void setContent(RectTransform* c) { content_ = c; }
  // The visible area; its own rectangle when not set.
  RectTransform* viewport() const;
  void setViewport(RectTransform* v) { viewport_ = v; }

  bool horizontal() const { return horizontal_; }
  void setHorizontal(bool v) { horizontal_ = v; }
  bool vertical() const { return vertical_; }
  void setVertical(bool v) { vertical_ = v; }

  math::Vec2 normalizedPosition() const;
  void setNormalizedPosition(math::Vec2 p);  // clamped to [0, 1]
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void setVerticalNormalizedPosition(float v);
  void setHorizontalNormalizedPosition(float v);

  // Moves the content back inside its limits (after the content or viewport changed size).
  void clampContent();
  bool isDragging() const { return dragging_; }

  void onBeginDrag(PointerEventData& e) override;
  void onDrag(PointerEventData& e) override;
  void onEndDrag(PointerEventData& e) override;

 protected:
  void onDisable() override { dragging_ = false; }

 private:
  // Content bounds and viewport bounds in the viewport's local space.
  bool bounds(math::Rect& content, math::Rect& view) const;
  void moveContentBy(math::Vec2 delta);  // in viewport space, then clamped

  engine::Handle<RectTransform> content_;
  engine::Handle<RectTransform> viewport_;
  bool horizontal_ = true;
  bool vertical_ = true;
  bool dragging_ = false;
  math::Vec2 pointerStart_{};  // viewport space
  math::Vec2 contentStart_{};  // the content's anchored position
};

}  // namespace ui
