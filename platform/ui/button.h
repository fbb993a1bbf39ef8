#pragma once
// A plain button: its click listeners run on a pointer click (a press and a release over
// it) while it is active, enabled and interactable, canvas groups included.
#include "platform/engine/behaviour.h"
#include "platform/engine/callbacks.h"
#include "platform/ui/events.h"

namespace ui {

class Button : public engine::Behaviour,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
 public:
  bool interactable() const { return interactable_; }
  void setInteractable(bool v) { interactable_ = v; }
  // Own flag and the canvas groups above.
  bool isInteractable() const;
  // Held down by a pointer that has not been released or dragged away yet.
  bool isPressed() const { return pressed_; }

  engine::CallbackList<>& onClick() { return onClick_; }

  void onPointerDown(PointerEventData& e) override;
  void onPointerUp(PointerEventData& e) override;
  void onPointerClick(PointerEventData& e) override;

 protected:
  void onDisable() override { pressed_ = false; }

 private:
  bool interactable_ = true;
  bool pressed_ = false;
  engine::CallbackList<> onClick_;
};

}  // namespace ui
