/*
 * Implements the part of a physics world that backends share: finding the world of an engine,
 * turning frame time into fixed steps, the layer matrix, and the checks in front of the casts. The
 * engine hook calls advance, which calls step, which runs the listeners and then the backend's
 * simulate; stepping_ is set for that whole time, so both refuse to be re-entered. Queries are
 * checked and normalised here before castRay or castCapsule sees them. A process-wide map links
 * engines to worlds by plain pointers, so a world has to take itself out before it dies.
 */
#include "platform/physics/world.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/null_world.h"
#include "platform/physics/rigidbody.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace physics {
namespace {

// Owns neither engines nor worlds. The map is built on first use, so it is ready whenever the
// first world attaches.
std::map<const engine::Engine*, World*>& registry() {
  static std::map<const engine::Engine*, World*> worlds;
  return worlds;
}

bool validLayer(int layer, const char* what) {
  if (layer >= 0 && layer < kLayerCount) return true;
  engine::logError("Physics: {} layer {} is outside 0 to 31", what, layer);
  return false;
}

}  // namespace

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

World::World() { matrix_.fill(kAllLayers); }

// The hook's lambda holds this, so it must not outlive the world.
World::~World() { detach(); }

void World::attach(engine::Engine& engine) {
  // Leaving the old engine first also covers attaching twice to the same one, which would
  // otherwise leave two hooks and step twice a frame.
  detach();
  auto& worlds = registry();
  if (auto it = worlds.find(&engine); it != worlds.end() && it->second != this) {
    engine::logWarning("Physics: a second world was attached to the engine; it replaces the first");
    // The other world erases its own map entry here, so `it` is invalid afterwards; the assignment
    // below looks the key up afresh.
    it->second->detach();
  }
  worlds[&engine] = this;
  engine_ = &engine;
  hook_ = engine.addHook(engine::Stage::Physics, [this] { advance(engine_->time().deltaTime()); });
}

void World::detach() {
  if (!engine_) return;
  // The engine is still used here, so it has to outlive the attachment.
  engine_->removeHook(hook_);
  auto& worlds = registry();
  if (auto it = worlds.find(engine_); it != worlds.end() && it->second == this) worlds.erase(it);
  engine_ = nullptr;
  hook_ = 0;
}

World& World::of(const engine::Engine* engine) {
  auto& worlds = registry();
  if (auto it = worlds.find(engine); it != worlds.end()) return *it->second;
  // One instance serves every engine without a world, and a null engine too, so settings made on
  // it are seen by all of them.
  static NullWorld shared;
  return shared;
}

void World::setFixedDeltaTime(float seconds) {
  // Written as a negated comparison so that NaN is refused as well.
  if (!(seconds > 0.f) || !std::isfinite(seconds)) {
    engine::logError("Physics: fixed step {} refused; it stays {}", seconds, fixedDeltaTime_);
    return;
  }
  fixedDeltaTime_ = seconds;
}

void World::setMaxStepsPerFrame(int steps) {
  if (steps < 1) {
    engine::logError("Physics: {} steps per frame refused; it stays {}", steps, maxStepsPerFrame_);
    return;
  }
  maxStepsPerFrame_ = steps;
}

// With a step of 0.02 s, a 0.05 s frame runs two steps and carries about 0.01 s into the next
// frame.
int World::advance(float deltaTime) {
  if (stepping_) {
    engine::logError("Physics: advance called from inside a step; ignored");
    return 0;
  }
  if (std::isfinite(deltaTime) && deltaTime > 0.f) accumulator_ += deltaTime;
  int steps = 0;
  // A hair of tolerance so that 50 frames of 1/50 s make 50 steps despite rounding.
  const float due = fixedDeltaTime_ * (1.f - 1e-4f);
  while (accumulator_ >= due && steps < maxStepsPerFrame_) {
    // A step may start slightly early because of the tolerance, so the remainder is held at 0
    // instead of going negative.
    accumulator_ = std::max(0.f, accumulator_ - fixedDeltaTime_);
    step();
    ++steps;
  }
  // Only whole steps are dropped. With a 0.02 s step and a cap of 4, a 0.13 s frame leaves 0.05 s
  // after the loop, of which about 0.01 s is kept.
  if (accumulator_ >= due) accumulator_ = std::fmod(accumulator_, fixedDeltaTime_);  // dropped
  return steps;
}

