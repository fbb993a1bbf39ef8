#pragma once
// Pointer events of the UI and the handler interfaces behaviours implement to receive them.
//
// The event system (event_system.h) calls handlers on the main thread, from its update. A
// handler may activate, deactivate or destroy objects (also the one it sits on), add or
// remove behaviours and start tweens; the event system re-checks its targets through
// handles. A handler that throws is logged and the remaining events still go out.
//
// Routing: down, up, click, begin drag, drag and end drag go to the nearest object, from the
// hit object up through its ancestors, that has an active and enabled behaviour handling
// that event; every such behaviour on that object gets it, in component order. Enter and
// exit go to each object the pointer comes onto or leaves, ancestors included.
#include "platform/engine/object.h"
#include "platform/engine/scene_object.h"
#include "platform/math/math.h"

#include <vector>

namespace ui {

class Graphic;

struct PointerEventData {
  int pointerId = 0;
  math::Vec2 position{0.f, 0.f};       // screen pixels, origin at the bottom left
  math::Vec2 delta{0.f, 0.f};          // movement since the previous frame
  math::Vec2 pressPosition{0.f, 0.f};  // where the pointer went down
  bool pressed = false;
  bool dragging = false;
  bool eligibleForClick = false;

  // What the pointer is over now (the topmost graphic's object).
  engine::Handle<engine::SceneObject> hovered;
  const Graphic* hoveredGraphic = nullptr;  // valid during the current dispatch only
  // The object that took the press (the one whose down handler ran, or that will get the
  // click), and the object that was hit at the press.
  engine::Handle<engine::SceneObject> pointerPress;
  engine::Handle<engine::SceneObject> rawPointerPress;
  // The object that receives the drag events of this press.
  engine::Handle<engine::SceneObject> pointerDrag;
  // The object the pointer is entered on (the hit object), and every object that has had
  // an enter without its exit yet (the hit object and its ancestors).
  engine::Handle<engine::SceneObject> pointerEnter;
  std::vector<engine::Handle<engine::SceneObject>> hoveredObjects;
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void onPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void onPointerUp(PointerEventData& e) = 0;
};
// A press and a release over the same handler, with no drag taken by another object between.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void onPointerClick(PointerEventData& e) = 0;
};
class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void onPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void onPointerExit(PointerEventData& e) = 0;
};
// Drag begins once the pressed pointer has moved the drag threshold from where it went down.
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void onBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void onDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void onEndDrag(PointerEventData& e) = 0;
};

}  // namespace ui
