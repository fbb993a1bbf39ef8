#pragma once
// The tray rules after a block has landed: the match scan, the match counter and win, the
// compaction of gaps, the loss test, the bonus slot's timer and revive; and the alternative
// win rule AllBlocksCompleteSystem, which the game's features do not use.
#include "entity/game/contexts.h"
#include "entity/game/generated/GameContext.h"
#include "platform/ecs/systems.h"

#include <vector>

namespace Twinspot {

// Marks the first settled triple from the left (MatchBlock -1, 0, +1) and frees its slots.
class MatchSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit MatchSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
  ecs::Group<GameEntity>& tiles_;
  std::vector<GameEntity*> tray_;
};

// Counts a marked triple once and sets LevelComplete at RequiredMatch (not while a Match or
// Shuffle boost runs).
class MatchCompletedSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit MatchCompletedSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// One left-to-right pass that moves each block after an empty slot one slot left.
class MoveTileOccupierSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit MoveTileOccupierSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  ecs::Group<GameEntity>& tiles_;
  std::vector<GameEntity*> tray_;
};

// The loss test: with nothing moving, a tray holding at least the usable slot count is lost
// and its first usable slots' blocks flash (FailBlock i x 0.1 s).
class AllTilesFullSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  static constexpr float kFlashStep = 0.1f;
  explicit AllTilesFullSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
  ecs::Group<GameEntity>& tiles_;
  ecs::Group<GameEntity>& occupied_;
  ecs::Group<GameEntity>& moving_;
  std::vector<GameEntity*> tray_;
};

// Starts the bonus slot's time when it opens.
class BonusTileAvailableTimeSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit BonusTileAvailableTimeSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// Counts the bonus slot's time down by the scaled frame time and closes the slot at 0.
class BonusTileTimerSystem final : public ecs::IExecuteSystem {
 public:
  explicit BonusTileTimerSystem(Contexts& contexts) : contexts_(contexts) {}
  void Execute() override;

 private:
  Contexts& contexts_;
};

// Sends every block in the tray back to the board (BlockUndo) and empties the tray.
class ReviveSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit ReviveSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
  ecs::Group<GameEntity>& tiles_;
  std::vector<GameEntity*> tray_;
};

// Wins the level once every live block is matched, and flashes the slots with a view one
// after another 0.2 s later (real time).
class AllBlocksCompleteSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  static constexpr float kSlotDelay = 0.2f;
  explicit AllBlocksCompleteSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
  ecs::Group<GameEntity>& matched_;
  ecs::Group<GameEntity>& blocks_;
  ecs::Group<GameEntity>& tiles_;
};

}  // namespace Twinspot
