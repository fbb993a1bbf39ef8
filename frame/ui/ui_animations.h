#pragma once
// Small looping animations that draw the eye to a widget: a glint sweeping across it, a
// notification bubble that hops and rocks, a pulse and a scale bounce. The owner toggles an
// animation on or off at any time; it runs only while switched on and its object is active.
// Deactivating the object switches it off until the owner plays it again.
//
// All motion runs on the shared tween manager. Main thread only.
#include "platform/engine/behaviour.h"
#include "platform/math/math.h"
#include "platform/tween/tween.h"

#include <vector>

namespace ui {
class RectTransform;
}

class UiAnimation : public engine::Behaviour {
 public:
  void Toggle(bool active);
  void Play() { Toggle(true); }
  void Stop() { Toggle(false); }
  bool Active() const { return active_; }
  bool Playing() const { return playing_; }

 protected:
  void onEnable() override { Toggle(active_); }
  void onDisable() override { Toggle(false); }
  virtual void Initialize() {}
  virtual void StartAnimation() = 0;
  virtual void StopAnimation() = 0;

 private:
  bool initialized_ = false;
  bool active_ = false;
  bool playing_ = false;
};

struct UiAnimationExtensions {
  static void Play(const std::vector<UiAnimation*>& animations);
  static void Stop(const std::vector<UiAnimation*>& animations);
  static void Toggle(const std::vector<UiAnimation*>& animations, bool animate);
};

// A stripe that runs from the top-left corner to the bottom-right corner of its parent, every
// 1.4 s (0.9 s wait, 0.5 s sweep).
class UiGlint : public UiAnimation {
 public:
  ui::RectTransform* GlintStripe = nullptr;
  math::Vec2 StartAnchor{0.f, 1.f};
  math::Vec2 EndAnchor{1.f, 0.f};
  tween::Sequence Sequence() const { return sequence_; }

 protected:
  void StartAnimation() override;
  void StopAnimation() override;
  void onDestroy() override { sequence_.kill(); }

 private:
  tween::Sequence sequence_;
};

// A bubble that hops up 30 units, rocks by 10 degrees and comes down, every 1.2 s.
class UiNotification : public UiAnimation {
 public:
  ui::RectTransform* NotificationBubble = nullptr;
  tween::Sequence Sequence() const { return sequence_; }

 protected:
  void Initialize() override;
  void StartAnimation() override;
  void StopAnimation() override;
  void onDestroy() override { sequence_.kill(); }

 private:
  tween::Sequence sequence_;
  math::Vec2 startPos_{0.f, 0.f};
};

// Shrinks to 95 % and back, every 1.07 s; a stop eases back over 0.6 s.
class UiPulse : public UiAnimation {
 public:
  tween::Sequence Sequence() const { return sequence_; }

 protected:
  void Initialize() override;
  void StartAnimation() override;
  void StopAnimation() override;
  void onDestroy() override { sequence_.kill(); }

 private:
  tween::Sequence sequence_;
  math::Vec3 initialScale_{1.f, 1.f, 1.f};
};

// Grows to 110 % and back and forth, 0.6 s each way; a stop eases back over 0.6 s.
class UiScaleBounce : public UiAnimation {
 public:
  tween::Tween Tween() const { return tween_; }

 protected:
  void Initialize() override;
  void StartAnimation() override;
  void StopAnimation() override;
  void onDestroy() override { tween_.kill(); }

 private:
  tween::Tween tween_;
  math::Vec3 initialScale_{1.f, 1.f, 1.f};
};
