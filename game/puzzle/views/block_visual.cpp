#include "game/puzzle/views/block_visual.h"

#include "game/puzzle/views/view_support.h"
#include "platform/engine/scene_object.h"
#include "platform/render/mesh.h"

int BlockVisual::BaseColor() {
  static const int id = engine::Shader::PropertyToID("_BaseColor");
  return id;
}

void BlockVisual::SetVisual(const std::shared_ptr<engine::Mesh>& mesh, const math::Color& color,
                            const std::shared_ptr<const ui::Sprite>& sprite, float size, float yPos) {
  color_ = color;
  if (MeshFilter) MeshFilter->setMesh(mesh);
  for (engine::SpriteRenderer* face : SpriteRenderers) {
    engine::SceneObject& object = face->sceneObject();
    object.setLocalPosition({0.f, yPos, object.localPosition().z});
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
  BaseMeshRenderer->GetPropertyBlock(mpb_);
  mpb_.SetColor(BaseColor(), color);
  BaseMeshRenderer->SetPropertyBlock(mpb_);
}
