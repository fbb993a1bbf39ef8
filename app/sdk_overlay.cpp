/*
 * Mirrors the sandboxes' overlay state onto a canvas that is built once and then only updated. The
 * constructor creates the banner, advert and toast hidden and hooks Refresh into the engine's
 * Tween stage; on each call Show switches the parts on or off and rewrites what changed. Shake is
 * the exception: it has no UI part and moves the host's picture instead. Presses take a separate
 * way, through PressSdkOverlays, which converts them to screen fractions and leaves the decision
 * to the sandboxes.
 */
#include "app/sdk_overlay.h"

#include "frame/ui/ui_builders.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/render/render_host.h"
#include "platform/sdk/sandboxes.h"
#include "platform/ui/assets.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

const math::Color kAdBackground{0.09f, 0.11f, 0.2f, 1.f};
const math::Color kCard{0.16f, 0.2f, 0.36f, 1.f};
const math::Color kAccent{1.f, 0.78f, 0.25f, 1.f};
const math::Color kText{1.f, 1.f, 1.f, 1.f};
const math::Color kSoftText{0.75f, 0.8f, 0.95f, 1.f};
const math::Color kBannerFallback{0.12f, 0.12f, 0.14f, 1.f};
const math::Color kBannerInk{0.42f, 0.39f, 0.35f, 1.f};

// Creates a child that covers exactly the given fractions of its parent, since both offsets are
// zero. With equal minimum and maximum anchors it has no size until the caller sets one, as the
// countdown ring does.
ui::RectTransform& Part(engine::SceneObject& parent, const char* name, math::Vec2 anchorMin, math::Vec2 anchorMax) {
  auto& rect = ui::createUiObject(parent.scene(), name, &parent);
  rect.setAnchors(anchorMin, anchorMax);
  rect.setOffsetMin({0, 0});
  rect.setOffsetMax({0, 0});
  return rect;
}

// Without both resources and a sprite name the image is a plain coloured rectangle. A sprite is
// set to Sliced, so a rounded card can stretch without distorting its corners.
ui::Image& Fill(ui::RectTransform& rect, math::Color color, engine::Resources* resources = nullptr,
                const char* sprite = nullptr) {
  auto& image = rect.sceneObject().addComponent<ui::Image>();
  if (resources != nullptr && sprite != nullptr) {
    image.setSprite(ui::loadSprite(*resources, sprite));
    image.setType(ui::Image::Type::Sliced);
  }
  image.setColor(color);
  image.setRaycastTarget(false);
  return image;
}

ui::Label& Text(ui::RectTransform& rect, float size, math::Color color, const std::string& text = {}) {
  return UiBuild::Text(rect, size, color, text);
}

// Show calls this on each frame, so an object already in the wanted state is left alone.
void SetActive(engine::SceneObject* object, bool active) {
  if (object != nullptr && object->activeSelf() != active) object->setActive(active);
}

}  // namespace

SdkOverlay::SdkOverlay(engine::Engine& engine, render::RenderHost& host, sdk::Sandboxes& sandboxes)
    : engine_(engine), host_(host), sandboxes_(sandboxes) {
  // Build has to come before the hook, because Refresh uses the part pointers without checking
  // them.
  Build();
  hook_ = engine_.addHook(engine::Stage::Tween, [this] { Refresh(); });
}

// The hook captures this, so it must be removed here. The offset is reset in case a shake is still
// running, which would otherwise leave the picture displaced.
SdkOverlay::~SdkOverlay() {
  engine_.removeHook(hook_);
  host_.setPictureOffset({0.f, 0.f});
}

