/*
 * Turns changes of the TopModal flag into Show, Resume, Suspend or Hide calls, chosen by the
 * entity's ModalState at the time of the notice. ModalState therefore has to be up to date when
 * the listener runs. Destruction takes a separate path, where Cleanup waits for Hide to complete.
 */
#include "frame/modal/modal_entity_view.h"

#include "entity/game/generated/Game.h"
#include "platform/engine/scene_object.h"

void ModalEntityView::Link(Contexts& contexts, GameEntity* entity) {
  EntityView::Link(contexts, entity);
  entity->AddTopModalListener(static_cast<ITopModalListener*>(this));
  entity->AddTopModalRemovedListener(static_cast<ITopModalRemovedListener*>(this));
}

void ModalEntityView::RemoveListeners(GameEntity* entity) {
  EntityView::RemoveListeners(entity);
  if (entity->hasTopModalListener()) entity->RemoveTopModalListener(static_cast<ITopModalListener*>(this), true);
  if (entity->hasTopModalRemovedListener())
    entity->RemoveTopModalRemovedListener(static_cast<ITopModalRemovedListener*>(this), true);
}

void ModalEntityView::OnTopModal(GameEntity* entity) {
  if (entity->hasModalState() && entity->modalState().Value == ModalState::Resume) {
    Resume(nullptr);
  } else {
    // A missing ModalState also counts as a first showing.
    Show(nullptr);
  }
}

void ModalEntityView::OnTopModalRemoved(GameEntity* entity) {
  if (entity->hasModalState() && entity->modalState().Value == ModalState::Suspend) {
    Suspend(nullptr);
  } else if (entity->isDestroyed()) {
    // The Destroyed notice hides and cleans up.
  } else {
    Hide(nullptr);
  }
}

void ModalEntityView::OnDestroyed(GameEntity* entity) {
  // Read now, because an animated Hide may run the callback later, when the entity's flags may no
  // longer hold.
  const bool pooled = entity->isPooled();
  Hide([pooled](ModalEntityView* view) { view->Cleanup(pooled); });
}

void ModalEntityView::Show(Completion onComplete) {
  sceneObject()->setActive(true);
  if (onComplete) onComplete(this);
}

void ModalEntityView::Resume(Completion onComplete) {
  sceneObject()->setActive(true);
  if (onComplete) onComplete(this);
}

// An override must call onComplete once at its end, or the view of a destroyed entity is never
// cleaned up.
void ModalEntityView::Hide(Completion onComplete) {
  sceneObject()->setActive(false);
  if (onComplete) onComplete(this);
}

void ModalEntityView::Suspend(Completion onComplete) {
  sceneObject()->setActive(false);
  if (onComplete) onComplete(this);
}
