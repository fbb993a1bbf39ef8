#pragma once
// The physics world: what every backend offers, and the fixed-step driver.
//
// Bodies and colliders are behaviours on scene objects (rigidbody.h, collider.h); they find
// the world of their engine through World::of and hand themselves to it when they are
// enabled. The world follows the objects: before every step and every query it takes up
// transforms that game code changed (a teleport), and after every step it writes the poses of
// the moving bodies back to their objects.
//
// Stepping. attach(engine) adds a Stage::Physics hook that feeds the engine's scaled frame
// time to advance(): the time is accumulated and spent in fixed steps of fixedDeltaTime()
// (1/50 s), at most maxStepsPerFrame() of them per frame; what is left beyond that is
// dropped, so a long frame slows the simulation rather than piling up steps. Each step runs,
// in order: the step listeners (onStep; the speed clamp goes here), the simulation itself,
// the write-back of poses, then the trigger listeners (collider.h).
//
// Backends: makeBulletWorld() (bullet_world.h) simulates; NullWorld (null_world.h) moves
// nothing and its casts hit nothing, for logic tests. A scene with no world attached uses a
// shared null world. Backend types never appear in this interface.
//
// Threads: main thread only. Listener callbacks run on the main thread inside advance() or
// step(); they may change bodies and colliders (changes take effect at the next step or
// query) but must not destroy the world or call step() again.
#include "platform/engine/callbacks.h"
#include "platform/physics/types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace engine {
class Engine;
}

namespace physics {

class World {
 public:
  static constexpr float kDefaultFixedDeltaTime = 1.f / 50.f;
  static constexpr int kDefaultMaxStepsPerFrame = 4;

  World();
  virtual ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- engine --------------------------------------------------------------------------
  // Serves the behaviours of this engine's scene and steps once per frame with its scaled
  // frame time. One world per engine: attaching a second replaces the first (logged).
  void attach(engine::Engine& engine);
  void detach();
  // The world attached to `engine`, or the shared null world when there is none.
  static World& of(const engine::Engine* engine);

  // --- stepping --------------------------------------------------------------------------
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  void setFixedDeltaTime(float seconds);  // refused (logged) unless > 0 and finite
  int maxStepsPerFrame() const { return maxStepsPerFrame_; }
  void setMaxStepsPerFrame(int steps);  // refused (logged) unless >= 1
  // Adds `deltaTime` seconds (negative or non-finite counts as 0) and runs the steps due;
  // returns how many ran.
  int advance(float deltaTime);
  // One fixed step now.
  void step();
  bool stepping() const { return stepping_; }
  std::uint64_t stepCount() const { return stepCount_; }
  // Runs at the start of every step, before the simulation.
  engine::CallbackId onStep(std::function<void()> listener) { return stepListeners_.add(std::move(listener)); }
  bool removeStepListener(engine::CallbackId id) { return stepListeners_.remove(id); }

  // --- settings --------------------------------------------------------------------------
  math::Vec3 gravity() const { return gravity_; }
  void setGravity(const math::Vec3& gravity);
  // The 2D gravity is kept for code that reads it back; nothing here simulates in 2D.
  math::Vec2 gravity2D() const { return gravity2D_; }
  void setGravity2D(const math::Vec2& gravity) { gravity2D_ = gravity; }

  // The collision matrix: every pair of layers collides unless told otherwise. Layers
  // outside 0 to 31 are refused (logged).
  bool getIgnoreLayerCollision(int a, int b) const;
  void ignoreLayerCollision(int a, int b, bool ignore = true);
  // The layers that bodies on `layer` collide with.
  LayerMask collisionMask(int layer) const;
  bool layersCollide(int a, int b) const { return (collisionMask(a) & layerBit(b)) != 0; }

