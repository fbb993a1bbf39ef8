#pragma once
// ModalEntityView: base of screen and popup views. It follows the TopModal mark of its
// entity: shown or resumed when its entity becomes the top of its stack, suspended or hidden
// when it stops being top, according to the ModalState the stack gave it. When its entity is
// destroyed it hides first and cleans up (back to its pool, or destroyed) once the hide has
// finished, which a derived view may animate.
//
// The base Show and Resume activate the scene object, Hide and Suspend deactivate it; each
// then calls onComplete with the view. Main thread only.
#include "frame/view/entity_view.h"

#include <functional>

class ModalEntityView : public EntityView, public ITopModalListener, public ITopModalRemovedListener {
 public:
  using Completion = std::function<void(ModalEntityView*)>;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void OnDestroyed(GameEntity* entity) override;

  void OnTopModal(GameEntity* entity) override;
  void OnTopModalRemoved(GameEntity* entity) override;

  virtual void Show(Completion onComplete);
  virtual void Hide(Completion onComplete);
  virtual void Suspend(Completion onComplete);
  virtual void Resume(Completion onComplete);

 protected:
  void RemoveListeners(GameEntity* entity) override;
};
