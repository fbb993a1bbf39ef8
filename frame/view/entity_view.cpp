/*
 * Ties a view to its entity from Link until the entity is destroyed, then returns the view to its
 * object pool or destroys its scene object. Link activates the object, retains the entity through
 * EntityLink and registers for its destruction; OnDestroyed leads to Cleanup, which undoes the
 * link. Unlink detaches the view without pooling or destroying it, and onDestroy covers an object
 * that goes away first.
 */
#include "frame/view/entity_view.h"

#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/view/entity_link.h"
#include "platform/ecs/logging.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"

// The deleter does nothing: self_ lets a pool hold the view as a shared pointer while the view's
// lifetime stays with its scene object.
EntityView::EntityView() : self_(static_cast<IView*>(this), [](IView*) {}) {}

EntityView::~EntityView() = default;

const std::string& EntityView::name() const { return engine::Behaviour::sceneObject().name(); }

void EntityView::name(const std::string& value) { engine::Behaviour::sceneObject().setName(value); }

engine::SceneObject* EntityView::sceneObject() const { return &engine::Behaviour::sceneObject(); }

void EntityView::Link(Contexts& contexts, GameEntity* entity) {
  linkedEntity_ = entity;
  contexts_ = &contexts;
  engine::SceneObject& object = engine::Behaviour::sceneObject();
  // A view taken from a pool was made inactive by Cleanup and has to be switched on again.
  object.setActive(true);
  EntityLink::Of(object).Link(entity);
  entity->AddGameDestroyedListener(static_cast<IGameDestroyedListener*>(this));
}

void EntityView::RemoveListeners(GameEntity* entity) {
  if (entity->hasGameDestroyedListener()) {
    entity->RemoveGameDestroyedListener(static_cast<IGameDestroyedListener*>(this), true);
  }
}

void EntityView::Unlink() {
  if (linkedEntity_ != nullptr) {
    // Listeners are removed only from an enabled entity; one that is already destroyed is left
    // alone.
    if (linkedEntity_->isEnabled()) RemoveListeners(linkedEntity_);
    linkedEntity_ = nullptr;
  }
  if (auto* link = engine::Behaviour::sceneObject().getComponent<EntityLink>(); link && link->isLinked()) {
    link->Unlink();
  }
}

// The pooled flag is read before Cleanup releases the entity, since after the release it may be
// reused.
void EntityView::OnDestroyed(GameEntity* entity) { Cleanup(entity->isPooled()); }

void EntityView::Cleanup(bool isPooled) {
  engine::SceneObject& object = engine::Behaviour::sceneObject();
  // Must come before the push: a pooled view that was still linked would make EntityLink throw at
  // its next Link.
  if (auto* link = object.getComponent<EntityLink>()) link->Unlink();
  linkedEntity_ = nullptr;
  if (isPooled && contexts_ != nullptr) {
    // The pool is looked up by the object's name, so renaming a pooled view breaks its way back.
    GameEntity* poolEntity = ContextsExtensions::GetEntityWithObjectPool(contexts_->game(), name());
    if (poolEntity != nullptr && poolEntity->hasObjectPool() && poolEntity->objectPool().Value) {
      // Switched off before the push, so the pool receives an inactive view.
      object.setActive(false);
      poolEntity->objectPool().Value->Push(self_);
      return;
    }
    // The pool went away (a game switch drained and destroyed it while this view was still
    // hiding): nothing can take the view back, so it goes like an unpooled one.
    ecs::GetLogger("EntityView").Debugf("No pool \"{}\" left for a pooled view; destroying it", name());
  }
  object.scene().destroy(&object);
}

void EntityView::onDestroy() {
  // EntityLink releases the entity in its own onDestroy, so only the listener is removed here.
  if (linkedEntity_ != nullptr && linkedEntity_->isEnabled()) RemoveListeners(linkedEntity_);
  linkedEntity_ = nullptr;
}

std::shared_ptr<IView> ViewPointerOf(IView* view) {
  if (view == nullptr) return nullptr;
  if (auto* entityView = dynamic_cast<EntityView*>(view)) return entityView->ViewPointer();
  // Other kinds of view get a pointer that doesn't own them, so the caller must see that the view
  // outlives it.
  return std::shared_ptr<IView>(view, [](IView*) {});
}
