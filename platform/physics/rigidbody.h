#pragma once
// A rigid body: the behaviour that makes its scene object (and the colliders on it and on its
// children, down to the next body) move under the physics world.
//
// Dynamic bodies fall, collide and are pushed; kinematic bodies move only where game code
// moves them (movePosition and moveRotation give them a velocity that pushes dynamic bodies;
// setting the object's transform teleports them) and are not pushed themselves. Switching
// between the two, and gravity on and off, keeps the body where it is.
//
// The body is in the simulation while the behaviour is enabled and its object active; a
// destroyed or deactivated object takes its body out. Main thread only.
#include "platform/engine/behaviour.h"
#include "platform/physics/types.h"

namespace physics {

class World;

class Rigidbody : public engine::Behaviour {
 public:
  Rigidbody() = default;
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void setMass(float mass);  // refused (logged) unless > 0 and finite
  // Linear and angular drag, per second: each step divides the speed by (1 + drag x dt).
  float drag() const { return drag_; }
  void setDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float drag);
  bool isKinematic() const { return kinematic_; }
  void setIsKinematic(bool kinematic);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool useGravity);

  math::Vec3 velocity() const;
  void setVelocity(const math::Vec3& velocity);
  math::Vec3 angularVelocity() const;  // radians per second
  void setAngularVelocity(const math::Vec3& velocity);

  // Ignored by kinematic bodies. Wakes a sleeping body.
  void addForce(const math::Vec3& force, ForceMode mode = ForceMode::Force);
  // An explosion at `origin`: a push away from it of `strength` x (1 - distance / radius),
  // nothing beyond `radius` (radius 0: the full strength at any distance). The push acts on
  // the body's centre (its object's position); a body at the origin itself is pushed up.
  // `upwardsModifier` lowers the origin by that much, lifting the push.
  void addExplosionForce(float strength, const math::Vec3& origin, float radius, float upwardsModifier = 0.f,
                         ForceMode mode = ForceMode::Force);

  // For kinematic bodies: move there during the next step, pushing what is in the way. For
  // dynamic bodies: a teleport.
  void movePosition(const math::Vec3& position);
  void moveRotation(const math::Quat& rotation);
  // The body's world pose (its object's).
  math::Vec3 position() const;
  math::Quat rotation() const;

  bool isSleeping() const;
  void wakeUp();

  // The world the body is in; null while it is not live.
  World* world() const { return world_; }

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  friend class World;
  friend class NullWorld;
  friend class BulletWorld;
  void changed();

  World* world_ = nullptr;
  float mass_ = 1.f;
  float drag_ = 0.f;
  float angularDrag_ = 0.05f;
  bool kinematic_ = false;
  bool useGravity_ = true;
  // Velocities while the body is not live, and in the null world.
  math::Vec3 velocity_{0.f};
  math::Vec3 angularVelocity_{0.f};
};

}  // namespace physics
