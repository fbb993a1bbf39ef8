#pragma once
// The tutorial: while it is not complete, a finger on the game canvas points at the block to
// tap next (TutorialTap holds its world position). It is complete, and stored under
// "Tutorial.Complete", once a level at or above the configured tutorial levels starts.
//
// Main thread only.
#include "entity/game/contexts.h"
#include "entity/game/generated/GameContext.h"
#include "platform/ecs/systems.h"

#include <functional>
#include <vector>

namespace Twinspot {

// A Game entity that reads as none once it was destroyed (or its slot reused).
class EntityHandle {
 public:
  EntityHandle() = default;
  explicit EntityHandle(GameEntity* entity);
  GameEntity* Get() const;
  void Reset() { entity_ = nullptr; }

 private:
  GameEntity* entity_ = nullptr;
  int creationIndex_ = -1;
};

// On CurrentLevel: a level at or above TutorialLevels completes the tutorial (reported once).
class TutorialCompleteSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit TutorialCompleteSystem(Contexts& contexts);
  bool Filter(GameEntity*) override { return true; }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// Initialise: loads "Tutorial.Complete". Execute: stores it when it came or went.
class TutorialUserDataSystem final : public ecs::ReactiveSystem<GameEntity>, public ecs::IInitializeSystem {
 public:
  static constexpr const char* kKey = "Tutorial.Complete";
  explicit TutorialUserDataSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity*) override { return true; }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// Once the tutorial is complete, the finger goes (its entity destroyed).
class TutorialRemoveSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit TutorialRemoveSystem(Contexts& contexts);
  bool Filter(GameEntity*) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// The first target of a run requests the finger view "TutorialView" on the game canvas.
class TutorialAddSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  static constexpr const char* kTemplate = "TutorialView";
  explicit TutorialAddSystem(Contexts& contexts);
  bool Filter(GameEntity*) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// Chooses the block the finger points at: the current one while it still fits, else the
// first pickable block of the type at the right end of the filled tray, else a random one.
class TutorialSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  // Draws an index below the given count; the default is the platform's shared generator.
  using RandomIndex = std::function<int(int count)>;
  explicit TutorialSystem(Contexts& contexts, RandomIndex random = {});
  bool Filter(GameEntity*) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

  GameEntity* currentPointingEntity() const { return currentPointingEntity_.Get(); }

 private:
  Contexts& contexts_;
  ecs::Group<GameEntity>& tileGroup_;
  ecs::Group<GameEntity>& pickableGroup_;
  EntityHandle currentPointingEntity_;
  RandomIndex random_;
};

// A tap on a block hides the finger until the block has settled.
class TutorialStepSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit TutorialStepSystem(Contexts& contexts);
  bool Filter(GameEntity*) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

}  // namespace Twinspot
