#pragma once
// The level flow around the board: binding and initialising the hosted game's level
// provider, the level timer, the advert block below the minimum level, the reactions to a
// lost and a won level, the level currency, the "level" deep link, and LevelFeature, the
// ordered list of all level systems that a level-based game adds to its features.
//
// Main thread only.
#include "entity/app/feature.h"
#include "entity/app/generated/App.h"
#include "entity/app/generated/Input.h"
#include "entity/game/contexts.h"
#include "entity/game/generated.h"
#include "platform/ecs/systems.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How the last level ended; sent with the next level start as the previous result.
namespace LevelEndResult {
inline constexpr const char* Complete = "complete";
inline constexpr const char* Fail = "fail";
inline constexpr const char* Retry = "retry";
inline constexpr const char* Hint = "hint";
inline constexpr const char* Skip = "skip";
}  // namespace LevelEndResult

// On ActiveGame: binds the active game's provider as LevelProvider; Execute also asks for its
// initialisation. A game without levels is logged and left unbound.
class SwitchLevelProviderSystem final : public ecs::IInitializeSystem, public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit SwitchLevelProviderSystem(Contexts& contexts);
  void Initialize() override { Bind(); }
  bool Filter(AppEntity*) override { return true; }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  void Bind();
  Contexts& contexts_;
};

// Initialises the bound provider at start and on each InitializeLevelProvider request; has it
// clean up at tear-down.
class InitializeLevelProviderSystem final : public ecs::IInitializeSystem,
                                            public ecs::ReactiveSystem<InputEntity>,
                                            public ecs::ITearDownSystem {
 public:
  explicit InitializeLevelProviderSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(InputEntity* entity) override { return entity->isInitializeLevelProvider(); }
  void ExecuteEntities(std::vector<InputEntity*>& entities) override;
  void TearDown() override;

 private:
  Contexts& contexts_;
};

// Counts the play time of the running level while it is neither won nor lost, the game is
// not paused and no screen or popup is open; stores the record each time the whole seconds
// pass a multiple of SaveInterval.
class LevelTimerSystem final : public ecs::IExecuteSystem {
 public:
  static constexpr int SaveInterval = 3;
  explicit LevelTimerSystem(Contexts& contexts) : contexts_(contexts) {}
  void Execute() override;

 private:
  Contexts& contexts_;
};

// LevelProgress = MatchCount / RequiredMatch (1 when nothing is required).
class LevelProgressSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit LevelProgressSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override { return entity->hasMatchBlock(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;
  static float Progress(int matched, int required);

 private:
  Contexts& contexts_;
};

// Interstitials stay blocked (this system is the blocker) while HighestLevel is below the
// level configuration's MinLevelForAds.
class LevelBlockAdsSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit LevelBlockAdsSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override { return entity->hasHighestLevel(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// A lost level: count the fail, result "fail", track it, hand it to the provider. A revive
// (the flag removed) does nothing here.
class LevelFailedSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit LevelFailedSystem(Contexts& contexts);
  bool Filter(GameEntity*) override { return true; }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// A won level: result "complete" (or "skip"), track it and, at the end of the configured
// levels and of each repeat cycle, all levels completed; hand it to the provider.
class LevelCompleteSystem final : public ecs::IInitializeSystem, public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit LevelCompleteSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity*) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// The coins a won level earns (LevelEndCurrency), drawn from the currency configuration's
// CurrencyFromLevelCompleteMin to Max inclusive with a generator seeded by the progress index,
// while a currency configuration exists; removed when the level flag goes. This game loads no
// currency configuration, so it never sets LevelEndCurrency; a range whose maximum lies below
// its minimum earns nothing.
class LevelCompleteCurrencySystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit LevelCompleteCurrencySystem(Contexts& contexts);
  bool Filter(GameEntity*) override { return true; }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

class LevelCurrencyFeature final : public Feature {
 public:
  explicit LevelCurrencyFeature(Contexts& contexts);
};

class LevelHintFeature final : public Feature {
 public:
  explicit LevelHintFeature(Contexts& contexts);
};

// The frame's level list (see the source for the order).
class LevelFeature : public Feature {
 public:
  explicit LevelFeature(Contexts& contexts);
};
