#pragma once
// A world where nothing moves and casts hit nothing: bodies keep their velocities as set
// (instant velocity changes add to them; forces need a simulation and are dropped), step
// listeners still run. For logic tests and for scenes without a simulation.
#include "platform/physics/world.h"

#include <unordered_set>

namespace physics {

class NullWorld final : public World {
 public:
  NullWorld() = default;
  ~NullWorld() override;

  std::size_t bodyCount() const override;

 protected:
  void simulate(float) override {}
  std::optional<RaycastHit> castRay(const math::Vec3&, const math::Vec3&, float, LayerMask, QueryTriggers) override {
    return std::nullopt;
  }
  std::vector<RaycastHit> castCapsule(const math::Vec3&, const math::Vec3&, float, const math::Vec3&, float, LayerMask,
                                      QueryTriggers) override {
    return {};
  }
  void add(Rigidbody& body) override { bodies_.insert(&body); }
  void remove(Rigidbody& body) override { bodies_.erase(&body); }
  void changed(Rigidbody&) override {}
  void add(Collider& collider) override { colliders_.insert(&collider); }
  void remove(Collider& collider) override { colliders_.erase(&collider); }
  void changed(Collider&) override {}
  math::Vec3 velocity(const Rigidbody& body) const override;
  void setVelocity(Rigidbody& body, const math::Vec3& velocity) override;
  math::Vec3 angularVelocity(const Rigidbody& body) const override;
  void setAngularVelocity(Rigidbody& body, const math::Vec3& velocity) override;
  void push(Rigidbody& body, const math::Vec3& deltaV, const math::Vec3& force) override;
  void movePosition(Rigidbody& body, const math::Vec3& position) override;
  void moveRotation(Rigidbody& body, const math::Quat& rotation) override;
  bool isSleeping(const Rigidbody&) const override { return false; }
  void wakeUp(Rigidbody&) override {}

 private:
  std::unordered_set<Rigidbody*> bodies_;
  std::unordered_set<Collider*> colliders_;
};

}  // namespace physics
