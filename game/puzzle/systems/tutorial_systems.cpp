/*
 * Runs the tutorial finger as a chain of reactive systems that talk through components of the game
 * context and do not call each other. TutorialSystem picks a block and writes its position to
 * TutorialTap; the first such write makes TutorialAddSystem create the finger view, and a pick
 * makes TutorialStepSystem take TutorialTap away again. Reaching the configured level sets
 * TutorialComplete, which is written to the user settings, stops the targeting and lets
 * TutorialRemoveSystem destroy the finger.
 */
#include "game/puzzle/systems/tutorial_systems.h"

#include "entity/app/config_types.h"
#include "entity/game/generated.h"
#include "frame/config/user_settings.h"
#include "frame/facades/tracking_service.h"
#include "frame/view/view_game_context_extension.h"
#include "game/puzzle/systems/tray.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings_store.h"

namespace Twinspot {

// The creation index is copied now, so that Get can later tell this entity from another one living
// in the same object. A null entity gets -1.
EntityHandle::EntityHandle(GameEntity* entity)
    : entity_(entity), creationIndex_(entity ? entity->creationIndex() : -1) {}

GameEntity* EntityHandle::Get() const {
  // A reused entity object is enabled again but carries another creation index, so the pointer
  // alone would not reveal the change. The check reads through the stored pointer, so the object's
  // memory must outlive the entity's destruction.
  if (!entity_ || !entity_->isEnabled() || entity_->creationIndex() != creationIndex_ || entity_->isDestroyed())
    return nullptr;
  return entity_;
}

// --- Completion -------------------------------------------------------------------------------

TutorialCompleteSystem::TutorialCompleteSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::CurrentLevel().Added())),
      contexts_(contexts) {}

void TutorialCompleteSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  ConfigContext& config = contexts_.config();
  // Leaving early once the flag is set keeps the tracking call below to one per completion.
  if (!game.hasCurrentLevel() || game.isTutorialComplete()) return;
  if (!config.hasTwinspotConfig() || !config.twinspotConfig().value) return;
  const int level = game.currentLevel().Value;
  // With TutorialLevels at 3, level 2 returns here and level 3 completes the tutorial.
  if (level < config.twinspotConfig().value->TutorialLevels()) return;
  game.isTutorialComplete(true);
  if (TrackingService::Instance) TrackingService::Instance->TrackTutorialComplete(level);
}

// --- Storage ----------------------------------------------------------------------------------

TutorialUserDataSystem::TutorialUserDataSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(
          contexts.game().CreateCollector(GameMatcher::TutorialComplete().AddedOrRemoved())),
      contexts_(contexts) {}

void TutorialUserDataSystem::Initialize() {
  // A missing key reads as 0, so a new player starts with the tutorial open.
  contexts_.game().isTutorialComplete(UserSettings::Store().getInt(kKey, 0) == 1);
}

void TutorialUserDataSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  // Writes the flag as it stands now, not the change that woke the system, so a flag set and
  // cleared before this runs is stored as cleared.
  UserSettings::Store().setInt(kKey, contexts_.game().isTutorialComplete() ? 1 : 0);
}

// --- Removal ----------------------------------------------------------------------------------

TutorialRemoveSystem::TutorialRemoveSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(
          {GameMatcher::LevelComplete().Added(), GameMatcher::LevelFailed().Added(),
           GameMatcher::CurrentLevel().Added(), GameMatcher::TutorialComplete().Added()})),
      contexts_(contexts) {}

// Tutorial marks the finger's entity, so without a finger there is nothing to remove.
bool TutorialRemoveSystem::Filter(GameEntity*) { return contexts_.game().isTutorial(); }

void TutorialRemoveSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  // A level that ends or starts during the tutorial also wakes this system, but the finger must
  // survive that.
  if (!game.isTutorialComplete()) return;
  if (game.hasTutorialTap()) game.RemoveTutorialTap();
  if (GameEntity* finger = game.tutorialEntity()) finger->isDestroyed(true);
}

// --- The finger's view ------------------------------------------------------------------------

TutorialAddSystem::TutorialAddSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::TutorialTap().Added())),
      contexts_(contexts) {}

// TutorialTap may have been removed again between the trigger and this run; no finger is created
// then.
bool TutorialAddSystem::Filter(GameEntity*) { return contexts_.game().hasTutorialTap(); }

void TutorialAddSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  // Later targets find the finger already there. Without this test each new target would add
  // another view.
  if (game.isTutorial()) return;
  ViewGameContextExtension::CreateGameCanvasView(game, kTemplate, true)->isTutorial(true);
}

// --- Target choice ----------------------------------------------------------------------------

TutorialSystem::TutorialSystem(Contexts& contexts, RandomIndex random)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(
          {GameMatcher::StartLevel().Added(), GameMatcher::Moving().Removed(), GameMatcher::MatchBlock().Added()})),
      contexts_(contexts),
      tileGroup_(
          contexts.game().GetGroup(GameMatcher::AllOf({GameMatcher::Tile()}).NoneOf({GameMatcher::Destroyed()}))),
      pickableGroup_(contexts.game().GetGroup(GameMatcher::AllOf({GameMatcher::BlockPosition()})
                                                  .NoneOf({GameMatcher::Destroyed(), GameMatcher::Picked()}))),
      random_(std::move(random)) {
  // An injected generator makes the choice predictable; the default falls back to index 0, the
  // first pickable block, when no engine is running.
  if (!random_)
    random_ = [](int count) {
      engine::Engine* engine = engine::Engine::current();
      return engine ? engine->random().range(0, count) : 0;
    };
}

bool TutorialSystem::Filter(GameEntity*) {
  GameContext& game = contexts_.game();
  return !game.isTutorialComplete() && !game.isLevelComplete() && !game.isLevelFailed();
}

void TutorialSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  const std::vector<GameEntity*> tray = Tray::Slots(tileGroup_);
  const std::vector<GameEntity*> pickable = pickableGroup_.GetEntities();
  // Nothing left to point at. Returning here also guarantees randomBlock a non-empty list.
  if (pickable.empty()) {
    if (game.hasTutorialTap()) game.RemoveTutorialTap();
    return;
  }
  // The type at the right end of the filled part of the tray.
  int lookUp = -1;
  // Finds the first occupied slot whose right neighbour is empty. With ten slots holding types 4,
  // 4, 2 and then nothing, i stops at 2 and lookUp is 2. An empty tray, or one filled through slot
  // 7, leaves lookUp at -1.
  for (int i = 0; i + 1 < static_cast<int>(tray.size()) && i < static_cast<int>(tray.size()) - 3; ++i) {
    GameEntity* occupant = Tray::Occupant(tray[static_cast<std::size_t>(i)]);
    if (occupant && !Tray::IsOccupied(tray[static_cast<std::size_t>(i) + 1])) {
      lookUp = occupant->hasBlockTypeId() ? occupant->blockTypeId().Value : -1;
      break;
    }
  }
  const auto randomBlock = [&] {
    const int index = random_(static_cast<int>(pickable.size()));
    // The clamp keeps an out-of-range index from the generator inside the list.
    return pickable[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(pickable.size()) - 1))];
  };
  GameEntity* current = currentPointingEntity_.Get();
  GameEntity* chosen = nullptr;
  // Keeping a target that still matches stops the finger from hopping between blocks of the same
  // type.
  if (current && current->hasBlockTypeId() && current->blockTypeId().Value == lookUp && !current->isPicked()) {
    chosen = current;
  } else if (lookUp == -1) {
    chosen = randomBlock();
    currentPointingEntity_ = EntityHandle(chosen);
  } else {
    GameEntity* first = nullptr;
    for (GameEntity* e : pickable)
      if (e->hasBlockTypeId() && e->blockTypeId().Value == lookUp) {
        first = e;
        break;
      }
    currentPointingEntity_ = EntityHandle(first);
    chosen = first ? first : randomBlock();
  }
  game.ReplaceTutorialTap(chosen->blockPosition().Value);
}

// --- Hiding on a tap --------------------------------------------------------------------------

TutorialStepSystem::TutorialStepSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::Picked().Added())),
      contexts_(contexts) {}

bool TutorialStepSystem::Filter(GameEntity*) { return !contexts_.game().isTutorialComplete(); }

void TutorialStepSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  // TutorialSystem sets the next target when a block's Moving flag goes, that is, once a flight
  // has ended.
  if (contexts_.game().hasTutorialTap()) contexts_.game().RemoveTutorialTap();
}

}  // namespace Twinspot
