/*
 * Runs looping tweens for small widget effects. Toggle decides whether an effect should run and
 * calls StartAnimation or StopAnimation of the concrete class; these kill the effect's old tween
 * before they build a new one, so the two do not fight over the same values. Glint and
 * notification stop by hiding their object, while pulse and bounce return to the scale read at
 * first use.
 */
#include "frame/ui/ui_animations.h"

#include "platform/engine/scene_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tweens.h"

#include <cmath>

namespace {
// A rotation about the forward (z) axis.
math::Quat RollDegrees(float degrees) {
  // A quaternion holds half the angle, hence 360 and not 180: 10 degrees give 0.0873 radians, so w
  // is about 0.996 and z about 0.087.
  const float half = degrees * 3.14159265358979f / 360.f;
  return math::Quat(std::cos(half), 0.f, 0.f, std::sin(half));
}
}  // namespace

void UiAnimation::Toggle(bool active) {
  active_ = active;
  // The first call goes past the early return even when it asks for a stop. Initialize can then
  // read the resting position or scale before a tween of this effect changes it, and StopAnimation
  // puts the widget in its stopped state.
  if (!initialized_) {
    Initialize();
    initialized_ = true;
  } else if (playing_ == active) {
    return;
  }
  if (active) {
    // A request on an inactive object stays in active_ while playing_ is false; onEnable later
    // passes active_ back to Toggle, which starts the effect.
    playing_ = sceneObject().activeInHierarchy();
    if (playing_) {
      StartAnimation();
    } else {
      StopAnimation();
    }
  } else {
    playing_ = false;
    StopAnimation();
  }
}

void UiAnimationExtensions::Play(const std::vector<UiAnimation*>& animations) {
  for (UiAnimation* a : animations)
    if (a != nullptr) a->Toggle(true);
}
void UiAnimationExtensions::Stop(const std::vector<UiAnimation*>& animations) {
  for (UiAnimation* a : animations)
    if (a != nullptr) a->Toggle(false);
}
void UiAnimationExtensions::Toggle(const std::vector<UiAnimation*>& animations, bool animate) {
  if (animate) {
    Play(animations);
  } else {
    Stop(animations);
  }
}

// --- UiGlint ---------------------------------------------------------------------------------

void UiGlint::StartAnimation() {
  if (GlintStripe == nullptr) return;
  ui::RectTransform& stripe = *GlintStripe;
  stripe.sceneObject().setActive(true);
  sequence_.kill();
  stripe.setAnchors(StartAnchor, StartAnchor);
  const float w = stripe.sizeDelta().x;
  // The stripe starts one width left of its anchor and ends one width right: a width of 200 goes
  // from -200 to 200 while the anchors cross the parent.
  stripe.setAnchoredPosition({-w, 0.f});
  sequence_ = tween::sequence();
  sequence_.appendInterval(0.9f)
      .append(ui::tweenAnchorMin(stripe, EndAnchor, 0.5f).setEase(tween::Ease::Linear))
      .join(ui::tweenAnchorMax(stripe, EndAnchor, 0.5f).setEase(tween::Ease::Linear))
      .join(ui::tweenAnchoredPositionX(stripe, w, 0.5f).setEase(tween::Ease::Linear))
      .setLoops(-1, tween::LoopType::Restart);
}

void UiGlint::StopAnimation() {
  sequence_.kill();
  if (GlintStripe != nullptr) GlintStripe->sceneObject().setActive(false);
}

// --- UiNotification --------------------------------------------------------------------------

void UiNotification::Initialize() {
  if (NotificationBubble != nullptr) startPos_ = NotificationBubble->anchoredPosition();
}

void UiNotification::StartAnimation() {
  if (NotificationBubble == nullptr) return;
  ui::RectTransform& bubble = *NotificationBubble;
  bubble.sceneObject().setActive(true);
  // A stop can leave the bubble in mid-hop or tilted, so position and rotation are reset before
  // the loop.
  bubble.setAnchoredPosition(startPos_);
  bubble.setLocalRotation(math::Quat(1.f, 0.f, 0.f, 0.f));
  sequence_.kill();
  sequence_ = tween::sequence();
  sequence_.append(ui::tweenAnchoredPositionY(bubble, startPos_.y + 30.f, 0.3f))
      .append(ui::tweenLocalRotation(bubble, RollDegrees(10.f), 0.1f))
      .append(ui::tweenLocalRotation(bubble, RollDegrees(-10.f), 0.2f))
      .append(ui::tweenLocalRotation(bubble, RollDegrees(10.f), 0.2f))
      .append(ui::tweenLocalRotation(bubble, RollDegrees(0.f), 0.1f))
      .append(ui::tweenAnchoredPositionY(bubble, startPos_.y, 0.3f))
      .setLoops(-1, tween::LoopType::Restart);
}

void UiNotification::StopAnimation() {
  sequence_.kill();
  if (NotificationBubble != nullptr) NotificationBubble->sceneObject().setActive(false);
}

// --- UiPulse ---------------------------------------------------------------------------------

void UiPulse::Initialize() { initialScale_ = sceneObject().localScale(); }

void UiPulse::StartAnimation() {
  ui::RectTransform& rect = ui::requireRect(sceneObject());
  // A start during the ease back would otherwise take the scale of that moment as the value each
  // loop restarts from.
  rect.setLocalScale(initialScale_);
  sequence_.kill();
  sequence_ = tween::sequence();
  sequence_.appendInterval(0.07f)
      .append(ui::tweenLocalScale(rect, initialScale_ * 0.95f, 0.3f).setEase(tween::Ease::InOutSine))
      .appendInterval(0.1f)
      .append(ui::tweenLocalScale(rect, initialScale_, 0.6f).setEase(tween::Ease::InOutSine))
      .setLoops(-1, tween::LoopType::Restart);
}

void UiPulse::StopAnimation() {
  sequence_.kill();
  ui::RectTransform& rect = ui::requireRect(sceneObject());
  // An object that is already inactive gets its resting scale at once, with no tween left running
  // on it.
  if (!sceneObject().activeInHierarchy()) {
    rect.setLocalScale(initialScale_);
    return;
  }
  sequence_ = tween::sequence();
  sequence_.append(ui::tweenLocalScale(rect, initialScale_, 0.6f).setEase(tween::Ease::InOutSine));
}

// --- UiScaleBounce ---------------------------------------------------------------------------

void UiScaleBounce::Initialize() { initialScale_ = sceneObject().localScale(); }

void UiScaleBounce::StartAnimation() {
  ui::RectTransform& rect = ui::requireRect(sceneObject());
  rect.setLocalScale(initialScale_);
  tween_.kill();
  // Yoyo plays every second loop backwards, so one tween covers both ways: a scale of 1 grows to
  // 1.1, then returns to 1, in 1.2 s.
  tween_ = ui::tweenLocalScale(rect, initialScale_ * 1.1f, 0.6f)
               .setEase(tween::Ease::InOutSine)
               .setLoops(-1, tween::LoopType::Yoyo);
}

void UiScaleBounce::StopAnimation() {
  tween_.kill();
  ui::RectTransform& rect = ui::requireRect(sceneObject());
  if (!sceneObject().activeInHierarchy()) {
    rect.setLocalScale(initialScale_);
    return;
  }
  // The ease back is held in tween_ too, so a new start or onDestroy can kill it halfway.
  tween_ = ui::tweenLocalScale(rect, initialScale_, 0.6f).setEase(tween::Ease::InOutSine);
}
