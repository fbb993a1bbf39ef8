/*
 * Keeps a content rectangle positioned inside a viewport, driven either by drag events or by a
 * normalized position. The limits are worked out in the viewport's local space: bounds() brings
 * the content rectangle there, an offset is computed per axis, and moveContentBy() converts it to
 * the space of the content's anchored position. Dragging and setNormalizedPosition() both move
 * first and call clampContent() afterwards, which measures the bounds afresh.
 */
#include "platform/ui/scroll_view.h"

#include "platform/ui/rect_transform.h"

#include <glm/mat4x4.hpp>

#include <algorithm>

namespace ui {

namespace {

// All four corners are transformed, because under rotation any of them can become an extreme; the
// result is the axis-aligned box around them.
math::Rect boundsIn(const glm::mat4& m, const math::Rect& r) {
  const math::Vec2 pts[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
  math::Vec2 lo(1e30f), hi(-1e30f);
  for (const auto& p : pts) {
    const math::Vec2 q(m * glm::vec4(p, 0.f, 1.f));
    lo = glm::min(lo, q);
    hi = glm::max(hi, q);
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

float minOf(const math::Rect& r, int a) { return a == 0 ? r.xMin() : r.yMin(); }
float maxOf(const math::Rect& r, int a) { return a == 0 ? r.xMax() : r.yMax(); }
float sizeOf(const math::Rect& r, int a) { return a == 0 ? r.width : r.height; }

}  // namespace

RectTransform* ScrollRect::viewport() const {
  if (RectTransform* v = viewport_.get()) return v;
  return rectOf(sceneObject());
}

bool ScrollRect::bounds(math::Rect& content, math::Rect& view) const {
  const RectTransform* c = content_.get();
  const RectTransform* v = viewport();
  if (!c || !v) return false;
  const glm::mat4 toView = glm::inverse(v->localToScreen()) * c->localToScreen();
  content = boundsIn(toView, c->rect());
  view = v->rect();
  return std::isfinite(content.x) && std::isfinite(content.y);
}

// Applies the delta unclamped; limits are left to the callers, since clampContent() itself moves
// the content through here.
void ScrollRect::moveContentBy(math::Vec2 delta) {
  RectTransform* c = content_.get();
  const RectTransform* v = viewport();
  if (!c || !v || (delta.x == 0.f && delta.y == 0.f)) return;
  // Viewport space -> the space of the content's parent, where its anchored position lives.
  glm::mat4 parentToScreen(1.f);
  if (const RectTransform* p = c->parentRect()) parentToScreen = p->localToScreen();
  // The delta has w = 0, so it is treated as a direction: rotation and scale apply, translation
  // drops out.
  const glm::vec4 d = glm::inverse(parentToScreen) * v->localToScreen() * glm::vec4(delta, 0.f, 0.f);
  if (!std::isfinite(d.x) || !std::isfinite(d.y)) return;
  c->setAnchoredPosition(c->anchoredPosition() + math::Vec2(d.x, d.y));
}

void ScrollRect::clampContent() {
  math::Rect content, view;
  if (!bounds(content, view)) return;
  const math::Vec2 pivot = content_->pivot();
  math::Vec2 offset(0.f);
  for (int a = 0; a < 2; ++a) {
    const float cs = sizeOf(content, a), vs = sizeOf(view, a);
    if (cs <= vs) {
      // Content that fits is placed by its pivot: 60 wide in a view from 0 to 100 with pivot 0.5,
      // its left edge goes to 0 + 40 * 0.5 = 20.
      offset[a] = minOf(view, a) + (vs - cs) * pivot[a] - minOf(content, a);
    } else if (minOf(content, a) > minOf(view, a)) {
      offset[a] = minOf(view, a) - minOf(content, a);
    } else if (maxOf(content, a) < maxOf(view, a)) {
      offset[a] = maxOf(view, a) - maxOf(content, a);
    }
  }
  moveContentBy(offset);
}

math::Vec2 ScrollRect::normalizedPosition() const {
  math::Rect content, view;
  if (!bounds(content, view)) return {0.f, 0.f};
  math::Vec2 out(0.f);
  for (int a = 0; a < 2; ++a) {
    const float free = sizeOf(content, a) - sizeOf(view, a);
    if (free <= 0.f) {
      out[a] = minOf(view, a) > minOf(content, a) ? 1.f : 0.f;
    } else {
      // With the view from 0 to 100 and content 300 wide starting at -50, free is 200 and the
      // result is 50 / 200 = 0.25.
      out[a] = std::clamp((minOf(view, a) - minOf(content, a)) / free, 0.f, 1.f);
    }
  }
  return out;
}

void ScrollRect::setNormalizedPosition(math::Vec2 p) {
  math::Rect content, view;
  if (!bounds(content, view)) return;
  math::Vec2 offset(0.f);
  for (int a = 0; a < 2; ++a) {
    const float free = sizeOf(content, a) - sizeOf(view, a);
    // No room to scroll on this axis, so it is left to clampContent() below.
    if (free <= 0.f) continue;
    const float targetMin = minOf(view, a) - std::clamp(p[a], 0.f, 1.f) * free;
    offset[a] = targetMin - minOf(content, a);
  }
  moveContentBy(offset);
  clampContent();
}

void ScrollRect::setVerticalNormalizedPosition(float v) { setNormalizedPosition({normalizedPosition().x, v}); }

void ScrollRect::setHorizontalNormalizedPosition(float h) { setNormalizedPosition({h, normalizedPosition().y}); }

void ScrollRect::onBeginDrag(PointerEventData& e) {
  RectTransform* c = content_.get();
  const RectTransform* v = viewport();
  if (!c || !v) return;
  const auto local = v->screenToLocal(e.position);
  if (!local) return;
  dragging_ = true;
  pointerStart_ = *local;
  contentStart_ = c->anchoredPosition();
}

void ScrollRect::onDrag(PointerEventData& e) {
  RectTransform* c = content_.get();
  const RectTransform* v = viewport();
  if (!dragging_ || !c || !v) return;
  const auto local = v->screenToLocal(e.position);
  if (!local) return;
  math::Vec2 delta = *local - pointerStart_;
  if (!horizontal_) delta.x = 0.f;
  if (!vertical_) delta.y = 0.f;
  // Each event restarts from the position at the drag's beginning, because delta is the whole
  // distance since then. Pointer offsets of 30 and then 50 give 50, not 80.
  c->setAnchoredPosition(contentStart_);
  moveContentBy(delta);
  clampContent();
}

void ScrollRect::onEndDrag(PointerEventData&) { dragging_ = false; }

}  // namespace ui
