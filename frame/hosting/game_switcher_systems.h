#pragma once
// Game hosting: the systems of GameSwitcherFeature, the last row of the main list.
//
// InitializeGameSwitcherSystem creates GameSwitcherService::Instance and one instance of
// every registered game (ordered by name), each recorded on an App entity Game(name, game).
// When AppInitialized is set it requests the one game, or, with any other number of games,
// sets GameReady itself.
//
// SwitchGameSystem tags every new Game, GameState, Config and Audio entity with the active
// game's name, and carries out RequestGameSwitch: it tears the active game down completely
// and activates the requested one (see SwitchGameSystem::Switch).
#include "entity/app/feature.h"
#include "entity/game/generated.h"
#include "platform/ecs/systems.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Contexts;
class GameTagging;
namespace engine {
class Resources;
}

class InitializeGameSwitcherSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  explicit InitializeGameSwitcherSystem(Contexts& contexts);

  void Initialize() override;
  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

  const std::vector<std::shared_ptr<IGame>>& games() const noexcept { return games_; }

 private:
  Contexts& contexts_;
  std::vector<std::shared_ptr<IGame>> games_;
};

class SwitchGameSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  // One Execute and Cleanup of the whole main list, run from inside the switch so that the
  // views of the unloaded game's entities clean up and the entities are destroyed.
  using FramePass = std::function<void()>;

  // resources: whose unused resources are unloaded after a tear-down (none: skipped).
  SwitchGameSystem(Contexts& contexts, FramePass framePass, engine::Resources* resources = nullptr);
  ~SwitchGameSystem() override;

  // Starts tagging new entities with the active game's name.
  void Initialize() override;
  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  void Switch();
  void TearDown(AppEntity* gameEntity);
  void ActivateGame(AppEntity* gameEntity);

  Contexts& contexts_;
  FramePass framePass_;
  engine::Resources* resources_;
  std::unique_ptr<GameTagging> tagging_;
  // The features the active game put into the two barriers.
  std::shared_ptr<Feature> viewBarrierSystems_;
  std::shared_ptr<Feature> afterEventsBarrierSystems_;
  bool switching_ = false;
};

class GameSwitcherFeature final : public Feature {
 public:
  GameSwitcherFeature(Contexts& contexts, SwitchGameSystem::FramePass framePass,
                      engine::Resources* resources = nullptr);
};
