#pragma once
// Game-UI blockers (GameUiFeature, row 46 of the main list): the hosted game's heads-up
// display shows only while the GameUiBlockers set is empty. The frame keeps one blocker in
// it, the modal stack blocker, while any screen or popup is open.
//
// Main thread only.
#include "entity/app/feature.h"
#include "entity/game/generated/GameContext.h"
#include "frame/view/entity_view.h"
#include "platform/ecs/systems.h"

#include <vector>

class Contexts;

// Initialize: GameUiBlockers is a new empty set.
class GameUiBlockersSystem final : public ecs::IInitializeSystem {
 public:
  explicit GameUiBlockersSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

 private:
  Contexts& contexts_;
};

// Initialize: DefaultGameUiBlockers is a new empty set.
class DefaultGameUiBlockersSystem final : public ecs::IInitializeSystem {
 public:
  explicit DefaultGameUiBlockersSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

 private:
  Contexts& contexts_;
};

// When Modal or GameUiIgnoreModal comes or goes anywhere: the system itself is in the
// blocker set exactly while a Game entity with ModalCategory exists that is neither
// Destroyed nor GameUiIgnoreModal. GameUiBlockers is replaced (its listeners hear it) only
// when the set changed.
class GameUiModalStackBlockerSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit GameUiModalStackBlockerSystem(Contexts& contexts);
  bool Filter(GameEntity*) override { return true; }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  GameContext& game_;
  ecs::Group<GameEntity>& openModals_;
};

class GameUiFeature final : public Feature {
 public:
  explicit GameUiFeature(Contexts& contexts);
};

// A view of the game's heads-up display: its scene object is active exactly while
// IsVisible, checked at link and on every change of GameUiBlockers.
class GameUiView : public EntityView, public IAnyGameUiBlockersListener {
 public:
  void Link(Contexts& contexts, GameEntity* entity) override;
  void OnAnyGameUiBlockers(GameEntity* entity, const std::shared_ptr<std::unordered_set<const void*>>& value) override;

  // True while the GameUiBlockers set is empty (or absent).
  virtual bool IsVisible();
  virtual void UpdateVisible();

 protected:
  void RemoveListeners(GameEntity* entity) override;
};
