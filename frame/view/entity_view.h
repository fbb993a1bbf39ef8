#pragma once
// EntityView: base of every view. A behaviour on the view's scene object, linked to one Game
// entity by AddViewFromResourcesSystem. It hears its entity's Destroyed event and then cleans
// up: back into its template's pool when the entity was pooled, else its scene object is
// destroyed.
//
// Views keep a non-owning pointer of themselves (ViewPointer) for the components and pools
// that refer to them; the scene object owns the view.
//
// Main thread only. Derived views extend Link to register their own listeners and must call
// EntityView::Link first.
#include "entity/game/generated/GameListeners.h"
#include "entity/game/view.h"
#include "platform/engine/behaviour.h"

#include <memory>
#include <string>

class Contexts;

class EntityView : public engine::Behaviour, public IView, public IGameDestroyedListener {
 public:
  EntityView();
  ~EntityView() override;

  // --- IView ---
  const std::string& name() const override;
  void name(const std::string& value) override;
  engine::SceneObject* sceneObject() const override;
  void Link(Contexts& contexts, GameEntity* entity) override;

  // The linked entity; null when unlinked.
  GameEntity* LinkedEntity() const noexcept { return linkedEntity_; }
  Contexts* contexts() const noexcept { return contexts_; }

  // Takes the view off its entity's Destroyed listeners and forgets the entity, then unlinks
  // the scene object if it is still linked.
  virtual void Unlink();
  // The entity got Destroyed: Cleanup with the entity's Pooled flag.
  void OnDestroyed(GameEntity* entity) override;
  // Unlinks the scene object; a pooled view is deactivated and pushed into the pool named
  // after it, any other view (and a pooled one whose pool no longer exists) is destroyed.
  virtual void Cleanup(bool isPooled);

  // The shared, non-owning pointer under which components and pools hold this view.
  const std::shared_ptr<IView>& ViewPointer() const noexcept { return self_; }

 protected:
  // A view whose object goes away while still linked lets go of its entity first, so no
  // listener list keeps a pointer to it.
  void onDestroy() override;
  // Removes this view's listener registrations from its entity; derived views that register
  // more extend it. Called with a live, linked entity.
  virtual void RemoveListeners(GameEntity* entity);

  GameEntity* linkedEntity_ = nullptr;
  Contexts* contexts_ = nullptr;

 private:
  std::shared_ptr<IView> self_;
};

// The shared pointer under which a view is held: an EntityView's own, else a non-owning one.
std::shared_ptr<IView> ViewPointerOf(IView* view);
