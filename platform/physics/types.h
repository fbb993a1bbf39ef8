#pragma once
// Value types of the physics layer: layer masks, force modes and query results.
#include "platform/math/math.h"

#include <cstdint>
#include <limits>

namespace physics {

class Collider;
class Rigidbody;

// Objects sit on one of 32 layers (engine::SceneObject::layer); a mask has bit n set for
// layer n.
inline constexpr int kLayerCount = 32;
using LayerMask = std::uint32_t;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
constexpr LayerMask layerBit(int layer) { return LayerMask{1} << (static_cast<unsigned>(layer) & 31u); }

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// How addForce reads its vector: a force (mass x acceleration, over the next step), an
// acceleration (over the next step, mass ignored), an impulse (mass x velocity change, at
// once) or a velocity change (at once, mass ignored).
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Whether a query reports trigger colliders.
enum class QueryTriggers { Ignore, Collide };

// One hit of a ray or a sweep. The collider and its body stay valid until the end of the
// frame (objects are destroyed at the end of the frame, never during it).
struct RaycastHit {
  Collider* collider = nullptr;
  math::Vec3 point{0.f};   // where the hit was, in world space
  math::Vec3 normal{0.f};  // surface normal there; for a sweep that starts overlapping, minus the sweep direction
  float distance = 0.f;    // along the ray or sweep; 0 for a sweep that starts overlapping

  // The rigid body the collider belongs to, or null for a static collider.
  Rigidbody* rigidbody() const;
};

}  // namespace physics
