#pragma once
// Tweens that drive an object along a Bezier curve (and optionally turn it). Each starts a
// value tween from 0 to 1 over `duration` seconds on the given manager and returns it, so
// that the caller can add an ease, a delay and callbacks. The tween targets the object and
// stops touching it once the object is destroyed.
#include "platform/engine/scene_object.h"
#include "platform/math/math.h"
#include "platform/tween/tween.h"

namespace geometry {

struct BezierTweenExtensions {
  static tween::Tween doLocalBezierMove(engine::SceneObject& transform, math::Vec3 p0, math::Vec3 p1, math::Vec3 p2,
                                        float duration, tween::Manager& manager = tween::defaultManager());
  static tween::Tween doLocalBezierMove(engine::SceneObject& transform, math::Vec3 p0, math::Vec3 p1, math::Vec3 p2,
                                        math::Vec3 p3, float duration,
                                        tween::Manager& manager = tween::defaultManager());
  static tween::Tween doBezierMove(engine::SceneObject& transform, math::Vec3 p0, math::Vec3 p1, math::Vec3 p2,
                                   float duration, tween::Manager& manager = tween::defaultManager());
  static tween::Tween doBezierMove(engine::SceneObject& transform, math::Vec3 p0, math::Vec3 p1, math::Vec3 p2,
                                   math::Vec3 p3, float duration, tween::Manager& manager = tween::defaultManager());
};

// The game's own shortcuts: world moves (the same as the extensions above) plus rotation.
struct BezierTweenShortcuts {
  static tween::Tween doBezierMove(engine::SceneObject& transform, math::Vec3 p0, math::Vec3 p1, math::Vec3 p2,
                                   float duration, tween::Manager& manager = tween::defaultManager()) {
    return BezierTweenExtensions::doBezierMove(transform, p0, p1, p2, duration, manager);
  }
  static tween::Tween doBezierMove(engine::SceneObject& transform, math::Vec3 p0, math::Vec3 p1, math::Vec3 p2,
                                   math::Vec3 p3, float duration, tween::Manager& manager = tween::defaultManager()) {
    return BezierTweenExtensions::doBezierMove(transform, p0, p1, p2, p3, duration, manager);
  }
  // World rotation = the normalised linear interpolation from r0 to r1.
  static tween::Tween doBezierRotation(engine::SceneObject& transform, math::Quat r0, math::Quat r1, float duration,
                                       tween::Manager& manager = tween::defaultManager());
  // World position on the cubic curve, then the world rotation as above.
  static tween::Tween doBezierMoveRotation(engine::SceneObject& transform, math::Vec3 p0, math::Vec3 p1, math::Vec3 p2,
                                           math::Vec3 p3, math::Quat r0, math::Quat r1, float duration,
                                           tween::Manager& manager = tween::defaultManager());
};

// Normalised linear interpolation between two rotations (the shorter way round); t is
// clamped to [0, 1].
math::Quat nlerp(const math::Quat& a, const math::Quat& b, float t);

}  // namespace geometry
