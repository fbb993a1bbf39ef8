/*
 * Queues fed events and replays them once per frame into held state and that frame's event lists.
 * Only the press filter is asked at feeding time, so pointers are tracked twice: fedDown_ and
 * taken_ follow what was fed, pointers_ what has been applied. beginFrame() drops the last frame's
 * results before replaying, while held keys, held pointers and last positions carry over.
 */
#include "platform/engine/input.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace engine {

void Input::feedPointerDown(int id, math::Vec2 p) {
  if (taken_.count(id) > 0) return;  // the filter still holds this pointer's press
  // A repeated down of a held pointer is noise the frame drops; the filter is asked only
  // about new presses, since taking one acts (an advert click).
  if (fedDown_.count(id) == 0 && pressFilter_ && pressFilter_(p)) {
    taken_.insert(id);
    return;
  }
  fedDown_.insert(id);
  queue_.push_back({Raw::PointerDown, id, p});
}
void Input::feedPointerMove(int id, math::Vec2 p) {
  if (taken_.count(id) > 0) return;
  queue_.push_back({Raw::PointerMove, id, p});
}
void Input::feedPointerUp(int id, math::Vec2 p) {
  // The release ends the filter's hold, so this pointer's next press is offered to it afresh.
  if (taken_.erase(id) > 0) return;
  fedDown_.erase(id);
  queue_.push_back({Raw::PointerUp, id, p});
}
void Input::feedClick(math::Vec2 p, int id) {
  feedPointerDown(id, p);
  feedPointerUp(id, p);
}
void Input::feedKeyDown(Key key) { queue_.push_back({Raw::KeyDown, 0, {}, key}); }
void Input::feedKeyUp(Key key) { queue_.push_back({Raw::KeyUp, 0, {}, key}); }
void Input::feedKeyPress(Key key) {
  feedKeyDown(key);
  feedKeyUp(key);
}

void Input::feedText(std::string utf8) {
  if (utf8.empty()) return;
  // The key only fills its place in the aggregate; apply() reads nothing but the edit for
  // Raw::Text.
  queue_.push_back({Raw::Text, 0, {}, Key::Escape, TextEdit{TextEdit::Kind::Insert, std::move(utf8)}});
}
void Input::feedTextErase() { queue_.push_back({Raw::Text, 0, {}, Key::Escape, TextEdit{TextEdit::Kind::Erase, {}}}); }
void Input::feedTextSubmit() {
  queue_.push_back({Raw::Text, 0, {}, Key::Escape, TextEdit{TextEdit::Kind::Submit, {}}});
}

void Input::beginFrame() {
  events_.clear();
  textEdits_.clear();
  keysDown_.clear();
  keysUp_.clear();
  // Taken out whole, then cleared, because a moved-from vector's contents are unspecified.
  auto queue = std::move(queue_);
  queue_.clear();
  for (const auto& e : queue) apply(e);
}

// Nothing is reported as released: no Up, Click or DragEnd follows, and a release fed later finds
// no pointer or key and is ignored. Last positions stay.
void Input::releaseAll() {
  queue_.clear();
  pointers_.clear();
  fedDown_.clear();
  taken_.clear();
  keysHeld_.clear();
}

void Input::apply(const RawEvent& e) {
  switch (e.kind) {
    case Raw::Text:
      textEdits_.push_back(e.edit);
      return;
    case Raw::KeyDown:
      // A repeated down of a held key is no new press. Down and up in one frame set both keysDown_
      // and keysUp_, though keyHeld() is then false.
      if (keysHeld_.insert(e.key).second) keysDown_.insert(e.key);
      return;
    case Raw::KeyUp:
      if (keysHeld_.erase(e.key) > 0) keysUp_.insert(e.key);
      return;
    case Raw::PointerDown: {
      if (pointers_.count(e.pointerId)) return;  // already down: a repeated down is noise
      pointers_[e.pointerId] = Pointer{e.position, e.position, false};
      lastPositions_[e.pointerId] = e.position;
      events_.push_back({PointerPhase::Down, e.pointerId, e.position, e.position, {0.f, 0.f}, true});
      return;
    }
    case Raw::PointerMove: {
      auto last = lastPositions_.find(e.pointerId);
      // With no earlier position the delta comes out as zero.
      const math::Vec2 previous = last != lastPositions_.end() ? last->second : e.position;
      lastPositions_[e.pointerId] = e.position;
      auto it = pointers_.find(e.pointerId);
      if (it == pointers_.end()) {  // hovering
        events_.push_back({PointerPhase::Move, e.pointerId, e.position, e.position, e.position - previous, false});
        return;
      }
      Pointer& p = it->second;
      const math::Vec2 delta = e.position - p.last;
      events_.push_back({PointerPhase::Move, e.pointerId, e.position, p.press, delta, true});
      // With the threshold at 10, a press at (100, 100) moved to (106, 108) is exactly 10 away and
      // yields Move, DragBegin and Drag. The last test matters at threshold 0, where a move on the
      // spot would otherwise start a drag.
      if (!p.dragging && glm::distance(e.position, p.press) >= dragThreshold_ && e.position != p.press) {
        p.dragging = true;
        events_.push_back({PointerPhase::DragBegin, e.pointerId, e.position, p.press, delta, true});
      }
      if (p.dragging) events_.push_back({PointerPhase::Drag, e.pointerId, e.position, p.press, delta, true});
      p.last = e.position;
      return;
    }
    case Raw::PointerUp: {
      auto it = pointers_.find(e.pointerId);
      if (it == pointers_.end()) return;
      // Copied, since erasing the entry would leave a reference dangling. Only moves start a drag,
      // so a release away from the press with no move between is still a Click.
      const Pointer p = it->second;
      pointers_.erase(it);
      lastPositions_[e.pointerId] = e.position;
      const math::Vec2 delta = e.position - p.last;
      events_.push_back({PointerPhase::Up, e.pointerId, e.position, p.press, delta});
      if (p.dragging)
        events_.push_back({PointerPhase::DragEnd, e.pointerId, e.position, p.press, delta});
      else
        events_.push_back({PointerPhase::Click, e.pointerId, e.position, p.press, delta});
      return;
    }
  }
}

bool Input::hasEvent(PointerPhase phase, int id) const {
  return std::any_of(events_.begin(), events_.end(),
                     [&](const PointerEvent& e) { return e.phase == phase && e.pointerId == id; });
}

bool Input::pointerWentDown(int id) const { return hasEvent(PointerPhase::Down, id); }
bool Input::pointerWentUp(int id) const { return hasEvent(PointerPhase::Up, id); }
bool Input::pointerClicked(int id) const { return hasEvent(PointerPhase::Click, id); }

bool Input::pointerDragging(int id) const {
  auto it = pointers_.find(id);
  // The pointer is already gone from pointers_ in the frame its drag ends; the DragEnd event keeps
  // the answer true for that frame.
  return (it != pointers_.end() && it->second.dragging) || hasEvent(PointerPhase::DragEnd, id);
}

bool Input::anyPointerWentDown() const {
  return std::any_of(events_.begin(), events_.end(),
                     [](const PointerEvent& e) { return e.phase == PointerPhase::Down; });
}

std::optional<math::Vec2> Input::pointerPosition(int id) const {
  auto it = lastPositions_.find(id);
  if (it == lastPositions_.end()) return std::nullopt;
  return it->second;
}

}  // namespace engine
