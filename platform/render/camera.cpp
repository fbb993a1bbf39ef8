/*
 * Converts between world space, camera space and screen pixels, using the scene object's pose and
 * the lens settings. World to screen goes through the view and projection matrices; the way back
 * uses screenToCamera, which undoes the projection directly without inverting a matrix. Both ways
 * share the same aspect and pixel size, so they agree with each other. Nothing is cached, so a
 * moved object or changed setting shows in the next call, and a setter given a bad value logs it
 * and keeps the old one.
 */
#include "platform/render/camera.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace engine {

namespace {
constexpr float kDegToRad = 0.017453292f;
}

void Camera::setFieldOfView(float degrees) {
  // The range is tested in the positive and then negated, so NaN is ignored too.
  if (!(degrees > 0.f && degrees < 180.f)) {
    logWarning("Camera field of view {} ignored: it must lie between 0 and 180 degrees", degrees);
    return;
  }
  fieldOfView_ = degrees;
}

void Camera::setOrthographicSize(float size) {
  if (!(size > 0.f) || !std::isfinite(size)) {
    logWarning("Camera orthographic size {} ignored: it must be above 0", size);
    return;
  }
  orthographicSize_ = size;
}

bool Camera::setClipPlanes(float nearPlane, float farPlane) {
  if (!(nearPlane > 0.f && farPlane > nearPlane && std::isfinite(farPlane))) {
    logWarning("Camera clip planes {} to {} ignored: they need 0 < near < far", nearPlane, farPlane);
    return false;
  }
  near_ = nearPlane;
  far_ = farPlane;
  return true;
}

void Camera::setAspect(float aspect) {
  if (!(aspect > 0.f) || !std::isfinite(aspect)) {
    logWarning("Camera aspect {} ignored: it must be above 0", aspect);
    return;
  }
  aspect_ = aspect;
}

int Camera::pixelWidth() const {
  if (targetSize_) return targetSize_->x;
  Engine* e = engine();
  // Without a target size or an engine, the picture counts as 1080 by 1920.
  return e ? e->screen().width() : 1080;
}

int Camera::pixelHeight() const {
  if (targetSize_) return targetSize_->y;
  Engine* e = engine();
  return e ? e->screen().height() : 1920;
}

float Camera::aspect() const {
  // A set aspect overrides the shape only; pixelWidth and pixelHeight do not follow it.
  if (aspect_) return *aspect_;
  const int h = pixelHeight();
  return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.f;
}

// The inverse of the object's pose: move the camera to the origin, then undo its rotation. The
// conjugate is the inverse only for a unit quaternion. The object's scale plays no part.
glm::mat4 Camera::viewMatrix() const {
  const SceneObject& o = sceneObject();
  const glm::mat4 rotation = glm::mat4_cast(glm::conjugate(o.rotation()));
  return rotation * glm::translate(glm::mat4(1.f), -o.position());
}

glm::mat4 Camera::projectionMatrix() const {
  const float a = aspect();
  if (orthographic_) {
    const float h = orthographicSize_, w = orthographicSize_ * a;
    return glm::orthoLH_NO(-w, w, -h, h, near_, far_);
  }
  return glm::perspectiveLH_NO(fieldOfView_ * kDegToRad, a, near_, far_);
}

// Pixels become -1 to 1 across the picture, then are scaled by the view's half extents at that
// depth. At 1000 by 500 pixels and a 90 degree field of view, (750, 250, 10) gives nx 0.5, ny 0,
// and so (10, 0, 10). A picture without size maps to the centre.
math::Vec3 Camera::screenToCamera(math::Vec3 screen) const {
  const float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
  const float nx = w > 0.f ? screen.x / w * 2.f - 1.f : 0.f;
  const float ny = h > 0.f ? screen.y / h * 2.f - 1.f : 0.f;
  const float a = aspect();
  if (orthographic_) return {nx * orthographicSize_ * a, ny * orthographicSize_, screen.z};
  const float t = std::tan(fieldOfView_ * 0.5f * kDegToRad);
  return {nx * t * a * screen.z, ny * t * screen.z, screen.z};
}

Ray Camera::ScreenPointToRay(math::Vec3 screen) const {
  const SceneObject& o = sceneObject();
  const math::Quat r = o.rotation();
  const math::Vec3 nearPoint = screenToCamera({screen.x, screen.y, near_});
  Ray ray;
  ray.origin = o.position() + r * nearPoint;
  // Orthographic rays are all parallel to the forward axis and differ only in origin. In
  // perspective the near point, seen from the eye, is itself the direction; near_ above 0 keeps it
  // from being zero.
  if (orthographic_) {
    ray.direction = glm::normalize(r * math::Vec3(0.f, 0.f, 1.f));
  } else {
    ray.direction = glm::normalize(r * nearPoint);
  }
  return ray;
}

math::Vec3 Camera::WorldToScreenPoint(math::Vec3 world) const {
  const glm::vec4 view = viewMatrix() * glm::vec4(world, 1.f);
  const glm::vec4 clip = projectionMatrix() * view;
  const float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
  // In perspective, clip.w is the depth in front of the camera, so it is 0 for a point level with
  // the camera; the tiny divisor avoids dividing by zero.
  const float cw = clip.w != 0.f ? clip.w : 1e-12f;
  // Returns view depth, not clip depth, so the result can be passed straight to
  // ScreenToWorldPoint.
  return {(clip.x / cw + 1.f) * 0.5f * w, (clip.y / cw + 1.f) * 0.5f * h, view.z};
}

math::Vec3 Camera::ScreenToWorldPoint(math::Vec3 screen) const {
  const SceneObject& o = sceneObject();
  return o.position() + o.rotation() * screenToCamera(screen);
}

}  // namespace engine
