/*
 * Hides or shows the heads-up display through a shared set of blocker keys. Initialisation creates
 * the sets empty; after that the modal system adds or removes its own key, and replacing the
 * component makes the linked views recompute their visibility. Other code can hold a key in the
 * same set, since the system touches none but its own.
 */
#include "frame/modal/game_ui.h"

#include "entity/game/contexts.h"
#include "entity/game/generated/Game.h"
#include "platform/engine/scene_object.h"

namespace {
using BlockerSet = std::unordered_set<const void*>;
}

void GameUiBlockersSystem::Initialize() { contexts_.game().ReplaceGameUiBlockers(std::make_shared<BlockerSet>()); }

void DefaultGameUiBlockersSystem::Initialize() {
  contexts_.game().ReplaceDefaultGameUiBlockers(std::make_shared<BlockerSet>());
}

GameUiModalStackBlockerSystem::GameUiModalStackBlockerSystem(Contexts& contexts)
    : ReactiveSystem(contexts.game().CreateCollector({
          GameMatcher::Modal().AddedOrRemoved(),
          GameMatcher::GameUiIgnoreModal().AddedOrRemoved(),
      })),
      game_(contexts.game()),
      openModals_(contexts.game().GetGroup(ecs::Matcher::AllOf({GameMatcher::ModalCategory()})
                                               .NoneOf({GameMatcher::GameUiIgnoreModal(), GameMatcher::Destroyed()}))) {
}

// Uses its own address as the key and looks at the group, not at the changed entities. Setting
// Destroyed is no trigger by itself; RemoveModalWhenDestroyedSystem turns it into a removal of
// Modal, which is one.
void GameUiModalStackBlockerSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  if (!game_.hasGameUiBlockers()) game_.ReplaceGameUiBlockers(std::make_shared<BlockerSet>());
  auto set = game_.gameUiBlockers().Value;
  if (!set) set = std::make_shared<BlockerSet>();
  // Both calls report whether the set really changed, so opening a second popup over the first
  // notifies nobody.
  const bool changed = openModals_.count() == 0 ? set->erase(this) > 0 : set->insert(this).second;
  if (changed) game_.ReplaceGameUiBlockers(set);
}

GameUiFeature::GameUiFeature(Contexts& contexts) : Feature("GameUiFeature") {
  Add(std::make_shared<GameUiBlockersSystem>(contexts));
  Add(std::make_shared<DefaultGameUiBlockersSystem>(contexts));
  Add(std::make_shared<GameUiModalStackBlockerSystem>(contexts));
}

void GameUiView::Link(Contexts& contexts, GameEntity* entity) {
  EntityView::Link(contexts, entity);
  entity->AddAnyGameUiBlockersListener(static_cast<IAnyGameUiBlockersListener*>(this));
  // The set may already hold a blocker at this point, and no notice would come for it.
  UpdateVisible();
}

void GameUiView::RemoveListeners(GameEntity* entity) {
  EntityView::RemoveListeners(entity);
  if (entity->hasAnyGameUiBlockersListener())
    entity->RemoveAnyGameUiBlockersListener(static_cast<IAnyGameUiBlockersListener*>(this), true);
}

void GameUiView::OnAnyGameUiBlockers(GameEntity*, const std::shared_ptr<BlockerSet>&) { UpdateVisible(); }

bool GameUiView::IsVisible() {
  if (contexts_ == nullptr) return true;
  GameContext& game = contexts_->game();
  if (!game.hasGameUiBlockers()) return true;
  const auto& set = game.gameUiBlockers().Value;
  return !set || set->empty();
}

void GameUiView::UpdateVisible() { sceneObject()->setActive(IsVisible()); }
