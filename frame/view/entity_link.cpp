/*
 * Binds a scene object to one entity and keeps that entity retained for as long as the link lasts.
 * Link and Unlink must use the same owner and tag, so that the release matches the retain.
 */
#include "frame/view/entity_link.h"

#include "entity/game/generated.h"
#include "platform/engine/scene_object.h"

EntityLink& EntityLink::Of(engine::SceneObject& object) {
  if (auto* link = object.getComponent<EntityLink>()) return *link;
  return object.addComponent<EntityLink>();
}

void EntityLink::Link(GameEntity* entity) {
  // Checked before the null test, so a linked object refuses even a null entity; call Unlink
  // first.
  if (entity_ != nullptr) {
    throw EntityLinkError("EntityLink of \"" + sceneObject().name() + "\" is already linked to " + entity_->Describe() +
                          "; cannot link it to " + (entity ? entity->Describe() : std::string("nothing")));
  }
  if (entity == nullptr) return;
  entity->Retain(this, "EntityLink");
  entity_ = entity;
}

void EntityLink::Unlink() {
  if (entity_ == nullptr) return;
  GameEntity* entity = entity_;
  // Cleared before the release, so a nested call to Unlink finds nothing and can't release twice.
  entity_ = nullptr;
  entity->Release(this, "EntityLink");
}
