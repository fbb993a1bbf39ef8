#pragma once
// Helpers on behaviours and scene objects.
#include "platform/engine/behaviour.h"
#include "platform/engine/scene_object.h"

#include <span>

namespace BehaviourExtensions {

// Sets the enabled state of every behaviour of the sequence; null entries are skipped.
inline void SetEnabled(std::span<engine::Behaviour* const> components, bool enabled) {
  for (engine::Behaviour* b : components)
    if (b) b->setEnabled(enabled);
}

}  // namespace BehaviourExtensions

namespace SceneObjectExtensions {

// The behaviour of type T on the object, or a newly added one when it has none.
template <class T, class... Args>
T& GetOrAddComponent(engine::SceneObject& sceneObject, Args&&... args) {
  if (T* existing = sceneObject.getComponent<T>()) return *existing;
  return sceneObject.addComponent<T>(std::forward<Args>(args)...);
}

}  // namespace SceneObjectExtensions
