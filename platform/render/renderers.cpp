/*
 * Gives a light the unit direction its object's rotation turns +z into.
 */
#include "platform/render/renderers.h"

#include "platform/engine/scene_object.h"

namespace engine {

math::Vec3 Light::direction() const { return glm::normalize(sceneObject().rotation() * math::Vec3(0.f, 0.f, 1.f)); }

}  // namespace engine
