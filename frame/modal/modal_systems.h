#pragma once
// The modal stacks (ModalFeature, row 45 of the main list). Each category (Screen, Popup,
// ModalPopup) has one stack, an App entity ModalStack(category, list) whose last entry is the
// top. Requesting a view with Modal and ModalCategory puts its entity on the stack; setting
// Destroyed (or clearing Modal) takes it off. Every modal entity gets the ModalState its view
// must take, and the top of each stack carries TopModal; ModalHistory keeps the order in
// which modals last became top.
//
// Main thread only.
#include "entity/app/feature.h"
#include "entity/game/generated/GameContext.h"
#include "platform/ecs/systems.h"

#include <initializer_list>
#include <memory>
#include <vector>

class Contexts;

class InitializeModalServiceSystem final : public ecs::IInitializeSystem {
 public:
  explicit InitializeModalServiceSystem(Contexts& contexts) : contexts_(contexts) {}
  // Sets ModalService::Instance to a new service.
  void Initialize() override;

 private:
  Contexts& contexts_;
};

// Destroyed added to a Modal entity: clears Modal.
class RemoveModalWhenDestroyedSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit RemoveModalWhenDestroyedSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;
};

class InitializeModalHistorySystem final : public ecs::IInitializeSystem {
 public:
  explicit InitializeModalHistorySystem(Contexts& contexts) : contexts_(contexts) {}
  // Sets ModalHistory to a new empty list.
  void Initialize() override;

 private:
  Contexts& contexts_;
};

// TopModal added: the entity moves to the end of the history.
class AddModalToHistorySystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit AddModalToHistorySystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  GameContext& game_;
};

// Modal removed: the entity leaves the history.
class RemoveModalFromHistorySystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit RemoveModalFromHistorySystem(Contexts& contexts);
  bool Filter(GameEntity*) override { return true; }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  GameContext& game_;
};

// Modal added to an entity of the category: appended to the stack in creation order; the
// old top is suspended, the last appended becomes top and is shown, the others appended
// with it are suspended at once. Initialize creates the category's stack.
class AddModalSystem final : public ecs::ReactiveSystem<GameEntity>, public ecs::IInitializeSystem {
 public:
  AddModalSystem(Contexts& contexts, ModalCategory category);
  void Initialize() override;
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
  ModalCategory category_;
};

// Modal removed from an entity of the category (or of none): a live entity loses TopModal
// and gets Hide; it leaves the stack; the stack's top then gets TopModal and Resume.
class RemoveModalSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  RemoveModalSystem(Contexts& contexts, ModalCategory category);
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
  ModalCategory category_;
};

class ModalFeature final : public Feature {
 public:
  // trackTopModal: the screen tracking, sixth in the feature (none until tracking exists).
  ModalFeature(Contexts& contexts, std::initializer_list<ModalCategory> categories,
               std::shared_ptr<ecs::ISystem> trackTopModal = nullptr);
};
