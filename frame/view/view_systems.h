#pragma once
// The canvases the frame makes at start. Each instantiates its template (uncached) and
// creates the Game entities that mark its areas, with View set to the area's view:
//  - InitAppCanvasSystem: "Safe App Canvas" -> AppCanvas (content), AppUnsafeBackgroundCanvas,
//    AppUnsafeForegroundCanvas; then "EventSystem", stored as the App unique CanvasEventSystem.
//  - InitGameCanvasSystem: "Safe Game Canvas" -> GameCanvas (content).
// The canvas views are not linked to these entities. A missing template, or one without a
// SafeCanvasView, is a logged error and no entity is made.
#include "entity/game/generated/GameContext.h"
#include "platform/ecs/systems.h"

#include <memory>
#include <string>
#include <vector>

class Contexts;

class InitAppCanvasSystem final : public ecs::IInitializeSystem {
 public:
  explicit InitAppCanvasSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

 private:
  Contexts& contexts_;
};

class InitGameCanvasSystem final : public ecs::IInitializeSystem {
 public:
  explicit InitGameCanvasSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

 private:
  Contexts& contexts_;
};

// AddViewFromResourcesSystem: turns view requests into views. For every entity on which
// Asset was added and that has no View yet, in collection order: builds the template (or
// takes a view from the template's pool when the entity is Pooled) under the Parent's scene
// object, names it after the template, links it to the entity and adds View.
//
// A request whose template does not exist, or whose template carries no view, is logged as
// an error naming the template; the entity gets no view and the frame goes on.

class Contexts;
class IView;
namespace engine {
class SceneObject;
}

class AddViewFromResourcesSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit AddViewFromResourcesSystem(Contexts& contexts);

  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

  // A new view of the template under parent: the built object's view, or null (logged).
  static std::shared_ptr<IView> InstantiateView(const std::string& name, engine::SceneObject* parent);

 private:
  std::shared_ptr<IView> GetPooledView(const std::string& name, engine::SceneObject* parent);

  Contexts& contexts_;
};
