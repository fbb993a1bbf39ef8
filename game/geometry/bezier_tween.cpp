/*
 * Drives a scene object along a path by running a number from 0 to 1 and evaluating the curve or
 * rotation afresh at each update. The tween functions differ only in the lambda they hand to
 * drive, which builds the tween and guards the object's lifetime. Those lambdas copy the control
 * points and rotations, since they run after the call has returned.
 */
#include "game/geometry/bezier_tween.h"

#include "game/geometry/bezier.h"

#include <algorithm>
#include <functional>

namespace geometry {
namespace {

using Apply = std::function<void(engine::SceneObject&, float)>;

// A 0..1 value tween that applies `apply` to the object while it lives.
tween::Tween drive(engine::SceneObject& object, float duration, tween::Manager& manager, Apply apply) {
  // The callback keeps a handle rather than the reference: the object may be destroyed while the
  // tween still runs, and the update is then skipped.
  engine::Handle<engine::SceneObject> handle(&object);
  return manager
      .value<float>(0.f, 1.f, duration,
                    [handle, apply = std::move(apply)](float t) {
                      if (engine::SceneObject* o = handle.get()) apply(*o, t);
                    })
      .setTarget(&object);
}

}  // namespace

math::Quat nlerp(const math::Quat& a, const math::Quat& b, float t) {
  // q and -q are the same rotation, so the flip changes the path taken, not the goal.
  const math::Quat end = glm::dot(a, b) < 0.f ? -b : b;
  t = std::clamp(t, 0.f, 1.f);
  math::Quat q = a * (1.f - t) + end * t;
  const float len = glm::length(q);
  // Blending shortens the quaternion: halfway from (w 1, x 0) to (w 0, x 1) gives (0.5, 0.5) of
  // length 0.707, scaled to (0.707, 0.707), a quarter turn about x. A zero length would divide by
  // zero, so a stands in.
  return len > 0.f ? q / len : a;
}

tween::Tween BezierTweenExtensions::doLocalBezierMove(engine::SceneObject& transform, math::Vec3 p0, math::Vec3 p1,
                                                      math::Vec3 p2, float duration, tween::Manager& manager) {
  // Bezier::getPoint clamps t, so an ease that overshoots 1 holds the object at the last point
  // instead of carrying it past.
  return drive(transform, duration, manager,
               [=](engine::SceneObject& o, float t) { o.setLocalPosition(Bezier::getPoint(p0, p1, p2, t)); });
}

tween::Tween BezierTweenExtensions::doLocalBezierMove(engine::SceneObject& transform, math::Vec3 p0, math::Vec3 p1,
                                                      math::Vec3 p2, math::Vec3 p3, float duration,
                                                      tween::Manager& manager) {
  return drive(transform, duration, manager,
               [=](engine::SceneObject& o, float t) { o.setLocalPosition(Bezier::getPoint(p0, p1, p2, p3, t)); });
}

tween::Tween BezierTweenExtensions::doBezierMove(engine::SceneObject& transform, math::Vec3 p0, math::Vec3 p1,
                                                 math::Vec3 p2, float duration, tween::Manager& manager) {
  return drive(transform, duration, manager,
               [=](engine::SceneObject& o, float t) { o.setPosition(Bezier::getPoint(p0, p1, p2, t)); });
}

tween::Tween BezierTweenExtensions::doBezierMove(engine::SceneObject& transform, math::Vec3 p0, math::Vec3 p1,
                                                 math::Vec3 p2, math::Vec3 p3, float duration,
                                                 tween::Manager& manager) {
  return drive(transform, duration, manager,
               [=](engine::SceneObject& o, float t) { o.setPosition(Bezier::getPoint(p0, p1, p2, p3, t)); });
}

tween::Tween BezierTweenShortcuts::doBezierRotation(engine::SceneObject& transform, math::Quat r0, math::Quat r1,
                                                    float duration, tween::Manager& manager) {
  return drive(transform, duration, manager, [=](engine::SceneObject& o, float t) { o.setRotation(nlerp(r0, r1, t)); });
}

tween::Tween BezierTweenShortcuts::doBezierMoveRotation(engine::SceneObject& transform, math::Vec3 p0, math::Vec3 p1,
                                                        math::Vec3 p2, math::Vec3 p3, math::Quat r0, math::Quat r1,
                                                        float duration, tween::Manager& manager) {
  // One tween sets both, so a single ease or delay keeps move and turn in step.
  return drive(transform, duration, manager, [=](engine::SceneObject& o, float t) {
    o.setPosition(Bezier::getPoint(p0, p1, p2, p3, t));
    o.setRotation(nlerp(r0, r1, t));
  });
}

}  // namespace geometry