void SdkOverlay::Build() {
  engine::Resources* resources = &engine_.resources();
  auto& root = ui::createUiObject(engine_.scene(), "SDK Overlays", nullptr);
  root_ = &root.sceneObject();
  // The overlay keeps raw pointers to these objects, so they must outlive a change of scene.
  root_->markSurvivesSceneLoads();
  auto& canvas = root_->addComponent<ui::Canvas>();
  canvas.setSortingOrder(kSortingOrder);
  canvas.setReceivesPointerEvents(false);  // presses reach the sandboxes before the UI
  auto& scaler = root_->addComponent<ui::CanvasScaler>();
  scaler.setReferenceResolution({1080, 1920});
  scaler.setMatchWidthOrHeight(1.f);

  // The banner: a strip at the top or the bottom, its caption in the advert's part.
  banner_ = &Part(*root_, "Banner", {0, 0}, {1, sdk::BannerState::HeightFraction(1080, 1920)});
  bannerImage_ = &Fill(*banner_, kBannerFallback);
  bannerLabel_ = &Part(banner_->sceneObject(), "Label", {0, 0}, {1, 1});
  bannerText_ = &Text(*bannerLabel_, 40, kSoftText, "Advertisement");
  SetActive(&banner_->sceneObject(), false);

  // The advert: the whole screen, a card with the format and the network, the countdown in a
  // ring, and the close button where AdOverlay::closeButton says.
  auto& ad = Part(*root_, "Advert", {0, 0}, {1, 1});
  ad_ = &ad.sceneObject();
  Fill(ad, kAdBackground);
  Text(Part(*ad_, "Tag", {0.04f, 0.92f}, {0.5f, 0.97f}), 40, kSoftText, "Ad - test mode")
      .setAlignment({ui::HorizontalAlignment::Left, ui::VerticalAlignment::Middle});
  auto& card = Part(*ad_, "Card", {0.08f, 0.36f}, {0.92f, 0.7f});
  Fill(card, kCard, resources, "UI/RoundedRect");
  adTitle_ = &Text(Part(card.sceneObject(), "Title", {0.05f, 0.58f}, {0.95f, 0.85f}), 84, kText);
  adNetwork_ = &Text(Part(card.sceneObject(), "Network", {0.05f, 0.38f}, {0.95f, 0.56f}), 48, kSoftText);
  adHint_ = &Text(Part(card.sceneObject(), "Hint", {0.05f, 0.1f}, {0.95f, 0.32f}), 44, kAccent);
  auto& ring = Part(*ad_, "Countdown", {0.5f, 0.2f}, {0.5f, 0.2f});
  ring.setSizeDelta({260, 260});
  adRing_ = &Fill(ring, kAccent, resources, "UI/Ring");
  // Fill has just made the image Sliced; the ring is drawn as one whole picture instead.
  adRing_->setType(ui::Image::Type::Simple);
  adCountdown_ = &Text(Part(ring.sceneObject(), "Seconds", {0, 0}, {1, 1}), 110, kText);
  const auto& close = sdk::AdOverlay::closeButton;
  // closeButton measures y downwards from the top edge while anchors count up from the bottom,
  // hence the flip. A button at y 0.02 with height 0.05 gets anchors from 0.93 to 0.98.
  auto& closeRect =
      Part(*ad_, "Close", {close.x, 1.f - close.y - close.height}, {close.x + close.width, 1.f - close.y});
  closeImage_ = &Fill(closeRect, {1, 1, 1, 0.9f}, resources, "UI/RoundedRect");
  closeLabel_ = &Text(Part(closeRect.sceneObject(), "X", {0, 0}, {1, 1}), 72, kAdBackground, "X");
  SetActive(ad_, false);

  // The toast: a rounded card below the top edge.
  auto& toast = Part(*root_, "Toast", {0.05f, 0.82f}, {0.95f, 0.95f});
  toast_ = &toast.sceneObject();
  Fill(toast, {0.97f, 0.97f, 1.f, 0.97f}, resources, "UI/RoundedRect");
  toastTitle_ = &Text(Part(*toast_, "Title", {0.05f, 0.5f}, {0.95f, 0.92f}), 48, {0.12f, 0.14f, 0.25f, 1.f});
  toastBody_ = &Text(Part(*toast_, "Body", {0.05f, 0.08f}, {0.95f, 0.5f}), 40, {0.3f, 0.33f, 0.45f, 1.f});
  SetActive(toast_, false);
}

void SdkOverlay::Refresh() { Show(sandboxes_.overlays()); }

