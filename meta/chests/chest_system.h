#pragma once
// Chest readiness: after each won level, whether a chest offer is due, kept in the unique
// Game flag ChestReady. ChestsFeature holds ChestSystem alone and runs inside SkinFeature.
//
// Due, with n the completed levels before the won one: n >= ChestLevelStart - 1 and
// n - (ChestLevelStart - 1) a multiple of ChestLevelInterval (interval 0: only the start,
// interval -1: every level from the start). Ready when due and a locked Chest skin exists,
// or, once every Chest skin is unlocked, when ChestWithoutSkinsEnabled; never without Chest
// skins.
#include "entity/app/feature.h"
#include "entity/game/generated/GameContext.h"
#include "platform/ecs/systems.h"

#include <vector>

class Contexts;

class ChestSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit ChestSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override { return entity->isLevelComplete(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

  // Whether a chest offer is due after `completedLevels` completed levels.
  static bool IsDue(int completedLevels, int levelStart, int levelInterval);

 private:
  Contexts& contexts_;
};

class ChestsFeature final : public Feature {
 public:
  explicit ChestsFeature(Contexts& contexts);
};
