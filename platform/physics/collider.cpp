/*
 * Ties collider components to the physics world and guards the values that reach their shapes.
 * Enabling looks up the engine's world and registers there; disabling or destruction unregisters,
 * and a null world_ means not registered. Setters write shape_ and then call reshape(), which
 * notifies the world only while registered, so earlier edits simply wait in shape_.
 */
#include "platform/physics/collider.h"

#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/world.h"

#include <cmath>

namespace physics {

Collider::~Collider() {
  // world_ is still set here only if onDisable has not run since the last enable; removing now
  // keeps the world from holding a pointer to a dead collider.
  if (world_) world_->remove(*this);
}

void Collider::onEnable() {
  world_ = &World::of(engine());
  world_->add(*this);
}

void Collider::onDisable() {
  if (!world_) return;
  world_->remove(*this);
  world_ = nullptr;
}

void Collider::reshape() {
  if (world_) world_->changed(*this);
}

void Collider::setIsTrigger(bool trigger) {
  if (trigger_ == trigger) return;
  trigger_ = trigger;
  reshape();
}

void Collider::setCenter(const math::Vec3& center) {
  if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z))
    return engine::logError("Physics: collider centre is not finite; ignored");
  shape_.center = center;
  reshape();
}

int Collider::layer() const { return sceneObject().layer(); }

// Walks from this object to the root. A disabled body is passed over: with one on a child and an
// enabled one on its active parent, the parent's is returned.
Rigidbody* Collider::attachedRigidbody() const {
  for (const engine::SceneObject* o = &sceneObject(); o; o = o->parent()) {
    if (!o->activeInHierarchy()) continue;
    // By index, not through getComponents: a sync resolves every collider's owner and must
    // not make a list for each.
    for (std::size_t i = 0, n = o->behaviourCount(); i < n; ++i)
      if (auto* body = dynamic_cast<Rigidbody*>(o->behaviour(i)); body && body->isActiveAndEnabled()) return body;
  }
  return nullptr;
}

void BoxCollider::setSize(const math::Vec3& size) {
  // NaN fails the comparisons and an infinite axis makes the sum infinite; a zero axis is
  // accepted.
  if (!(size.x >= 0.f && size.y >= 0.f && size.z >= 0.f) || !std::isfinite(size.x + size.y + size.z))
    return engine::logError("Physics: box size ({}, {}, {}) refused", size.x, size.y, size.z);
  shape_.size = size;
  reshape();
}

// Out-of-range arguments are replaced, not refused: a negative or NaN size becomes 0, and
// direction 5 becomes 1.
CapsuleCollider::CapsuleCollider(float radius, float height, int direction) : Collider(Shape::Kind::Capsule) {
  shape_.radius = radius >= 0.f ? radius : 0.f;
  shape_.height = height >= 0.f ? height : 0.f;
  shape_.direction = direction >= 0 && direction <= 2 ? direction : 1;
}

void CapsuleCollider::setRadius(float radius) {
  if (!(radius >= 0.f) || !std::isfinite(radius)) return engine::logError("Physics: capsule radius {} refused", radius);
  shape_.radius = radius;
  reshape();
}

void CapsuleCollider::setHeight(float height) {
  if (!(height >= 0.f) || !std::isfinite(height)) return engine::logError("Physics: capsule height {} refused", height);
  shape_.height = height;
  reshape();
}

void CapsuleCollider::setDirection(int direction) {
  if (direction < 0 || direction > 2) return engine::logError("Physics: capsule direction {} refused", direction);
  shape_.direction = direction;
  reshape();
}

}  // namespace physics
