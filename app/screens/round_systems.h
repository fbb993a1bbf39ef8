#pragma once
// Two small systems that the app's main list does not construct (nothing runs them): the
// round start of a score game, and a keyboard shortcut to the chests popup.
#include "entity/app/generated/GameState.h"
#include "platform/ecs/systems.h"

#include <vector>

class Contexts;

// On StartRound, while no round has started: Score 0 and RoundStarted.
class StartRoundSystem final : public ecs::ReactiveSystem<GameStateEntity> {
 public:
  explicit StartRoundSystem(Contexts& contexts);
  bool Filter(GameStateEntity* entity) override;
  void ExecuteEntities(std::vector<GameStateEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// In every frame in which the Y key goes down: the pooled game popup "ChestsPopup".
class OpenChestPopupSystem final : public ecs::IExecuteSystem {
 public:
  static constexpr const char* kPopup = "ChestsPopup";
  explicit OpenChestPopupSystem(Contexts& contexts) : contexts_(contexts) {}
  void Execute() override;

 private:
  Contexts& contexts_;
};
