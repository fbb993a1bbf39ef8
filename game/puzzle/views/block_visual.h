#pragma once
// BlockVisual: the visual child of a block. It carries the body mesh, coloured per instance
// through a property block ("_BaseColor"; the shared material stays untouched), and the icon
// faces, and plays the red flash of a lost tray.
//
// An icon face is a sprite on an object of its own that looks out along its local -z. The
// dress puts each face just outside the mesh's bounds in the direction it looks, so the icons
// sit on a body of any size on every side.
#include "platform/engine/behaviour.h"
#include "platform/math/math.h"
#include "platform/render/material.h"
#include "platform/render/renderers.h"
#include "platform/tween/tween.h"

#include <array>
#include <memory>
#include <vector>

namespace ui {
struct Sprite;
}

class BlockVisual : public engine::Behaviour {
 public:
  engine::MeshFilter* MeshFilter = nullptr;              // takes the skin's mesh
  engine::MeshRenderer* BaseMeshRenderer = nullptr;      // the body
  std::vector<engine::SpriteRenderer*> SpriteRenderers;  // the icon faces

  static int BaseColor();  // the shader property id of "_BaseColor"

  // The six sides a block's icon faces look out of, as the template builds them.
  struct Face {
    const char* name;
    math::Quat rotation;  // turns local -z onto the side's outward normal
  };
  static const std::array<Face, 6>& Faces();
  // How far outside the mesh an icon face sits.
  static constexpr float kIconLift = 0.005f;

  // Dresses the block: mesh, body colour and icon on every face, each placed at height yPos
  // on its side (along its own up) with a uniform scale of size.
  void SetVisual(const std::shared_ptr<engine::Mesh>& mesh, const math::Color& color,
                 const std::shared_ptr<const ui::Sprite>& sprite, float size, float yPos);
  // The Same-boost look: one colour and one icon for every block.
  void SetSameVisual(const math::Color& color, const std::shared_ptr<const ui::Sprite>& sprite);
  // After `delay` seconds the body goes half-way to red and back, 0.15 s each way.
  void FailAnimation(float delay);

  const math::Color& color() const { return color_; }
  // The body colour the renderer is given now.
  math::Color shownColor() const { return mpb_.GetColor(BaseColor(), color_); }

 protected:
  void onDestroy() override;

 private:
  void WriteColor(const math::Color& color);

  math::Color color_ = math::Color::white();
  tween::Sequence shapeFailTween_;
  engine::MaterialPropertyBlock mpb_;
};