  // --- queries ---------------------------------------------------------------------------
  // The nearest collider on a layer in `mask` that the ray from `origin` along `direction`
  // meets within `maxDistance`; none for a zero direction or a negative distance. A ray that
  // starts inside a collider does not hit that collider.
  std::optional<RaycastHit> raycast(const math::Vec3& origin, const math::Vec3& direction,
                                    float maxDistance = kInfinity, LayerMask mask = kAllLayers,
                                    QueryTriggers triggers = QueryTriggers::Collide);
  // Every collider on a layer in `mask` that a capsule (segment point1-point2, radius) meets
  // when swept along `direction` for `maxDistance`, nearest first, one hit per collider.
  // Colliders that the capsule already overlaps where it starts are hits with distance 0.
  std::vector<RaycastHit> capsuleCastAll(const math::Vec3& point1, const math::Vec3& point2, float radius,
                                         const math::Vec3& direction, float maxDistance = kInfinity,
                                         LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide);

  // --- inspection ------------------------------------------------------------------------
  // Objects the simulation holds: one per rigid body, one per collider that is static or a
  // trigger.
  virtual std::size_t bodyCount() const = 0;

 protected:
  friend class Rigidbody;
  friend class Collider;

  // One simulation step of `dt` seconds, with poses written back and triggers reported.
  virtual void simulate(float dt) = 0;
  virtual void gravityChanged() {}
  virtual void layersChanged() {}
  // direction is a unit vector, distance finite and >= 0.
  virtual std::optional<RaycastHit> castRay(const math::Vec3& origin, const math::Vec3& direction, float distance,
                                            LayerMask mask, QueryTriggers triggers) = 0;
  virtual std::vector<RaycastHit> castCapsule(const math::Vec3& point1, const math::Vec3& point2, float radius,
                                              const math::Vec3& direction, float distance, LayerMask mask,
                                              QueryTriggers triggers) = 0;

  // Called by the behaviours. add/remove when they go live or stop; changed when a setting
  // that shapes the simulation changes (kinematic, gravity, mass, drag; a collider's shape,
  // centre or trigger switch).
  virtual void add(Rigidbody& body) = 0;
  virtual void remove(Rigidbody& body) = 0;
  virtual void changed(Rigidbody& body) = 0;
  virtual void add(Collider& collider) = 0;
  virtual void remove(Collider& collider) = 0;
  virtual void changed(Collider& collider) = 0;

  virtual math::Vec3 velocity(const Rigidbody& body) const = 0;
  virtual void setVelocity(Rigidbody& body, const math::Vec3& velocity) = 0;
  virtual math::Vec3 angularVelocity(const Rigidbody& body) const = 0;
  virtual void setAngularVelocity(Rigidbody& body, const math::Vec3& velocity) = 0;
  // The mode's arithmetic is done here: `deltaV` is an instant velocity change, `force` a
  // force for the next step (either may be zero).
  virtual void push(Rigidbody& body, const math::Vec3& deltaV, const math::Vec3& force) = 0;
  virtual void movePosition(Rigidbody& body, const math::Vec3& position) = 0;
  virtual void moveRotation(Rigidbody& body, const math::Quat& rotation) = 0;
  virtual bool isSleeping(const Rigidbody& body) const = 0;
  virtual void wakeUp(Rigidbody& body) = 0;

  // Lets the behaviours go when the world ends first.
  static void unbind(Rigidbody& body);
  static void unbind(Collider& collider);

 private:
  float fixedDeltaTime_ = kDefaultFixedDeltaTime;
  int maxStepsPerFrame_ = kDefaultMaxStepsPerFrame;
  float accumulator_ = 0.f;
  bool stepping_ = false;
  std::uint64_t stepCount_ = 0;
  engine::CallbackList<> stepListeners_;
  math::Vec3 gravity_{0.f, -9.81f, 0.f};
  math::Vec2 gravity2D_{0.f, -9.81f};
  std::array<LayerMask, kLayerCount> matrix_;
  engine::Engine* engine_ = nullptr;
  engine::CallbackId hook_ = 0;
};

}  // namespace physics
