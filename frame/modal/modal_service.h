#pragma once
// ModalService: queries and closing of the open screens and popups. It watches the Game
// entities that have a ModalCategory and are not Destroyed; a modal whose view does not
// exist yet (requested this frame, before the views are made) is not found by the typed
// queries. Closing sets Destroyed; the modal stacks do the rest.
//
// Main thread only.
#include "entity/game/generated/GameEntity.h"

#include <memory>
#include <vector>

class Contexts;

class ModalService {
 public:
  // Set by InitializeModalServiceSystem.
  static inline std::shared_ptr<ModalService> Instance;

  explicit ModalService(Contexts& contexts);

  bool HasAnyModalUi() const { return group_.count() > 0; }

  // The first open modal whose view is a T (of the category, when given), or null.
  template <class T>
  GameEntity* GetModalEntity() {
    return Find([](IView* v) { return dynamic_cast<T*>(v) != nullptr; }, nullptr);
  }
  template <class T>
  GameEntity* GetModalEntity(ModalCategory category) {
    return Find([](IView* v) { return dynamic_cast<T*>(v) != nullptr; }, &category);
  }
  template <class T>
  GameEntity* GetScreenEntity() {
    return GetModalEntity<T>(ModalCategory::Screen);
  }
  template <class T>
  GameEntity* GetPopupEntity() {
    return GetModalEntity<T>(ModalCategory::Popup);
  }

  template <class T>
  bool HasModal() {
    return GetModalEntity<T>() != nullptr;
  }
  template <class T>
  bool HasModal(ModalCategory category) {
    return GetModalEntity<T>(category) != nullptr;
  }
  template <class T>
  bool HasScreen() {
    return HasModal<T>(ModalCategory::Screen);
  }
  template <class T>
  bool HasPopup() {
    return HasModal<T>(ModalCategory::Popup);
  }

  template <class T>
  void CloseModal() {
    if (GameEntity* e = GetModalEntity<T>()) e->isDestroyed(true);
  }
  void CloseAllModals(ModalCategory category);
  void CloseAllScreens() { CloseAllModals(ModalCategory::Screen); }
  void CloseAllPopups() { CloseAllModals(ModalCategory::Popup); }

 private:
  template <class Pred>
  GameEntity* Find(Pred isT, const ModalCategory* category) {
    group_.GetEntities(buffer_);
    for (GameEntity* e : buffer_) {
      if (category != nullptr && e->modalCategory().Value != *category) continue;
      if (e->hasView() && isT(e->view().Value.get())) return e;
    }
    return nullptr;
  }

  ecs::Group<GameEntity>& group_;
  std::vector<GameEntity*> buffer_;
};
