#pragma once
// AddViewFromResourcesSystem: turns view requests into views. For every entity on which
// Asset was added and that has no View yet, in collection order: builds the template (or
// takes a view from the template's pool when the entity is Pooled) under the Parent's scene
// object, names it after the template, links it to the entity and adds View.
//
// A request whose template does not exist, or whose template carries no view, is logged as
// an error naming the template; the entity gets no view and the frame goes on.
#include <memory>
#include <string>
#include <vector>

#include "entity/game/generated.h"
#include "platform/ecs/systems.h"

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