void World::step() {
  if (stepping_) {
    engine::logError("Physics: step called from inside a step; ignored");
    return;
  }
  stepping_ = true;
  // An exception that reaches this point is logged and goes no further, so stepping_ is cleared
  // and later steps can run. The failed step still counts.
  try {
    stepListeners_.invoke("physics step");
    simulate(fixedDeltaTime_);
  } catch (...) {
    engine::logError("Physics: exception in a step: {}", engine::describeException(std::current_exception()));
  }
  stepping_ = false;
  ++stepCount_;
}

void World::setGravity(const math::Vec3& gravity) {
  gravity_ = gravity;
  gravityChanged();
}

bool World::getIgnoreLayerCollision(int a, int b) const {
  if (!validLayer(a, "collision matrix") || !validLayer(b, "collision matrix")) return false;
  return (matrix_[a] & layerBit(b)) == 0;
}

void World::ignoreLayerCollision(int a, int b, bool ignore) {
  if (!validLayer(a, "collision matrix") || !validLayer(b, "collision matrix")) return;
  // Both rows change together to keep the matrix symmetric: ignoring 3 and 5 clears layer 5 in row
  // 3 and layer 3 in row 5.
  if (ignore) {
    matrix_[a] &= ~layerBit(b);
    matrix_[b] &= ~layerBit(a);
  } else {
    matrix_[a] |= layerBit(b);
    matrix_[b] |= layerBit(a);
  }
  layersChanged();
}

LayerMask World::collisionMask(int layer) const {
  if (layer < 0 || layer >= kLayerCount) return 0;
  return matrix_[layer];
}

std::optional<RaycastHit> World::raycast(const math::Vec3& origin, const math::Vec3& direction, float maxDistance,
                                         LayerMask mask, QueryTriggers triggers) {
  const float length = glm::length(direction);
  // The negated tests also turn away NaN. Dividing by the length below keeps maxDistance in world
  // units: (0, 0, 4) casts exactly like (0, 0, 1).
  if (!(length > 0.f) || !std::isfinite(length) || !(maxDistance >= 0.f) || mask == 0) return std::nullopt;
  // An endless ray is a long one: the pile sits within a few hundred units.
  const float distance = std::isfinite(maxDistance) ? maxDistance : 1.0e5f;
  return castRay(origin, direction / length, distance, mask, triggers);
}

std::vector<RaycastHit> World::capsuleCastAll(const math::Vec3& point1, const math::Vec3& point2, float radius,
                                              const math::Vec3& direction, float maxDistance, LayerMask mask,
                                              QueryTriggers triggers) {
  const float length = glm::length(direction);
  // Unlike in raycast, a zero direction is accepted; it becomes a zero vector with distance 0.
  if (!(radius >= 0.f) || !std::isfinite(radius) || !(maxDistance >= 0.f) || mask == 0) return {};
  const math::Vec3 unit = length > 0.f && std::isfinite(length) ? direction / length : math::Vec3(0.f);
  float distance = std::isfinite(maxDistance) ? maxDistance : 1.0e5f;
  if (length == 0.f) distance = 0.f;  // no direction: only what the capsule overlaps
  return castCapsule(point1, point2, radius, unit, distance, mask, triggers);
}

// Clears only the pointer held by the behaviour; the backend's own records are left alone.
void World::unbind(Rigidbody& body) { body.world_ = nullptr; }
void World::unbind(Collider& collider) { collider.world_ = nullptr; }

}  // namespace physics
