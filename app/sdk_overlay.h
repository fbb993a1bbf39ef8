#pragma once
// What the SDK sandboxes put on the screen, drawn over everything through a UI canvas of its
// own: the advert overlay (full screen, the countdown, the close button), the banner strip,
// the notification toast, and the vibration's screen shake (moving the window's picture).
// The presses that land on them are the sandboxes' (PressSdkOverlays, the input's press
// filter whenever the sandboxes exist, drawn or not).
//
// It refreshes from Sandboxes::overlays() once per frame, after the app's systems and before
// the picture is drawn. Main thread only; it must go before the engine and the render host.
#include "platform/engine/callbacks.h"
#include "platform/math/math.h"

#include <functional>

namespace engine {
class Engine;
class SceneObject;
class Screen;
}  // namespace engine
namespace render {
class RenderHost;
}
namespace sdk {
class Sandboxes;
struct SdkOverlays;
}  // namespace sdk
namespace ui {
class Image;
class Label;
class RectTransform;
}  // namespace ui

// Hands a press at a point of the engine's screen (pixels, origin bottom left) to the
// sandboxes' overlays; true when one took it (an advert's close or click, a banner click).
bool PressSdkOverlays(sdk::Sandboxes& sandboxes, const engine::Screen& screen, math::Vec2 position);

class SdkOverlay {
 public:
  // Drawn above every other canvas.
  static constexpr int kSortingOrder = 32000;

  SdkOverlay(engine::Engine& engine, render::RenderHost& host, sdk::Sandboxes& sandboxes);
  ~SdkOverlay();
  SdkOverlay(const SdkOverlay&) = delete;
  SdkOverlay& operator=(const SdkOverlay&) = delete;

  // Copies the sandboxes' state into the canvas (the engine's hook calls it every frame).
  void Refresh();

  // Dresses the banner's caption (its text and font) in the app's current language, called
  // every frame the banner shows; without it the caption stays "Advertisement".
  void SetBannerCaption(std::function<void(ui::Label&)> caption) { bannerCaption_ = std::move(caption); }

 private:
  void Build();
  void Show(const sdk::SdkOverlays& overlays);

  engine::Engine& engine_;
  render::RenderHost& host_;
  sdk::Sandboxes& sandboxes_;
  engine::CallbackId hook_ = 0;
  engine::SceneObject* root_ = nullptr;
  // The parts that change.
  ui::RectTransform* banner_ = nullptr;
  ui::RectTransform* bannerLabel_ = nullptr;  // the advert's own part, inside the safe area
  ui::Image* bannerImage_ = nullptr;
  ui::Label* bannerText_ = nullptr;
  std::function<void(ui::Label&)> bannerCaption_;
  engine::SceneObject* ad_ = nullptr;
  ui::Label* adTitle_ = nullptr;
  ui::Label* adNetwork_ = nullptr;
  ui::Label* adCountdown_ = nullptr;
  ui::Label* adHint_ = nullptr;
  ui::Image* adRing_ = nullptr;
  ui::Image* closeImage_ = nullptr;
  ui::Label* closeLabel_ = nullptr;
  engine::SceneObject* toast_ = nullptr;
  ui::Label* toastTitle_ = nullptr;
  ui::Label* toastBody_ = nullptr;
  int shownSeconds_ = -1;
  double shakeTime_ = 0.0;
};
