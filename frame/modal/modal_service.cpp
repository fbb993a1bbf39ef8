#include "frame/modal/modal_service.h"

#include "entity/game/contexts.h"
#include "entity/game/generated/Game.h"

ModalService::ModalService(Contexts& contexts)
    : group_(contexts.game().GetGroup(
          ecs::Matcher::AllOf({GameMatcher::ModalCategory()}).NoneOf({GameMatcher::Destroyed()}))) {}

void ModalService::CloseAllModals(ModalCategory category) {
  group_.GetEntities(buffer_);
  // Setting Destroyed takes the entity out of the group; the buffer is a copy.
  for (GameEntity* e : buffer_) {
    if (e->modalCategory().Value == category) e->isDestroyed(true);
  }
}
