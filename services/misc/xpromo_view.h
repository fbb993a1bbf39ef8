#pragma once
// The cross-promotion card on screen: a looping clip of one of the maker's other apps, its
// name, and a tap that leads to its store page (XpromoCard decides what to show).
//
//  - VideoClip: a short clip drawn by code (no video ships with the app), registered as a
//    resource under its name ("Xpromo/Cubelore", ...).
//  - VideoPlayer: plays one clip once on an image, in real time, and reports its end. A frame's
//    pixels are drawn only when a renderer reads the texture (ui::Texture::ensurePixels).
//  - XpromoView: the card. Created hidden; each time it is shown it stays hidden while
//    adverts are disabled or nothing is left to promote, otherwise picks an entry, plays its
//    clip and flies in from ShowAnimationPositionOffset / ShowAnimationRotationOffset (in
//    the first session it is placed there transparent and does not animate). The end of a
//    clip plays the next entry's. Press scales it to 0.95, a click reports the entry and
//    opens its store page.
//  - XpromoSlot: activates its card when the template holding both is first shown and on
//    every later show; the app never shows the card in code.
// Main thread only.
#include "platform/engine/behaviour.h"
#include "platform/math/math.h"
#include "platform/tween/tween.h"
#include "platform/ui/events.h"
#include "services/misc/xpromo.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UiAnimation;
class UiLabel;
namespace engine {
class Resources;
class SceneObject;
}  // namespace engine
namespace ui {
class CanvasGroup;
class Image;
class LayoutElement;
struct Sprite;
struct Texture;
}  // namespace ui

struct VideoClip {
  std::string name;
  int width = 0;
  int height = 0;
  int frameCount = 0;
  float framesPerSecond = 12.f;
  // Draws frame `frame` (0 to frameCount - 1) into a texture of width x height.
  std::function<void(int frame, ui::Texture& into)> draw;

  float Length() const { return framesPerSecond > 0.f ? static_cast<float>(frameCount) / framesPerSecond : 0.f; }
};

class VideoPlayer : public engine::Behaviour {
 public:
  // A clip that cannot be found still "plays" this long, so a cycle through entries goes on.
  static constexpr float MissingClipSeconds = 3.f;

  ui::Image* Screen = nullptr;

  // Null: no picture (the screen shows its own colour).
  void Clip(std::shared_ptr<const VideoClip> clip);
  const std::shared_ptr<const VideoClip>& Clip() const { return clip_; }
  void Play();
  // Stops and rewinds to the first frame.
  void Stop();
  bool IsPlaying() const { return playing_; }
  int Frame() const { return frame_; }
  // Called once each time a clip plays to its end.
  void OnLoopPointReached(std::function<void()> callback) { onEnd_ = std::move(callback); }
  // Moves the clip on by `seconds` (the frame's real time while playing).
  void Advance(float seconds);

 protected:
  void update() override;

 private:
  void ShowFrame(int frame);

  // The frame the texture shows, read by its on-demand drawing.
  struct ShownFrame {
    std::shared_ptr<const VideoClip> clip;
    int frame = 0;
  };

  std::shared_ptr<const VideoClip> clip_;
  std::shared_ptr<ui::Texture> texture_;
  std::shared_ptr<ShownFrame> shown_;
  std::shared_ptr<ui::Sprite> sprite_;
  std::function<void()> onEnd_;
  float time_ = 0.f;
  int frame_ = -1;  // the frame drawn into the texture
  bool playing_ = false;
};

class XpromoView : public engine::Behaviour,
                   public ui::IPointerDownHandler,
                   public ui::IPointerUpHandler,
                   public ui::IPointerClickHandler {
 public:
  static constexpr float PressedScale = 0.95f;

  ::VideoPlayer* VideoPlayer = nullptr;
  UiLabel* Title = nullptr;
  std::vector<UiAnimation*> Animations;  // played while the card shows
  ui::CanvasGroup* Group = nullptr;      // the card's opacity
  math::Vec3 ShowAnimationPositionOffset{600.f, -400.f, 0.f};
  math::Vec3 ShowAnimationRotationOffset{0.f, 0.f, -180.f};  // Euler angles, degrees
  float ShowDelay = 0.f;

  const XpromoCard* Card() const { return card_.get(); }
  const tween::Sequence& ShowTween() const { return showTween_; }
  ui::LayoutElement* LayoutElement() const { return layoutElement_; }

  void onPointerDown(ui::PointerEventData&) override;
  void onPointerUp(ui::PointerEventData&) override;
  void onPointerClick(ui::PointerEventData&) override;

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void onApplicationPause(bool paused) override;

 private:
  void ShowEntry(std::size_t index);
  void ShowAnimation(bool animate);
  void OnClipEnded();

  std::unique_ptr<XpromoCard> card_;
  std::vector<std::shared_ptr<const VideoClip>> clips_;  // by entry, null when missing
  math::Vec2 initialPosition_{0.f, 0.f};
  math::Vec3 initialRotation_{0.f, 0.f, 0.f};
  math::Vec3 initialScale_{1.f, 1.f, 1.f};
  ui::LayoutElement* layoutElement_ = nullptr;
  tween::Sequence showTween_;
};

class XpromoSlot : public engine::Behaviour {
 public:
  XpromoView* Card = nullptr;

 protected:
  void start() override { Show(); }
  void onEnable() override {
    if (hasStarted()) Show();
  }

 private:
  void Show();
};

// Registers the clips of the shipped entries ("Xpromo/Cubelore", "Xpromo/Driftway").
void RegisterXpromoClips(engine::Resources& resources);

// Builds the card (640 x 210 on the 1080 x 1920 reference: the clip on the left, the title on
// the right) in a slot under `parent`, anchored at its centre at `position`.
XpromoView& BuildXpromoCard(engine::SceneObject& parent, math::Vec2 position);
