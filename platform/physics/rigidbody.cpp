/*
 * Routes a body's state either to the world it is registered in or, while world_ is null, to its
 * own fields and scene object. Enabling registers the body; disabling saves its velocities and
 * then unregisters it. Property setters filter their input, store it and notify the world through
 * changed(), while addForce() reduces each push to an instant velocity change and a continuous
 * force.
 */
#include "platform/physics/rigidbody.h"

#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/world.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace physics {
namespace {

bool finite(const math::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool checkFinite(const math::Vec3& v, const char* what) {
  if (finite(v)) return true;
  engine::logError("Physics: {} with a value that is not finite; ignored", what);
  return false;
}

}  // namespace

Rigidbody::~Rigidbody() {
  if (world_) world_->remove(*this);
}

void Rigidbody::onEnable() {
  world_ = &World::of(engine());
  world_->add(*this);
}

void Rigidbody::onDisable() {
  if (!world_) return;
  // Keep the velocity for when the body comes back, as the engine does.
  velocity_ = world_->velocity(*this);
  angularVelocity_ = world_->angularVelocity(*this);
  // Comes after both velocity reads, which need the body still registered; world_ is cleared last
  // so that the destructor does not remove it again.
  world_->remove(*this);
  world_ = nullptr;
}

void Rigidbody::changed() {
  if (world_) world_->changed(*this);
}

void Rigidbody::setMass(float mass) {
  // Written as a negation so that NaN is refused too. Keeping mass_ above zero also keeps the
  // impulse division in addForce defined.
  if (!(mass > 0.f) || !std::isfinite(mass)) {
    engine::logError("Physics: mass {} refused; it stays {}", mass, mass_);
    return;
  }
  mass_ = mass;
  changed();
}

void Rigidbody::setDrag(float drag) {
  if (!(drag >= 0.f) || !std::isfinite(drag)) return engine::logError("Physics: drag {} refused", drag);
  drag_ = drag;
  changed();
}

void Rigidbody::setAngularDrag(float drag) {
  if (!(drag >= 0.f) || !std::isfinite(drag)) return engine::logError("Physics: angular drag {} refused", drag);
  angularDrag_ = drag;
  changed();
}

void Rigidbody::setIsKinematic(bool kinematic) {
  // An unchanged value returns early, sparing the world a needless update.
  if (kinematic_ == kinematic) return;
  kinematic_ = kinematic;
  changed();
}

void Rigidbody::setUseGravity(bool useGravity) {
  if (useGravity_ == useGravity) return;
  useGravity_ = useGravity;
  changed();
}

math::Vec3 Rigidbody::velocity() const { return world_ ? world_->velocity(*this) : velocity_; }

void Rigidbody::setVelocity(const math::Vec3& velocity) {
  if (!checkFinite(velocity, "setVelocity")) return;
  if (world_)
    world_->setVelocity(*this, velocity);
  else
    velocity_ = velocity;
}

math::Vec3 Rigidbody::angularVelocity() const { return world_ ? world_->angularVelocity(*this) : angularVelocity_; }

void Rigidbody::setAngularVelocity(const math::Vec3& velocity) {
  if (!checkFinite(velocity, "setAngularVelocity")) return;
  if (world_)
    world_->setAngularVelocity(*this, velocity);
  else
    angularVelocity_ = velocity;
}

// deltaV acts at once, continuous over the next step. With mass 2, an Impulse of 10 gives a deltaV
// of 5, and an Acceleration of 3 gives a continuous force of 6.
void Rigidbody::addForce(const math::Vec3& force, ForceMode mode) {
  if (kinematic_ || !checkFinite(force, "addForce")) return;
  math::Vec3 deltaV(0.f), continuous(0.f);
  switch (mode) {
    case ForceMode::Force:
      continuous = force;
      break;
    case ForceMode::Acceleration:
      continuous = force * mass_;
      break;
    case ForceMode::Impulse:
      deltaV = force / mass_;
      break;
    case ForceMode::VelocityChange:
      deltaV = force;
      break;
  }
  if (world_) {
    world_->push(*this, deltaV, continuous);
  } else {
    velocity_ += deltaV;  // a force needs a step, which a body outside the world does not get
  }
}

void Rigidbody::addExplosionForce(float strength, const math::Vec3& origin, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (!std::isfinite(strength) || !std::isfinite(radius) || !std::isfinite(upwardsModifier) ||
      !checkFinite(origin, "addExplosionForce"))
    return engine::logError("Physics: addExplosionForce with a value that is not finite; ignored");
  // Distance and direction are both measured from this lowered centre. With origin (0, 0, 0),
  // modifier 3 and a body at (4, 0, 0), away is (4, 3, 0) and distance 5; radius 10 then gives
  // falloff 0.5, so strength 100 pushes with (40, 30, 0).
  const math::Vec3 centre = origin - math::Vec3(0.f, upwardsModifier, 0.f);
  const math::Vec3 away = position() - centre;
  const float distance = glm::length(away);
  // A negative radius behaves like zero: no cut-off here and no falloff below.
  if (radius > 0.f && distance > radius) return;
  const float falloff = radius > 0.f ? 1.f - distance / radius : 1.f;
  // At zero distance the division would give NaN, so a fixed unit vector takes its place.
  const math::Vec3 direction = distance > 0.f ? away / distance : math::Vec3(0.f, 1.f, 0.f);
  addForce(direction * (strength * falloff), mode);
}

void Rigidbody::movePosition(const math::Vec3& position) {
  if (!checkFinite(position, "movePosition")) return;
  // Outside a world there is no step to carry the move, so even a kinematic body jumps at once.
  if (world_)
    world_->movePosition(*this, position);
  else
    sceneObject().setPosition(position);
}

void Rigidbody::moveRotation(const math::Quat& rotation) {
  if (world_)
    world_->moveRotation(*this, rotation);
  else
    sceneObject().setRotation(rotation);
}

math::Vec3 Rigidbody::position() const { return sceneObject().position(); }
math::Quat Rigidbody::rotation() const { return sceneObject().rotation(); }

bool Rigidbody::isSleeping() const { return world_ ? world_->isSleeping(*this) : false; }

void Rigidbody::wakeUp() {
  if (world_) world_->wakeUp(*this);
}

}  // namespace physics
