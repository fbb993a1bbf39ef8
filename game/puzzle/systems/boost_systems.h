#pragma once
// Boosts: the stored stock and unlock flag of each configured boost, the unlock by progress,
// the cooldown, and what each boost does once a use has been requested (BoostActivate).
//
// Match takes three triples of unpicked blocks out of the box in three timed turns (real
// time), Shuffle sends a stirring body through the box, Same lets any three adjacent blocks
// match for 7 s after a count-in and then regroups the remaining types into whole triples.
//
// Main thread only. The Match boost's turns are delayed calls of the shared tween manager;
// CancelBoosts drops them when a level is rebuilt, so no turn acts on a fresh board.
#include "entity/game/contexts.h"
#include "entity/game/generated/GameContext.h"
#include "game/puzzle/config/puzzle_config.h"
#include "platform/ecs/systems.h"

#include <string>
#include <vector>

namespace Twinspot {

// "Game.Boost.{type}.Available" and "Game.Boost.{type}.Unlocked".
std::string BoostAvailableKey(BoostType type);
std::string BoostUnlockedKey(BoostType type);

// A level is being built: pending Match turns are dropped and BoostActive is cleared, so the
// new board is never locked by a boost of the old one.
void CancelBoosts(GameContext& game);

// Sorts `ids` and rewrites each whole triple (a, b, c) so that its three ids are equal:
// kept when a = b = c, all b when b = c, else all a. Ids after the last whole triple stay.
void RegroupTriples(std::vector<int>& ids);

// Initialise: loads the unlock flags (1 counts as unlocked). Execute: when any flag came or
// went, writes every boost's flag.
class BoostUnlockedUserDataSystem final : public ecs::ReactiveSystem<GameEntity>, public ecs::IInitializeSystem {
 public:
  explicit BoostUnlockedUserDataSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity*) override { return true; }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// On CompletedLevels: every boost is unlocked exactly while CompletedLevels >= its
// UnlockLevel (both ways).
class BoostUnlockSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit BoostUnlockSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override { return entity->hasCompletedLevels(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// Every frame: counts each BoostCooldown down by the frame's delta; removed at 0.
class BoostCooldownSystem final : public ecs::IExecuteSystem {
 public:
  explicit BoostCooldownSystem(Contexts& contexts);
  void Execute() override;

 private:
  ecs::Group<GameEntity>& cooldowns_;
  std::vector<GameEntity*> buffer_;
};

// Initialise: loads each boost's stock (default 1). Execute: stores every changed stock.
class BoostAvailableUserDataSystem final : public ecs::ReactiveSystem<GameEntity>, public ecs::IInitializeSystem {
 public:
  explicit BoostAvailableUserDataSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity* entity) override { return entity->hasBoostAvailable() && entity->hasBoostType(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// The common activation of one boost type: on its BoostActivate, refuses while the level is
// won or lost, with no unpicked block, without the boost entity or when ValidateActivation
// fails; else takes one from the stock, starts the cooldown and calls Activate.
class ActivateBoostSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit ActivateBoostSystem(Contexts& contexts);
  // The collector's activation stays callable beside the boost's own Activate(blocks).
  using ecs::ReactiveSystem<GameEntity>::Activate;
  virtual BoostType Type() const = 0;
  // Stock above 0 and no shuffle running.
  virtual bool ValidateActivation(GameEntity* boostEntity);
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 protected:
  virtual void Activate(std::vector<GameEntity*>& blocks) = 0;

  Contexts& contexts_;
  ecs::Group<GameEntity>& blockGroup_;
  ecs::Group<GameEntity>& shuffleEntities_;
};

// Three turns, each taking one triple of unpicked blocks: into the first free slots when the
// three consecutive slots from the first free one are free, else hovering over slots 2 to 4
// and merged there. A turn's picks and the next turn follow on real-time delays.
class ActivateMatchBoostSystem final : public ActivateBoostSystem {
 public:
  static constexpr float kPickInterval = 0.1f;
  static constexpr float kSlotTurn = 1.25f;
  static constexpr float kHoverMerge = 1.f;
  static constexpr float kHoverTurn = 1.5f;
  static constexpr int kTurns = 3;

  explicit ActivateMatchBoostSystem(Contexts& contexts);
  ~ActivateMatchBoostSystem() override;
  BoostType Type() const override { return BoostType::Match; }
  int matchAmount() const { return matchAmount_; }

  // The first unpicked block with two partners of its type, and those partners, in
  // candidate order; empty when no type has three.
  static std::vector<GameEntity*> FindTriple(const std::vector<GameEntity*>& candidates);

 protected:
  void Activate(std::vector<GameEntity*>& blocks) override;

 private:
  void Turn();
  void NextStep();

  ecs::Group<GameEntity>& candidates_;
  ecs::Group<GameEntity>& tileGroup_;
  int matchAmount_ = 0;
};

// Sets BoostActive and requests the stirring body "ShuffleView" (tied to the level).
class ActivateShuffleBoostSystem final : public ActivateBoostSystem {
 public:
  explicit ActivateShuffleBoostSystem(Contexts& contexts) : ActivateBoostSystem(contexts) {}
  BoostType Type() const override { return BoostType::Shuffle; }

 protected:
  void Activate(std::vector<GameEntity*>& blocks) override;
};

// Starts the count-in (StartSameBoost); the HUD sets BlockSameBoost when it says "Go!".
class ActivateSameBoostSystem final : public ActivateBoostSystem {
 public:
  explicit ActivateSameBoostSystem(Contexts& contexts) : ActivateBoostSystem(contexts) {}
  BoostType Type() const override { return BoostType::Same; }

 protected:
  void Activate(std::vector<GameEntity*>& blocks) override;
};

// On BlockSameBoost added: records the types in play, starts the 7 s and ends the count-in.
class SameBoostActivatedSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  static constexpr float kDuration = 7.f;
  explicit SameBoostActivatedSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override { return entity->isBlockSameBoost(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
  ecs::Group<GameEntity>& blocks_;
};

// Every frame of unpaused play with no screen or popup open: runs the Same boost's time down
// and ends the boost at 0.
class SameBoostTimeSystem final : public ecs::IExecuteSystem {
 public:
  explicit SameBoostTimeSystem(Contexts& contexts) : contexts_(contexts) {}
  void Execute() override;

 private:
  Contexts& contexts_;
};

// On BlockSameBoost removed: regroups the types in play into whole triples, gives the blocks
// their new types, sorts the tray and runs the win test.
class SameBoostDeactivatedSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit SameBoostDeactivatedSystem(Contexts& contexts);
  bool Filter(GameEntity*) override { return true; }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
  ecs::Group<GameEntity>& blocks_;
  ecs::Group<GameEntity>& filledTiles_;
};

}  // namespace Twinspot
