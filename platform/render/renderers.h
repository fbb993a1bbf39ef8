#pragma once
// What the scene draws: mesh renderers (a MeshFilter's mesh with a material), sprite
// renderers (an alpha-blended picture in the world: icons, badges) and the directional light.
// World-space text (ui::WorldText) and particle systems draw too; see particles.h.
//
// A renderer draws while it is enabled and its object is active in the hierarchy, with its
// object's world transform, on its object's layer.
#include "platform/math/math.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_component.h"

#include <memory>

namespace ui {
struct Sprite;
}

namespace engine {

class Renderer : public RenderComponent {
 public:
  const std::shared_ptr<Material>& material() const { return material_; }
  void setMaterial(std::shared_ptr<Material> m) { material_ = std::move(m); }

  // Copies the block's values as the renderer's overrides; an empty block removes them.
  void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
  // Copies the renderer's overrides into `block` (empty when it has none).
  void GetPropertyBlock(MaterialPropertyBlock& block) const { block = block_; }
  bool HasPropertyBlock() const { return !block_.isEmpty(); }
  const MaterialPropertyBlock& propertyBlock() const { return block_; }

  // Among transparent renderers at the same depth, higher orders draw later (on top).
  int sortingOrder() const { return sortingOrder_; }
  void setSortingOrder(int order) { sortingOrder_ = order; }

 private:
  std::shared_ptr<Material> material_;
  MaterialPropertyBlock block_;
  int sortingOrder_ = 0;
};

// Holds the mesh that the MeshRenderer on the same object draws.
class MeshFilter : public Behaviour {
 public:
  const std::shared_ptr<const Mesh>& mesh() const { return mesh_; }
  void setMesh(std::shared_ptr<const Mesh> mesh) { mesh_ = std::move(mesh); }

 private:
  std::shared_ptr<const Mesh> mesh_;
};

// Draws the mesh of the MeshFilter on its object; without a filter, a mesh or a material it
// draws nothing.
class MeshRenderer : public Renderer {
 public:
  Kind renderKind() const override { return Kind::MeshRenderer; }
};

// A picture in the object's local x-y plane, facing -z, sized by the sprite's pixels per
// unit and placed by its pivot; tinted by its colour and alpha-blended.
class SpriteRenderer : public Renderer {
 public:
  Kind renderKind() const override { return Kind::SpriteRenderer; }
  const std::shared_ptr<const ui::Sprite>& sprite() const { return sprite_; }
  void setSprite(std::shared_ptr<const ui::Sprite> sprite) { sprite_ = std::move(sprite); }
  const math::Color& color() const { return color_; }
  void setColor(const math::Color& c) { color_ = c; }
  bool flipX() const { return flipX_; }
  void setFlipX(bool v) { flipX_ = v; }
  bool flipY() const { return flipY_; }
  void setFlipY(bool v) { flipY_ = v; }
  // Drawn only while a camera is on its front (-z) side: for a picture on the outside of a
  // closed, convex body, whose back is always behind that body, so leaving it out changes no
  // pixel and spares the rasteriser the hidden half.
  bool frontOnly() const { return frontOnly_; }
  void setFrontOnly(bool v) { frontOnly_ = v; }

 private:
  std::shared_ptr<const ui::Sprite> sprite_;
  math::Color color_ = math::Color::white();
  bool flipX_ = false, flipY_ = false, frontOnly_ = false;
};

// A directional light shining along its object's forward axis (+z rotated by the object).
// The first active one in the scene lights the lit materials; without one they get only the
// ambient light.
class Light : public RenderComponent {
 public:
  Kind renderKind() const override { return Kind::Light; }
  const math::Color& color() const { return color_; }
  void setColor(const math::Color& c) { color_ = c; }
  float intensity() const { return intensity_; }
  void setIntensity(float v) { intensity_ = v >= 0.f ? v : 0.f; }
  math::Vec3 direction() const;

 private:
  math::Color color_ = math::Color::white();
  float intensity_ = 1.f;
};

}  // namespace engine
