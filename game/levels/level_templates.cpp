#include "game/levels/level_templates.h"

#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "frame/localization/localization.h"
#include "frame/ui/ui_animations.h"
#include "frame/ui/ui_builders.h"
#include "frame/ui/ui_element.h"
#include "frame/ui/ui_palette.h"
#include "frame/ui/ui_transitions.h"
#include "frame/ui/ui_widgets.h"
#include "game/levels/level_end_popups.h"
#include "game/levels/level_hud_views.h"
#include "meta/skins/skin_ui_parts.h"
#include "meta/skins/skin_views.h"
#include "platform/engine/engine.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/assets.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"

#include <array>
#include <cmath>
#include <functional>

namespace LevelTemplates {
namespace {

using UiPalette::kGold;
using UiPalette::kGreen;
using UiPalette::kInk;
using UiPalette::kWhite;

// The Default theme's palette, as the board uses it.
constexpr math::Color kMuted{0.36f, 0.39f, 0.5f, 1.f};
constexpr math::Color kPanel{0.98f, 0.96f, 0.92f, 1.f};
constexpr math::Color kOrange{0.96f, 0.55f, 0.16f, 1.f};
constexpr math::Color kNavy{0.2f, 0.29f, 0.47f, 1.f};
constexpr math::Color kBarBack{0.12f, 0.22f, 0.2f, 0.85f};

std::string Text(const char* key) {
  AppContext& app = Contexts::sharedInstance().app();
  return app.hasLocalization() && app.localization().value ? app.localization().value->Item(key) : std::string(key);
}

ui::RectTransform& Child(engine::SceneObject& parent, const char* name) {
  return ui::createUiObject(parent.scene(), name, &parent);
}

using UiBuild::Place;

ui::Image& AddImage(ui::RectTransform& rect, engine::Resources& res, const char* sprite, math::Color color,
                    bool sliced = true) {
  return UiBuild::Picture(rect, ui::loadSprite(res, sprite), color, sliced, /*raycast=*/true);
}

// Lets a label shrink down to `smallest` of its size where its text would not fit its box;
// `oneLine` keeps it on one line while it can (it wraps only below the smallest size).
ui::Label& Shrink(ui::Label& label, float smallest, bool oneLine) {
  label.setAutoSize(true);
  label.setFontSizeMax(label.fontSize());
  label.setFontSizeMin(label.fontSize() * smallest);
  label.setWordWrap(!oneLine);
  return label;
}

// A label over its parent, inset by `left` and `right`.
ui::Label& Fill(ui::RectTransform& parent, float size, math::Color color, const std::string& text = {},
                float left = 0.f, float right = 0.f) {
  ui::RectTransform& rect = Child(parent.sceneObject(), "Label");
  rect.setAnchors({0, 0}, {1, 1});
  rect.setOffsetMin({left, 0});
  rect.setOffsetMax({-right, 0});
  return UiBuild::Text(rect, size, color, text);
}

// The advert badge at a button's upper right corner, and how far into the button it reaches
// (the caption keeps clear of it).
constexpr math::Vec2 kBadgeSize{110, 64};
constexpr math::Vec2 kBadgeOffset{-10, -10};
constexpr float kBadgeReach = kBadgeSize.x / 2 - kBadgeOffset.x;

// A round-cornered button with a label; `tag` adds the small advert badge.
ui::Button& AddButton(ui::RectTransform& rect, engine::Resources& res, math::Color color, const std::string& text,
                      float fontSize, ui::Label** label, bool tag = false) {
  AddImage(rect, res, "UI/RoundedRect", color);
  auto& button = rect.sceneObject().addComponent<ui::Button>();
  // One line, shrinking where the language's word is long; clear of the badge.
  constexpr float kInset = 20;
  ui::Label& l = Shrink(Fill(rect, fontSize, kWhite, text, kInset, tag ? kBadgeReach + 6 : kInset), 0.55f, true);
  if (label != nullptr) *label = &l;
  if (tag) {
    auto& badge = Place(rect.sceneObject(), "AdBadge", {1, 1}, kBadgeOffset, kBadgeSize);
    AddImage(badge, res, "UI/RoundedRect", kNavy);
    Fill(badge, 34, kWhite, "AD");
  }
  return button;
}

PopupPart Part(ui::RectTransform& rect, std::vector<ui::Graphic*> graphics) {
  PopupPart part;
  part.Rect = &rect;
  part.Graphics = std::move(graphics);
  return part;
}

// --- emoji ---------------------------------------------------------------------------------

constexpr int kEmojiSize = 256;

std::shared_ptr<const ui::Sprite> DrawEmoji(const std::string& name, Emoji emoji) {
  auto texture = ui::Texture::make(name, kEmojiSize, kEmojiSize);
  const math::Color face{1.f, 0.8f, 0.2f, 1.f}, rim{0.85f, 0.52f, 0.1f, 1.f}, ink{0.35f, 0.2f, 0.1f, 1.f},
      cheek{1.f, 0.55f, 0.45f, 1.f};
  // The colour at a point, x and y in [-1, 1], y up; alpha 0 outside.
  const auto shade = [&](float x, float y) -> math::Color {
    const float r = std::sqrt(x * x + y * y);
    if (r > 0.96f) return {0, 0, 0, 0};
    if (r > 0.88f) return rim;
    const auto disc = [&](float cx, float cy, float rad) {
      return (x - cx) * (x - cx) + (y - cy) * (y - cy) < rad * rad;
    };
    const auto arc = [&](float cx, float cy, float rad, float width, bool lower) {
      const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
      return std::abs(d - rad) < width && (lower ? y < cy - rad * 0.35f : y > cy + rad * 0.35f);
    };
    switch (emoji) {
      case Emoji::Happy:
        if (arc(-0.32f, 0.22f, 0.14f, 0.05f, false) || arc(0.32f, 0.22f, 0.14f, 0.05f, false)) return ink;
        if (arc(0.f, 0.02f, 0.5f, 0.07f, true)) return ink;
        if (disc(-0.55f, -0.15f, 0.12f) || disc(0.55f, -0.15f, 0.12f)) return cheek;
        break;
      case Emoji::Sad:
        if (disc(-0.3f, 0.22f, 0.1f) || disc(0.3f, 0.22f, 0.1f)) return ink;
        if (arc(0.f, -0.62f, 0.36f, 0.06f, false)) return ink;
        if (disc(0.46f, -0.02f, 0.07f) ||
            (x > 0.39f && x < 0.53f && y > -0.02f && y < 0.12f && std::abs(x - 0.46f) < (0.12f - y) * 0.6f))
          return {0.35f, 0.7f, 1.f, 1.f};
        break;
      case Emoji::Dizzy: {
        const auto cross = [&](float cx, float cy) {
          const float u = x - cx, v = y - cy;
          return std::abs(u) < 0.13f && std::abs(v) < 0.13f && (std::abs(u - v) < 0.05f || std::abs(u + v) < 0.05f);
        };
        if (cross(-0.3f, 0.2f) || cross(0.3f, 0.2f)) return ink;
        if (disc(0.f, -0.38f, 0.14f)) return ink;
        break;
      }
    }
    return face;
  };
  for (int py = 0; py < kEmojiSize; ++py)
    for (int px = 0; px < kEmojiSize; ++px) {
      math::Color sum{0, 0, 0, 0};
      for (int sy = 0; sy < 3; ++sy)
        for (int sx = 0; sx < 3; ++sx) {
          const float x = ((px + (sx + 0.5f) / 3.f) / kEmojiSize) * 2.f - 1.f;
          const float y = ((py + (sy + 0.5f) / 3.f) / kEmojiSize) * 2.f - 1.f;
          const math::Color c = shade(x, y);
          sum.r += c.r * c.a;
          sum.g += c.g * c.a;
          sum.b += c.b * c.a;
          sum.a += c.a;
        }
      const math::Color pixel =
          sum.a > 0.f ? math::Color{sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / 9.f} : math::Color{0, 0, 0, 0};
      texture->setPixel(px, py, pixel);
    }
  auto sprite = std::make_shared<ui::Sprite>();
  sprite->name = name;
  sprite->size = {static_cast<float>(kEmojiSize), static_cast<float>(kEmojiSize)};
  sprite->pivot = sprite->size * 0.5f;
  sprite->sourceTexture = texture;
  return sprite;
}

// --- popups --------------------------------------------------------------------------------

struct PopupLook {
  const char* subtitleKey;
  const char* continueKey;
  Emoji emoji;
};

// The parts every level-end popup has; returns the panel.
ui::RectTransform& BuildPopup(engine::SceneObject& root, engine::Resources& res, LevelEndPopupView& view,
                              const PopupLook& look, float panelHeight) {
  UiPopup& popup = UiBuild::PopupRoot(root);
  // Clear, but over the whole screen: it takes the presses around the panel. The canvas's
  // popup background dims the screen behind the popup; a dim of this root's own would scale
  // with the popup and grow as a rectangle that leaves the edges undimmed.
  root.addComponent<ui::Image>().setColor({0.f, 0.f, 0.f, 0.f});

  auto& panel = Place(root, "Panel", {0.5f, 0.5f}, {0, -40}, {900, panelHeight});
  panel.sceneObject().addComponent<UiElement>();
  // The panel takes the theme's popup sprite and colour.
  auto& panelLook = panel.sceneObject().addComponent<UiImage>();
  panelLook.Image = &AddImage(panel, res, "UI/RoundedRect", kPanel);
  popup.Popup = &panelLook;

  auto& emoji = Place(panel.sceneObject(), "Emoji", {0.5f, 1.f}, {0, 0}, {300, 300});
  auto& emojiImage = emoji.sceneObject().addComponent<ui::Image>();
  emojiImage.setSprite(EmojiSprite(look.emoji));
  emojiImage.setPreserveAspect(true);
  view.Emoji = Part(emoji, {&emojiImage});

  auto& title = Place(panel.sceneObject(), "Title", {0.5f, 1.f}, {0, -250}, {820, 120});
  view.TitleLabel = &Shrink(UiBuild::Text(title, 76, kInk), 0.5f, false);
  view.Title = Part(title, {view.TitleLabel});

  auto& subtitle = Place(panel.sceneObject(), "Subtitle", {0.5f, 1.f}, {0, -400}, {760, 160});
  auto& subtitleLabel = Shrink(UiBuild::Text(subtitle, 46, kMuted, Text(look.subtitleKey)), 0.6f, false);
  view.Subtitle = Part(subtitle, {&subtitleLabel});

  auto& button = Place(panel.sceneObject(), "ContinueButton", {0.5f, 0.f}, {0, 130}, {560, 150});
  ui::Label* label = nullptr;
  view.Continue = &AddButton(button, res, kGreen, Text(look.continueKey), 60, &label);
  auto* buttonImage = button.sceneObject().getComponent<ui::Image>();
  view.ContinueButton = Part(button, {buttonImage, label});
  return panel;
}

// The resources of the engine that builds the object (a builder outlives one engine in tests).
engine::Resources& ResourcesOf(engine::Resources& fallback) {
  engine::Engine* engine = engine::Engine::current();
  return engine != nullptr ? engine->resources() : fallback;
}

template <class View>
void RegisterPopup(engine::Resources& resources, const std::string& name, PopupLook look, float height,
                   std::function<void(View&, ui::RectTransform& panel, engine::Resources& res)> extend = nullptr) {
  engine::Resources* own = &resources;
  resources.registerTemplate(name, [own, look, height, extend](engine::SceneObject& root) {
    engine::Resources& res = ResourcesOf(*own);
    auto& view = root.addComponent<View>();
    ui::RectTransform& panel = BuildPopup(root, res, view, look, height);
    if (extend) extend(view, panel, res);
    // A glint runs over continue once it can be pressed.
    view.ContinueAnimations = {&SkinUiParts::Glint(view.ContinueButton.Rect->sceneObject(), 90.f)};
  });
}

// --- the coins of a win ---------------------------------------------------------------------

constexpr math::Color kCoinRim{0.85f, 0.55f, 0.12f, 1.f};
constexpr float kBonusHeight = 330.f;  // the panel grows by this while the coins show

void AddCoin(engine::SceneObject& parent, engine::Resources& res, math::Vec2 anchor, math::Vec2 position, float size) {
  auto& coin = Place(parent, "Coin", anchor, position, {size, size});
  AddImage(coin, res, "UI/Circle", kGold, false).setRaycastTarget(false);
  auto& rim = Place(coin.sceneObject(), "Rim", {0.5f, 0.5f}, {0, 0}, {size * 0.7f, size * 0.7f});
  AddImage(rim, res, "UI/Ring", kCoinRim, false).setRaycastTarget(false);
}

// Above the continue button: the earned coins, and below them the offer of the multiplied
// coins for a rewarded advert.
void BuildBonus(LevelCompletePopupView& view, ui::RectTransform& panel, engine::Resources& res) {
  auto& root = Child(panel.sceneObject(), "CurrencyReward");
  root.setAnchors({0.5f, 0.f}, {0.5f, 0.f});
  root.setPivot({0.5f, 0.f});
  root.setAnchoredPosition({0, 240});
  root.setSizeDelta({820, kBonusHeight});
  root.sceneObject().addComponent<ui::LayoutElement>();

  auto& earned = Place(root.sceneObject(), "Earned", {0.5f, 1.f}, {0, -50}, {600, 100});
  AddCoin(earned.sceneObject(), res, {0.5f, 0.5f}, {-100, 0}, 84);
  auto& amount = Place(earned.sceneObject(), "Amount", {0.5f, 0.5f}, {90, 0}, {260, 100});
  ui::Label& amountLabel = Shrink(UiBuild::Text(amount, 68, kInk), 0.5f, true);
  amountLabel.setAlignment({ui::HorizontalAlignment::Left, ui::VerticalAlignment::Middle});

  auto& offer = Place(root.sceneObject(), "Bonus", {0.5f, 0.f}, {0, 95}, {600, 150});
  auto& offerGroup = offer.sceneObject().addComponent<ui::CanvasGroup>();
  AddImage(offer, res, "UI/RoundedRect", kOrange);
  auto& button = offer.sceneObject().addComponent<ui::Button>();
  auto& multiplier = Place(offer.sceneObject(), "Multiplier", {0.f, 0.5f}, {120, 0}, {180, 110});
  ui::Label& multiplierLabel = Shrink(UiBuild::Text(multiplier, 72, kWhite), 0.5f, true);
  // The coin stands clear of the total's first digit.
  AddCoin(offer.sceneObject(), res, {0.5f, 0.5f}, {-5, 0}, 74);
  auto& total = Place(offer.sceneObject(), "Total", {0.5f, 0.5f}, {160, 0}, {220, 110});
  ui::Label& totalLabel = Shrink(UiBuild::Text(total, 64, kWhite), 0.5f, true);
  totalLabel.setAlignment({ui::HorizontalAlignment::Left, ui::VerticalAlignment::Middle});
  auto& badge = Place(offer.sceneObject(), "AdBadge", {1, 1}, kBadgeOffset, kBadgeSize);
  AddImage(badge, res, "UI/RoundedRect", kNavy);
  Fill(badge, 34, kWhite, "AD");

  // Its fields are set before it first wakes, as a template sets them.
  root.sceneObject().setActive(false);
  auto& bonus = root.sceneObject().addComponent<BonusCurrencyView>();
  bonus._label = &earned.sceneObject();
  bonus._bonusCurrency = &amountLabel;
  bonus._bonusButton = &button;
  bonus._multiplierLabel = &multiplierLabel;
  bonus._bonusCurrencyWithRewarded = &totalLabel;
  bonus._bonusCurrencyParent = &offer.sceneObject();
  bonus.bonusCurrencyParentGroup_ = &offerGroup;
  view.CurrencyReward = &bonus;
  view.Panel = &panel;
  view.BonusHeight = kBonusHeight;
}

// Below the subtitle: the skin being filled, its bar, and the choice when the bar is full.
void BuildSkinProgress(LevelCompleteSkinPopupView& view, ui::RectTransform& panel, engine::Resources& res) {
  SkinProgressView& progress = SkinProgressView::Build(panel.sceneObject());
  auto& rect = *ui::rectOf(progress.sceneObject());
  rect.setAnchors({0.5f, 1.f}, {0.5f, 1.f});
  rect.setAnchoredPosition({0, -740});
  view.Progress = &progress;
  view.SkinProgress.Rect = &rect;
  view.SkinProgress.Group = &progress.sceneObject().addComponent<ui::CanvasGroup>();
  // The glow behind an unlocked skin: round, and no wider than keeps it off a subtitle of two
  // lines above.
  if (progress.Flare != nullptr) {
    if (auto* glow = progress.Flare->getComponent<ui::Image>()) glow->setSprite(ui::loadSprite(res, "UI/Circle"));
    if (ui::RectTransform* glowRect = ui::rectOf(*progress.Flare)) glowRect->setSizeDelta({270, 270});
  }
  // The choice's buttons in the popup's look; getting the skin plays an advert.
  for (ui::Button* button : {progress.GetSkinButton, progress.LoseSkinButton}) {
    auto* image = button->sceneObject().getComponent<ui::Image>();
    image->setSprite(ui::loadSprite(res, "UI/RoundedRect"));
    image->setType(ui::Image::Type::Sliced);
  }
  constexpr math::Vec2 kSkinBadgeSize{90, 52}, kSkinBadgeOffset{-6, -6};
  auto& badge = Place(progress.GetSkinButton->sceneObject(), "AdBadge", {1, 1}, kSkinBadgeOffset, kSkinBadgeSize);
  AddImage(badge, res, "UI/RoundedRect", kNavy);
  Fill(badge, 30, kWhite, "AD");
  // The caption keeps clear of the badge over the button's right end.
  if (ui::RectTransform* caption = ui::rectOf(progress.ButtonLabel->sceneObject()))
    caption->setOffsetMax({-(kSkinBadgeSize.x / 2 - kSkinBadgeOffset.x + 6), 0});
}

// --- HUD -----------------------------------------------------------------------------------

void BuildHud(engine::SceneObject& root, engine::Resources& res) {
  auto& rect = ui::requireRect(root);
  rect.setAnchors({0, 0}, {1, 1});
  rect.setOffsetMin({0, 0});
  rect.setOffsetMax({0, 0});
  root.addComponent<EntityView>();

  // Top: "Level N", the bar from this level to the next, the restart button.
  auto& levelLabel = Place(root, "CurrentLevel", {0.5f, 1.f}, {0, -70}, {600, 90});
  root.addComponent<CurrentLevelView>()._levelText = &Shrink(UiBuild::Text(levelLabel, 62, kInk), 0.5f, true);

  auto& bar = Place(root, "LevelBar", {0.5f, 1.f}, {0, -165}, {640, 70});
  auto& barView = bar.sceneObject().addComponent<LevelView>();
  auto& track = Place(bar.sceneObject(), "Track", {0.5f, 0.5f}, {0, 0}, {500, 34});
  AddImage(track, res, "UI/RoundedRect", kBarBack);
  auto& fill = Place(track.sceneObject(), "Fill", {0.5f, 0.5f}, {0, 0}, {488, 24});
  auto& fillImage = fill.sceneObject().addComponent<ui::Image>();
  fillImage.setType(ui::Image::Type::Filled);
  fillImage.setFillMethod(ui::Image::FillMethod::Horizontal);
  fillImage.setFillOrigin(0);
  fillImage.setFillAmount(0.f);
  barView.foreground = &fillImage;
  for (int side = 0; side < 2; ++side) {
    auto& end = Place(bar.sceneObject(), side == 0 ? "Left" : "Right", {side == 0 ? 0.f : 1.f, 0.5f},
                      {side == 0 ? 40.f : -40.f, 0}, {86, 86});
    auto& image = AddImage(end, res, "UI/Circle", side == 0 ? math::Color{0.22f, 0.7f, 0.55f, 1.f} : kOrange, false);
    ui::Label& label = Shrink(Fill(end, 42, kWhite, {}, 8, 8), 0.4f, true);
    (side == 0 ? barView.LeftImage : barView.RightImage) = &image;
    (side == 0 ? barView.levelLeftLabel : barView.levelRightLabel) = &label;
  }

  auto& restart = Place(root, "RestartButton", {1.f, 1.f}, {-100, -110}, {130, 130});
  AddImage(restart, res, "UI/Circle", kNavy, false);
  auto& restartButton = restart.sceneObject().addComponent<ui::Button>();
  auto& icon = Place(restart.sceneObject(), "Icon", {0.5f, 0.5f}, {0, 0}, {76, 76});
  AddImage(icon, res, "UI/Ring", kWhite, false);
  auto& arrow = Place(restart.sceneObject(), "Arrow", {0.5f, 0.5f}, {24, 30}, {34, 34});
  AddImage(arrow, res, "UI/Circle", kNavy, false);
  restart.sceneObject().addComponent<RestartButton>().Button = &restartButton;

  // The boosts' places, above the bottom bar; the boost buttons attach here.
  auto& boosts = Place(root, "Boosts", {0.5f, 0.f}, {0, 420}, {900, 190});
  for (int i = 0; i < 3; ++i)
    Place(boosts.sceneObject(), kBoostPlaces[i], {0.5f, 0.5f}, {(i - 1) * 280.f, 0}, {190, 190});

  // The bottom bar: hint and skip, shown on a replay, below the boost buttons (its buttons
  // are out of the way of the boosts' taps). Until the bar shows, its buttons take no taps.
  auto& bottom = Place(root, "BottomUi", {0.5f, 0.f}, {0, 207}, {900, 110});
  auto& group = bottom.sceneObject().addComponent<ui::CanvasGroup>();
  group.setAlpha(0.f);
  auto& bottomView = bottom.sceneObject().addComponent<BottomUiView>();
  bottomView._canvasGroup = &group;
  auto& hint = Place(bottom.sceneObject(), "Hint", {0.5f, 0.5f}, {-230, 0}, {400, 100});
  auto& hintView = hint.sceneObject().addComponent<LevelHintView>();
  hintView._button = &AddButton(hint, res, kGreen, Text("BottomUi.Hint"), 52, nullptr, true);
  auto& skip = Place(bottom.sceneObject(), "Skip", {0.5f, 0.5f}, {230, 0}, {400, 100});
  auto& skipView = skip.sceneObject().addComponent<LevelSkipView>();
  skipView._button = &AddButton(skip, res, kOrange, Text("BottomUi.Skip"), 52, nullptr, true);
  bottomView._bottomUiButtons = {&hintView, &skipView};
  hint.sceneObject().setActive(false);
  skip.sceneObject().setActive(false);

  if (PauseButtonMaker) PauseButtonMaker(root);
}

}  // namespace

std::shared_ptr<const ui::Sprite> EmojiSprite(Emoji emoji) {
  static std::array<std::shared_ptr<const ui::Sprite>, 3> sprites;
  auto& slot = sprites[static_cast<std::size_t>(emoji)];
  if (!slot) {
    static const char* names[] = {"Emoji Happy", "Emoji Sad", "Emoji Dizzy"};
    slot = DrawEmoji(names[static_cast<int>(emoji)], emoji);
  }
  return slot;
}

void Register(engine::Resources& resources, const std::string& gameName) {
  engine::Resources* own = &resources;
  resources.registerTemplate(gameName + " GameUi",
                             [own](engine::SceneObject& root) { BuildHud(root, ResourcesOf(*own)); });
  // The panels are as tall as their parts: the buttons follow the texts (or the skin's bar)
  // with no empty band between.
  const PopupLook complete{"LevelComplete.Text", "LevelComplete.Continue", Emoji::Happy};
  RegisterPopup<LevelCompletePopupView>(resources, gameName + " LevelCompletePopup", complete, 740, BuildBonus);
  // Continue stands where the skin's choice appears: a full bar holds continue back until
  // the choice is made and gone, so the two never show at once.
  RegisterPopup<LevelCompleteSkinPopupView>(
      resources, gameName + " LevelCompleteSkinPopup", complete, 1080,
      [](LevelCompleteSkinPopupView& view, ui::RectTransform& panel, engine::Resources& res) {
        BuildSkinProgress(view, panel, res);
        BuildBonus(view, panel, res);
      });
  RegisterPopup<CustomLevelFailPopupView>(
      resources, gameName + " LevelFailPopup", PopupLook{"LevelFail.Text", "LevelFail.Continue", Emoji::Sad}, 900,
      [](CustomLevelFailPopupView& view, ui::RectTransform& panel, engine::Resources& res) {
        // Revive above "Try again" (named for what it does: it plays the level again); the
        // emoji squeezes while the popup is shown.
        view.ContinueButton.Rect->sceneObject().setName("RetryButton");
        view.ContinueButton.Rect->setAnchoredPosition({0, 110});
        view.ContinueButton.Rect->setSizeDelta({500, 130});
        auto& revive = Place(panel.sceneObject(), "ReviveButton", {0.5f, 0.f}, {0, 290}, {560, 150});
        ui::Label* label = nullptr;
        view.Revive = &AddButton(revive, res, kOrange, Text("Twinspot.LevelFail.Revive"), 60, &label, true);
        view.ReviveButton = Part(revive, {revive.sceneObject().getComponent<ui::Image>(), label});
        auto& squeeze = view.Emoji.Rect->sceneObject().addComponent<FailEmojiView>();
        squeeze._image = view.Emoji.Rect->sceneObject().getComponent<ui::Image>();
        squeeze._emojis = {EmojiSprite(Emoji::Sad), EmojiSprite(Emoji::Dizzy)};
      });
}

}  // namespace LevelTemplates
