#pragma once
// EntityLink: ties a scene object to the one Game entity it shows. While linked it holds a
// retain on the entity, so a destroyed entity is not reused while its view still refers to
// it (a modal view finishing its hide animation, for example).
//
// Main thread only.
#include "platform/engine/behaviour.h"

#include <stdexcept>

class GameEntity;
namespace engine {
class SceneObject;
}

class EntityLinkError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class EntityLink final : public engine::Behaviour {
 public:
  // The link of the object, added when it has none.
  static EntityLink& Of(engine::SceneObject& object);

  GameEntity* entity() const noexcept { return entity_; }
  bool isLinked() const noexcept { return entity_ != nullptr; }

  // Retains the entity. Throws EntityLinkError when the object is linked already.
  void Link(GameEntity* entity);
  // Releases the entity; nothing when not linked.
  void Unlink();

 protected:
  void onDestroy() override { Unlink(); }

 private:
  GameEntity* entity_ = nullptr;
};
