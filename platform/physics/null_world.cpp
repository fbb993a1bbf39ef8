/*
 * Stands in for a simulation by keeping motion state in the components themselves: velocities live
 * in each body's own fields, and moves go straight to its scene object. The registered sets serve
 * for counting and for the unbinding at destruction.
 */
#include "platform/physics/null_world.h"

#include "platform/engine/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace physics {

NullWorld::~NullWorld() {
  for (Rigidbody* body : bodies_) unbind(*body);
  for (Collider* collider : colliders_) unbind(*collider);
}

// Solid colliders under a live body add nothing, while triggers count even there: one body with
// two solid colliders and a trigger, plus a static floor, gives 3.
std::size_t NullWorld::bodyCount() const {
  std::size_t count = bodies_.size();
  for (const Collider* collider : colliders_)
    if (collider->isTrigger() || !collider->attachedRigidbody()) ++count;
  return count;
}

math::Vec3 NullWorld::velocity(const Rigidbody& body) const { return body.velocity_; }
void NullWorld::setVelocity(Rigidbody& body, const math::Vec3& velocity) { body.velocity_ = velocity; }
math::Vec3 NullWorld::angularVelocity(const Rigidbody& body) const { return body.angularVelocity_; }
void NullWorld::setAngularVelocity(Rigidbody& body, const math::Vec3& velocity) { body.angularVelocity_ = velocity; }
void NullWorld::push(Rigidbody& body, const math::Vec3& deltaV, const math::Vec3&) { body.velocity_ += deltaV; }
void NullWorld::movePosition(Rigidbody& body, const math::Vec3& position) { body.sceneObject().setPosition(position); }
void NullWorld::moveRotation(Rigidbody& body, const math::Quat& rotation) { body.sceneObject().setRotation(rotation); }

}  // namespace physics
