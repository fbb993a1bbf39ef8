#pragma once
// The road from a level request to a built level: LevelService (the level queries and start
// requests), StartLevelSystem (a fresh board) and StartNextLevelSystem (the next level onto
// the board that remains), and the binding of the game's level provider. The stored level
// counters, statistics, popups and the rest of the level flow are not part of this; the
// counters start at 0 in every run.
#include <map>
#include <memory>
#include <vector>

#include "entity/app/feature.h"
#include "entity/game/contexts.h"
#include "platform/ecs/systems.h"

class LevelService {
 public:
  static int HighestLevel();
  static int CompletedLevels();
  static int LevelCount();
  static int CurrentLevel();
  static bool IsAtLevelCap();
  static int RemovedLowerLevels();
  static int RepeatingLevelCount();

  // Progress index `level` (at least 0) on a fresh board; moves the counters there.
  static void StartLevel(int level);
  // The current level again, on a fresh board.
  static void StartCurrentLevel();
  // The level after a won one: onto the remaining board from the third level on.
  static void StartNextLevel();
  // Clears the level flags and has the provider clean the board away.
  static void CleanUp();

 private:
  static GameContext& Game();
};

// The configured level index of progress index p: p itself within the configured levels,
// then the repeating range, shuffled per repeat cycle (seeded with the cycle number).
class LevelIndexConverter {
 public:
  int ConvertLevelIndex(int progress);
  static std::vector<int> GenerateShuffledLevelOrder(int cycle, int removedLowerLevels, int repeatingCount,
                                                     int shuffleGroups);

 private:
  std::map<int, std::vector<int>> _shuffledLevelOrder;
};

class StartLevelSystem final : public ecs::ReactiveSystem<GameEntity>, public ecs::IInitializeSystem {
 public:
  explicit StartLevelSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
  LevelIndexConverter converter_;
};

class StartNextLevelSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit StartNextLevelSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
  LevelIndexConverter converter_;
};

// Binds the active game's level provider as the Game LevelProvider when the game starts.
class SwitchLevelProviderSystem final : public ecs::IInitializeSystem {
 public:
  explicit SwitchLevelProviderSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

 private:
  Contexts& contexts_;
};

// Initialises the bound provider, and has it clean up when the game is unloaded.
class InitializeLevelProviderSystem final : public ecs::IInitializeSystem, public ecs::ITearDownSystem {
 public:
  explicit InitializeLevelProviderSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;
  void TearDown() override;

 private:
  Contexts& contexts_;
};

// The level systems the puzzle needs to reach its board: bind and initialise the provider,
// then start the current level.
class LevelFeature : public Feature {
 public:
  explicit LevelFeature(Contexts& contexts);
};
