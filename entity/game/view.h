#pragma once
// A view linked to a Game entity: the interface every view of the frame and the hosted game
// implements. Views derive from the frame's EntityView and ModalEntityView.
#include <string>

namespace engine {
class SceneObject;
}
class Contexts;
class GameEntity;

class IView {
 public:
  virtual ~IView() = default;

  // The view's name: the name of its scene object, which is the template name.
  virtual const std::string& name() const = 0;
  virtual void name(const std::string& value) = 0;
  // The view's scene object.
  virtual engine::SceneObject* sceneObject() const = 0;
  // Binds the view to its entity; called once the view exists.
  virtual void Link(Contexts& contexts, GameEntity* entity) = 0;
};
