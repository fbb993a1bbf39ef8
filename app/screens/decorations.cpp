/*
 * Animates two decorations. The emoji view stores its resting position in awake, and each enable
 * puts the rect back there and builds a new endless sequence, which disable kills. The flare needs
 * no tween: each update adds to an angle and writes it as the rotation.
 */
#include "app/screens/decorations.h"

#include "frame/util/random_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tweens.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>

namespace {

math::Quat AboutScreenAxis(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0.f, 0.f, 1.f)); }

}  // namespace

void SuccessEmojiView::awake() {
  // Read once, because a disable in mid-jump leaves the rect displaced and a later reading would
  // take that as the resting place.
  if (Image != nullptr) initialPosition_ = ui::requireRect(Image->sceneObject()).anchoredPosition();
}

void SuccessEmojiView::onEnable() {
  if (Image == nullptr) return;
  ui::RectTransform& rect = ui::requireRect(Image->sceneObject());
  if (!Emojis.empty() && RandomService::View) {
    Image->setSprite(RandomService::View->Element(Emojis));
    Image->setNativeSize();
  }
  rect.setAnchoredPosition(initialPosition_);
  rect.setLocalScale({1.f, 1.f, 1.f});
  rect.setLocalRotation(AboutScreenAxis(0.f));
  sequence_.kill();
  sequence_ = tween::sequence();
  sequence_.append(ui::tweenLocalScale(rect, kSqueezeScale, SqueezeInDuration))
      .append(ui::tweenLocalScale(rect, {1.f, 1.f, 1.f}, SqueezeOutDuration))
      .appendInterval(RotationDelay);
  // The shorter list decides: three rotations with two durations give two turns.
  const std::size_t turns = std::min(JumpRotations.size(), JumpRotationDurations.size());
  for (std::size_t i = 0; i < turns; ++i)
    sequence_.append(ui::tweenLocalRotation(rect, AboutScreenAxis(JumpRotations[i]), JumpRotationDurations[i]));
  tween::Tween jump = ui::tweenAnchoredPositionY(rect, initialPosition_.y + JumpHeight, JumpDuration);
  if (JumpCurve) jump.setEase(JumpCurve);
  // Inserted at 0, the jump runs beside the squeeze. With the defaults the turns begin at 0.3 s,
  // and the 0.4 s jump overlaps them by 0.1 s.
  sequence_.insert(0.f, jump);
  sequence_.setLoops(-1, tween::LoopType::Restart);
}

void SuccessEmojiView::onDisable() { sequence_.kill(); }

void FlareView::update() {
  engine::Engine* engine = this->engine();
  if (engine == nullptr) return;
  angle_ += kDegreesPerSecond * engine->time().deltaTime();
  sceneObject().setRotation(AboutScreenAxis(angle_));
}
