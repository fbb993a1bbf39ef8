/*
 * Turns a block's dress into renderer state and plays the fail flash on top of it. SetVisual
 * remembers its colour in color_, and FailAnimation fades from that stored colour and back to it,
 * while SetSameVisual recolours the renderer and leaves color_ alone. Body colours pass through
 * WriteColor into the property block.
 */
#include "game/puzzle/views/block_visual.h"

#include "game/puzzle/views/view_support.h"
#include "platform/engine/scene_object.h"
#include "platform/render/mesh.h"

int BlockVisual::BaseColor() {
  static const int id = engine::Shader::PropertyToID("_BaseColor");
  return id;
}

const std::array<BlockVisual::Face, 6>& BlockVisual::Faces() {
  static const std::array<Face, 6> faces = [] {
    const float quarter = glm::radians(90.f);
    const math::Vec3 x{1.f, 0.f, 0.f}, y{0.f, 1.f, 0.f};
    // glm's quaternion constructor takes w first, so this is the identity. A turn of -90 degrees
    // about y takes -z to +x, which is the right side.
    return std::array<Face, 6>{{{"Icon Front", math::Quat(1.f, 0.f, 0.f, 0.f)},
                                {"Icon Back", glm::angleAxis(2.f * quarter, y)},
                                {"Icon Right", glm::angleAxis(-quarter, y)},
                                {"Icon Left", glm::angleAxis(quarter, y)},
                                {"Icon Top", glm::angleAxis(quarter, x)},
                                {"Icon Bottom", glm::angleAxis(-quarter, x)}}};
  }();
  return faces;
}

void BlockVisual::SetVisual(const std::shared_ptr<engine::Mesh>& mesh, const math::Color& color,
                            const std::shared_ptr<const ui::Sprite>& sprite, float size, float yPos) {
  color_ = color;
  if (MeshFilter) MeshFilter->setMesh(mesh);
  // Without a mesh the faces keep to the unit cube.
  const math::Vec3 lo = mesh ? mesh->boundsMin() : math::Vec3(-0.5f);
  const math::Vec3 hi = mesh ? mesh->boundsMax() : math::Vec3(0.5f);
  for (engine::SpriteRenderer* face : SpriteRenderers) {
    engine::SceneObject& object = face->sceneObject();
    const math::Quat& turn = object.localRotation();
    const math::Vec3 out = turn * math::Vec3(0.f, 0.f, -1.f);
    const math::Vec3 up = turn * math::Vec3(0.f, 1.f, 0.f);
    // The bounds' farthest reach along `out`.
    const math::Vec3 reach = glm::max(lo * out, hi * out);
    // The sum is the distance from the origin to the bounds along `out`. For the unit cube and out
    // = (0, 0, -1) the parts are 0, 0 and 0.5, so the face sits at 0.505.
    object.setLocalPosition(out * (reach.x + reach.y + reach.z + kIconLift) + up * yPos);
    object.setLocalScale({size, size, size});
    face->setSprite(sprite);
  }
  WriteColor(color);
}

void BlockVisual::SetSameVisual(const math::Color& color, const std::shared_ptr<const ui::Sprite>& sprite) {
  for (engine::SpriteRenderer* face : SpriteRenderers) face->setSprite(sprite);
  WriteColor(color);
}

void BlockVisual::FailAnimation(float delay) {
  // A running flash is stopped first, so two never write the colour together. Starting from color_
  // and not from the shown colour keeps a half-red value from becoming the colour it returns to.
  shapeFailTween_.kill();
  const math::Color from = color_;
  const math::Color halfColor = LerpColor(from, {1.f, 0.f, 0.f, 1.f}, 0.5f);
  auto set = [this](const math::Color& c) { WriteColor(c); };
  shapeFailTween_ = tween::sequence();
  shapeFailTween_.appendInterval(delay)
      .append(tween::value<math::Color>(from, halfColor, 0.15f, set))
      .append(tween::value<math::Color>(halfColor, from, 0.15f, set))
      .setTarget(this);
}

void BlockVisual::onDestroy() { shapeFailTween_.kill(); }

void BlockVisual::WriteColor(const math::Color& color) {
  if (!BaseMeshRenderer) return;
  // The block is read before it is written back, so its other properties go along with the new
  // colour.
  BaseMeshRenderer->GetPropertyBlock(mpb_);
  mpb_.SetColor(BaseColor(), color);
  BaseMeshRenderer->SetPropertyBlock(mpb_);
}
