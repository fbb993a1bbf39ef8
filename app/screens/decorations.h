#pragma once
// Decoration components of view templates: a bouncing, squeezing, turning success emoji and
// a flare that turns at 90 degrees per second of game time. (The click relay,
// OnPointerClickHandler, lives with the labels that use it.) Main thread only.
#include "platform/engine/behaviour.h"
#include "platform/math/math.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween.h"

#include <memory>
#include <vector>

namespace ui {
class Image;
struct Sprite;
}  // namespace ui

class SuccessEmojiView : public engine::Behaviour {
 public:
  ui::Image* Image = nullptr;
  std::vector<std::shared_ptr<const ui::Sprite>> Emojis;
  // The jump's ease over its duration; empty: the tween library's default ease.
  tween::EaseFunction JumpCurve;
  float JumpDuration = 0.4f;
  float JumpHeight = 40.f;
  float SqueezeInDuration = 0.1f;
  float SqueezeOutDuration = 0.1f;
  float RotationDelay = 0.1f;
  std::vector<float> JumpRotations;          // degrees about the screen axis
  std::vector<float> JumpRotationDurations;  // seconds, one per rotation

  static constexpr math::Vec3 kSqueezeScale{1.05f, 0.95f, 1.f};

  tween::Sequence Sequence() const { return sequence_; }
  math::Vec2 InitialPosition() const { return initialPosition_; }

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  tween::Sequence sequence_;
  math::Vec2 initialPosition_{0.f, 0.f};
};

class FlareView : public engine::Behaviour {
 public:
  static constexpr float kDegreesPerSecond = 90.f;
  float Angle() const { return angle_; }

 protected:
  void update() override;

 private:
  float angle_ = 0.f;
};
