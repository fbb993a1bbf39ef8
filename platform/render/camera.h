#pragma once
// Camera: a behaviour that shows the scene from its object's world position and rotation.
// World space is left-handed as the game's data expects: x right, y up, z away from a camera
// that has no rotation. Screen points are pixels with the origin at the bottom left (the
// engine's input uses the same), and their z is the distance in front of the camera along its
// forward axis.
//
// The picture covers the engine's screen unless a target size is set (off-screen renders,
// tests). Cameras draw in order of depth, lowest first; each clears as its clear flags say and
// draws the renderers whose object layer is in its culling mask.
#include "platform/math/math.h"
#include "platform/render/ray.h"
#include "platform/render/render_component.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <optional>

namespace engine {

enum class CameraClearFlags { SolidColor, Depth, Nothing };

class Camera : public RenderComponent {
 public:
  Kind renderKind() const override { return Kind::Camera; }

  // --- projection ------------------------------------------------------------------------
  bool orthographic() const { return orthographic_; }
  void setOrthographic(bool v) { orthographic_ = v; }
  // Vertical field of view in degrees; values outside (0, 180) or not a number are ignored.
  float fieldOfView() const { return fieldOfView_; }
  void setFieldOfView(float degrees);
  // Half the height of the view in world units, for orthographic cameras; must be above 0.
  float orthographicSize() const { return orthographicSize_; }
  void setOrthographicSize(float size);
  float nearClipPlane() const { return near_; }
  float farClipPlane() const { return far_; }
  // Refused unless 0 < near < far.
  bool setClipPlanes(float nearPlane, float farPlane);
  // Width over height: the picture's own unless set; resetAspect goes back to it.
  float aspect() const;
  void setAspect(float aspect);
  void resetAspect() { aspect_.reset(); }

  // --- what it draws ---------------------------------------------------------------------
  const math::Color& backgroundColor() const { return background_; }
  void setBackgroundColor(const math::Color& c) { background_ = c; }
  CameraClearFlags clearFlags() const { return clearFlags_; }
  void setClearFlags(CameraClearFlags f) { clearFlags_ = f; }
  // Bit n set: objects on layer n are drawn. All layers by default.
  std::uint32_t cullingMask() const { return cullingMask_; }
  void setCullingMask(std::uint32_t mask) { cullingMask_ = mask; }
  bool drawsLayer(int layer) const { return layer >= 0 && layer < 32 && ((cullingMask_ >> layer) & 1u) != 0; }
  float depth() const { return depth_; }
  void setDepth(float d) { depth_ = d; }

  // --- picture size ----------------------------------------------------------------------
  int pixelWidth() const;
  int pixelHeight() const;
  void setTargetSize(std::optional<glm::ivec2> size) { targetSize_ = size; }

  // --- matrices and conversions ----------------------------------------------------------
  // World to camera space (camera looks along +z, y up).
  glm::mat4 viewMatrix() const;
  // Camera space to clip space (OpenGL depth range -1 to 1).
  glm::mat4 projectionMatrix() const;
  // The ray from the camera through a screen point (its z is ignored); it starts on the near
  // plane.
  Ray ScreenPointToRay(math::Vec3 screen) const;
  Ray ScreenPointToRay(math::Vec2 screen) const { return ScreenPointToRay(math::Vec3(screen, 0.f)); }
  // Screen pixels of a world point; z is its distance in front of the camera (negative
  // behind it).
  math::Vec3 WorldToScreenPoint(math::Vec3 world) const;
  // The world point at a screen point and a distance z in front of the camera.
  math::Vec3 ScreenToWorldPoint(math::Vec3 screen) const;

 private:
  // Camera-space point for a screen point at view depth z.
  math::Vec3 screenToCamera(math::Vec3 screen) const;

  bool orthographic_ = false;
  float fieldOfView_ = 60.f;
  float orthographicSize_ = 5.f;
  float near_ = 0.3f;
  float far_ = 1000.f;
  std::optional<float> aspect_;
  math::Color background_{0.192f, 0.302f, 0.475f, 1.f};
  CameraClearFlags clearFlags_ = CameraClearFlags::SolidColor;
  std::uint32_t cullingMask_ = 0xffffffffu;
  float depth_ = 0.f;
  std::optional<glm::ivec2> targetSize_;
};

}  // namespace engine
