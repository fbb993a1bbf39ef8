/*
 * Decides after a won level whether a chest is ready, driven by LevelComplete being added to an
 * entity. The entities themselves are not read: the answer comes from the config, the completed
 * count and the Chest skins.
 */
#include "meta/chests/chest_system.h"

#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/generated/Game.h"
#include "frame/util/int_extensions.h"
#include "meta/skins/skin_service.h"

ChestSystem::ChestSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::LevelComplete().Added())),
      contexts_(contexts) {}

// With levelStart 5 and levelInterval 3 the sequence starts at 4, so 4, 7 and 10 completed levels
// are due.
bool ChestSystem::IsDue(int completedLevels, int levelStart, int levelInterval) {
  // IsInIntervalSequence treats interval 0 as "only the start", never as a division by zero.
  return IntExtensions::IsInIntervalSequence(completedLevels, levelStart - 1, levelInterval);
}

void ChestSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  ConfigContext& config = contexts_.config();
  // Leaving here keeps the flag's former value.
  if (!config.hasSkinConfig() || !config.skinConfig().value) return;
  const ISkinConfig& skin = *config.skinConfig().value;
  const int completed = game.hasCompletedLevels() ? game.completedLevels().Value : 0;
  bool ready = false;
  if (IsDue(completed, skin.ChestLevelStart(), skin.ChestLevelInterval())) {
    if (!SkinService::GetLockedSkins(SkinUnlockType::Chest).empty())
      ready = true;
    else if (!SkinService::GetAllSkinsByType(SkinUnlockType::Chest).empty())
      ready = skin.ChestWithoutSkinsEnabled();
  }
  // Written for false too, which clears the readiness left by an earlier level.
  game.isChestReady(ready);
}

ChestsFeature::ChestsFeature(Contexts& contexts) : Feature("ChestsFeature") {
  Add(std::make_shared<ChestSystem>(contexts));
}
