#pragma once
// The road from a level request to a built level.
//
// LevelService is the facade every part uses to ask which level the player is on and to
// request a level: StartLevel / StartCurrentLevel give a fresh board, StartNextLevel goes on
// after a win (onto the remaining board from the third level on). StartLevelSystem and
// StartNextLevelSystem turn the requests into levels. Both map the progress index (levels
// completed) to a configured level index: itself within the configured levels, then an upper
// range of them replayed in repeat cycles, each cycle in an order shuffled by chunks with a
// generator seeded by the cycle number, so a progress index always shows the same level.
//
// Main thread only; LevelService reads and writes the shared contexts.
#include "entity/game/contexts.h"
#include "entity/game/generated/GameContext.h"
#include "platform/ecs/systems.h"

#include <map>
#include <memory>
#include <vector>

class LevelService {
 public:
  // The largest progress index: the level shown as its index + 1 stays within the
  // developer panel's largest level (2147483646), and the HUD's next level within an int.
  static constexpr int kMaxProgress = 2147483645;

  static int HighestLevel();
  static int CompletedLevels();
  static int LevelCount();
  static int CurrentLevel();
  // HighestLevel >= LevelCount - 1: the last configured level has been reached.
  static bool IsAtLevelCap();
  // How many of the lowest configured levels the repeat cycles leave out.
  static int RemovedLowerLevels();
  static int RepeatingLevelCount();

  // Progress index `level` (held within 0 to kMaxProgress) on a fresh board; moves the
  // counters there.
  static void StartLevel(int level);
  // The current level again, on a fresh board; the counters stay.
  static void StartCurrentLevel();
  // The level after a won one: onto the remaining board from the third level on. The
  // progress stays at kMaxProgress once there.
  static void StartNextLevel();
  // One level back, on a fresh board (debug options).
  static void StartPreviousLevel();
  // Reloads the stored statistics record; starts a new one unless it belongs to `level`.
  static void InitializeMetaData(int level);
  // Clears the level flags and has the provider clean the board away.
  static void CleanUp();

 private:
  static GameContext& Game();
};

// The configured level index of a progress index; caches each repeat cycle's order.
class LevelIndexConverter {
 public:
  int ConvertLevelIndex(int progress);
  // Indices removedLowerLevels .. removedLowerLevels + repeatingCount - 1, split into chunks of
  // max(repeatingCount / shuffleGroups, 1) (1 for a group count of 0 or less), each chunk
  // shuffled in place with one generator seeded by `cycle`.
  static std::vector<int> GenerateShuffledLevelOrder(int cycle, int removedLowerLevels, int repeatingCount,
                                                     int shuffleGroups);

 private:
  std::map<int, std::vector<int>> _shuffledLevelOrder;
};

// A fresh board for the last StartLevel request of the frame. Initialize asks for the first
// level: the game switcher's start-level parameter, else the current level.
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

// The next level onto the board left over, for the last StartNextLevel request of the frame.
class StartNextLevelSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit StartNextLevelSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
  LevelIndexConverter converter_;
};
