#include "game/puzzle/views/tutorial_view.h"

#include "entity/game/contexts.h"
#include "entity/game/generated/Game.h"
#include "platform/engine/scene_object.h"
#include "platform/render/camera.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace Twinspot {

void TutorialView::Link(Contexts& contexts, GameEntity* entity) {
  EntityView::Link(contexts, entity);
  entity->AddAnyTutorialTapListener(static_cast<IAnyTutorialTapListener*>(this));
  entity->AddAnyTutorialTapRemovedListener(static_cast<IAnyTutorialTapRemovedListener*>(this));
  if (SpriteUp) pivotUp_ = SpriteUp->normalizedPivot();
  if (SpriteDown) pivotDown_ = SpriteDown->normalizedPivot();
  GameContext& game = contexts.game();
  camera_ = game.hasCamera() ? game.camera().Value : nullptr;
  transform_ = Image ? Image->sceneObject().getComponent<ui::RectTransform>() : nullptr;
  if (game.hasTutorialTap()) OnAnyTutorialTap(entity, game.tutorialTap().Value);
  engine::Behaviour::sceneObject().setAsFirstSibling();
}

void TutorialView::RemoveListeners(GameEntity* entity) {
  EntityView::RemoveListeners(entity);
  entity->RemoveAnyTutorialTapListener(static_cast<IAnyTutorialTapListener*>(this));
  entity->RemoveAnyTutorialTapRemovedListener(static_cast<IAnyTutorialTapRemovedListener*>(this));
}

// Each step of the tap puts the fingertip (the sprite's pivot) back on the target's screen
// point: the canvas and the camera may have settled since the tap was set (the first tap of a
// level comes while the level is still being framed).
void TutorialView::ShowSprite(const std::shared_ptr<const ui::Sprite>& sprite, math::Vec2 pivot) {
  if (!Image) return;
  Image->setSprite(sprite);
  if (transform_) transform_->setPivot(pivot);
  Place();
}

void TutorialView::OnAnyTutorialTap(GameEntity*, const math::Vec3& p) {
  if (!Image) return;
  if (!camera_ && contexts_ && contexts_->game().hasCamera()) camera_ = contexts_->game().camera().Value;
  Image->sceneObject().setActive(true);
  target_ = p;
  Place();
  tutorialSequence_.kill();
  ui::Image* image = Image;
  const auto alpha = [image](const float& a) {
    math::Color c = image->color();
    c.a = a;
    image->setColor(c);
  };
  image->setColor({1.f, 1.f, 1.f, 0.f});
  tutorialSequence_ = tween::sequence();
  tutorialSequence_.appendCallback([alpha] { alpha(0.f); })
      .appendCallback([this] { ShowSprite(SpriteUp, pivotUp_); })
      .append(tween::value<float>(0.f, 1.f, kStep, alpha))
      .appendCallback([this] { ShowSprite(SpriteDown, pivotDown_); })
      .appendInterval(kStep)
      .append(tween::value<float>(1.f, 0.f, kStep, alpha))
      .setLoops(-1)
      .setTarget(this);
}

void TutorialView::Place() {
  if (!camera_ || !transform_) return;
  const math::Vec3 screen = camera_->WorldToScreenPoint(target_);
  transform_->setScreenPosition({screen.x, screen.y});
}

void TutorialView::Hide() {
  tutorialSequence_.kill();
  if (Image) Image->sceneObject().setActive(false);
}

void TutorialView::OnAnyTutorialTapRemoved(GameEntity*) { Hide(); }

// The finger only hides: its object stays where it is, let go of the entity.
void TutorialView::OnDestroyed(GameEntity* entity) {
  (void)entity;
  Hide();
  Unlink();
}

void TutorialView::onDestroy() {
  Hide();
  EntityView::onDestroy();
}

}  // namespace Twinspot