void SdkOverlay::Show(const sdk::SdkOverlays& o) {
  // Banner.
  SetActive(&banner_->sceneObject(), o.banner.visible);
  if (o.banner.visible) {
    // The advert sits inside the safe area; its background reaches over the inset on its side.
    const engine::Screen& screen = engine_.screen();
    const math::Rect safe = screen.safeArea();
    const float height = static_cast<float>(std::max(screen.height(), 1));
    const bool top = o.banner.position == sdk::AdViewPosition::TopCenter;
    // The part of the screen height that lies outside the safe area on the banner's side. On a
    // screen 2000 pixels high with the safe area ending at 1900, a top banner has an inset of
    // 0.05.
    const float inset = std::clamp((top ? height - safe.yMax() : safe.yMin()) / height, 0.f, 0.5f);
    const float reach = sdk::BannerState::ReachFraction(inset, screen.width(), screen.height());
    banner_->setAnchors({0, top ? 1.f - reach : 0.f}, {1, top ? 1.f : reach});
    // Converts the inset from a share of the screen to a share of the strip, because the label is
    // anchored inside the strip. An inset of 0.05 in a reach of 0.125 gives 0.4, so a top banner's
    // caption gets the lower 60 percent. This relies on reach being above zero.
    const float insetShare = inset / reach;
    bannerLabel_->setAnchors({0, top ? 0.f : insetShare}, {1, top ? 1.f - insetShare : 1.f});
    const sdk::AdColor c = o.banner.color;
    // A fully transparent colour counts as none chosen and gives the fallback.
    const math::Color background = c.a > 0.f ? math::Color{c.r, c.g, c.b, c.a} : kBannerFallback;
    bannerImage_->setColor(background);
    // The caption reads on the app's banner colour: dark ink on a light strip, pale on a dark one.
    const float luminance = 0.2126f * background.r + 0.7152f * background.g + 0.0722f * background.b;
    // The fallback colour comes to about 0.12 and gets the pale caption; white comes to 1 and gets
    // the dark ink.
    bannerText_->setColor(luminance > 0.5f ? kBannerInk : kSoftText);
    // Runs after the default colour is set, so the callback has the last word on the label's look.
    if (bannerCaption_) bannerCaption_(*bannerText_);
  }

  // Advert.
  const bool wasShown = ad_->activeSelf();
  SetActive(ad_, o.ad.visible);
  if (o.ad.visible) {
    const bool rewarded = o.ad.format == sdk::AdFormat::Rewarded;
    if (!wasShown) {
      adTitle_->setText(rewarded ? "Rewarded video" : "Interstitial");
      adNetwork_->setText(o.ad.networkName);
      // No countdown of zero or more equals -1, so the number and the hint are written on the
      // advert's first frame even if the previous advert ended on the same second.
      shownSeconds_ = -1;
    }
    // Rounded up, so 4.2 seconds left shows 5, and 0 appears only when no time is left.
    const int seconds = static_cast<int>(std::ceil(o.ad.secondsLeft));
    if (seconds != shownSeconds_) {
      shownSeconds_ = seconds;
      adCountdown_->setText(std::to_string(seconds));
      if (rewarded) {
        adHint_->setText(o.ad.rewardGranted ? "Reward granted!" : "Reward in " + std::to_string(seconds) + " s");
      } else {
        adHint_->setText(o.ad.closeEnabled ? "You can close the advert now" : "The advert can be closed soon");
      }
    }
    // This only dims the button; whether a press closes the advert is decided in Sandboxes::Press.
    const float alpha = o.ad.closeEnabled ? 1.f : 0.35f;
    closeImage_->setColor({1, 1, 1, 0.9f * alpha});
    closeLabel_->setColor({kAdBackground.r, kAdBackground.g, kAdBackground.b, alpha});
    adRing_->setColor(o.ad.secondsLeft > 0.0 ? kAccent : math::Color{0.4f, 0.85f, 0.5f, 1.f});
  }

  // Toast.
  const bool toastShown = toast_->activeSelf();
  SetActive(toast_, o.toast.visible);
  // The texts are set when the toast appears or when a new one replaces it while it is still
  // showing.
  if (o.toast.visible && (!toastShown || toastTitle_->text() != o.toast.title || toastBody_->text() != o.toast.body)) {
    toastTitle_->setText(o.toast.title);
    toastBody_->setText(o.toast.body);
  }

  // Shake: the window's picture moves back and forth while it lasts.
  if (o.shake.secondsLeft > 0.0) {
    // Unscaled time keeps the shake going at its own speed when the game's time is slowed or
    // stopped.
    shakeTime_ += engine_.time().unscaledDeltaTime();
    const engine::Screen& screen = engine_.screen();
    const float side = static_cast<float>(std::min(screen.width(), screen.height()));
    const float amount = static_cast<float>(o.shake.amplitude) * side;
    // The amplitude is a fraction of the shorter side: 0.01 on a 1080 by 1920 screen moves the
    // picture up to 10.8 sideways and 5.4 vertically. The different sine and cosine rates keep the
    // path from being a simple line.
    host_.setPictureOffset({amount * static_cast<float>(std::sin(shakeTime_ * 90.0)),
                            amount * 0.5f * static_cast<float>(std::cos(shakeTime_ * 70.0))});
  } else if (shakeTime_ != 0.0) {
    // A non-zero shakeTime_ also marks an offset still to be undone, so the reset happens once
    // after a shake and not on each idle frame.
    shakeTime_ = 0.0;
    host_.setPictureOffset({0.f, 0.f});
  }
}

// Sizes of zero are turned away first because the code divides by them. The y axis is flipped to
// count from the top: a press at 1900 on a screen 2000 high becomes 0.05. The insets passed along
// are the top and bottom margins outside the safe area, as fractions of the height.
bool PressSdkOverlays(sdk::Sandboxes& sandboxes, const engine::Screen& screen, math::Vec2 position) {
  if (screen.width() <= 0 || screen.height() <= 0) return false;
  const float height = static_cast<float>(screen.height());
  const float x = position.x / static_cast<float>(screen.width());
  const float y = 1.f - position.y / height;
  const math::Rect safe = screen.safeArea();
  return sandboxes.Press(x, y, (height - safe.yMax()) / height, safe.yMin() / height, screen.width(), screen.height());
}
