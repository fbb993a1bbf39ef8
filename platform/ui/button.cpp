/*
 * Tracks whether a pointer holds the button down and runs the click listeners. Interactability is
 * asked again at the click, so switching it off between press and release suppresses the click.
 */
#include "platform/ui/button.h"

#include "platform/ui/event_system.h"

namespace ui {

bool Button::isInteractable() const { return interactable_ && interactableInHierarchy(sceneObject()); }

void Button::onPointerDown(PointerEventData&) { pressed_ = isInteractable(); }

void Button::onPointerUp(PointerEventData&) { pressed_ = false; }

void Button::onPointerClick(PointerEventData&) {
  if (!isActiveAndEnabled() || !isInteractable()) return;
  onClick_.invoke("button click");
}

}  // namespace ui
