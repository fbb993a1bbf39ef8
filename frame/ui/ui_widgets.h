#pragma once
// The UI kit's widgets other than buttons and labels: image wrappers (plain, raw, themeable,
// localisable), the switch, the themed background that reaches under the unsafe insets, the
// space held for the banner advert and the themed scroll view.
//
// Themed widgets pair with a UiElement on the same object and refresh their look when they
// become active, when their own or their parent's enabled state changes and when the theme
// changes; a widget whose element is not themeable keeps its template look.
//
// Template fields (images, durations, positions, Style) are set by the template that builds
// the widget. Main thread only.
#include "entity/app/generated/App.h"
#include "entity/app/theme_types.h"
#include "frame/ui/ui_element.h"
#include "platform/math/math.h"
#include "platform/tween/tween.h"
#include "platform/ui/events.h"

#include <memory>
#include <string>

namespace ui {
class Image;
class RawImage;
struct Texture;
}  // namespace ui

class UiImage : public engine::Behaviour {
 public:
  ui::Image* Image = nullptr;

  const ThemeSprite& Sprite() const;
  void Sprite(ThemeSprite sprite);
  math::Color Color() const;
  void Color(const math::Color& color);
  float Alpha() const { return Color().a; }
  // Keeps red, green and blue.
  void Alpha(float alpha);
};

class UiRawImage : public engine::Behaviour {
 public:
  ui::RawImage* RawImage = nullptr;

  std::shared_ptr<const ui::Texture> Texture() const;
  void Texture(std::shared_ptr<const ui::Texture> texture);
  math::Color Color() const;
  void Color(const math::Color& color);
  float Alpha() const { return Color().a; }
  void Alpha(float alpha);
};

// An image coloured by the theme's UiThemeableImage record.
class UiThemeableImage : public UiImage, public IUiElementDelegate {
 public:
  UiThemeableImageStyle Style = UiThemeableImageStyle::Ui;

  const UiThemeableImageStyleContent& GetStyleContent(UiThemeableImageStyle style);
  void UpdateState();
  void OnEnabledChanged(bool) override { UpdateState(); }
  void OnParentEnabledChanged(bool) override { UpdateState(); }
  void OnThemeChanged(const IThemeConfig&) override { UpdateState(); }

 protected:
  void onEnable() override { UpdateState(); }

 private:
  UiElementRef uiElement_;
};

// An image whose sprite follows the language: the text of its key names a sprite resource;
// "<name>_<Language>" is preferred, then "<name>"; when neither exists the sprite stays.
class UiLocalizableImage : public UiImage, public IAnyLocalizationListener {
 public:
  bool IsLocalizable = true;

  const std::string& LocalizeImageKey() const { return localizeImageKey_; }
  void LocalizeImageKey(std::string key);
  void Localize();
  void OnAnyLocalization(AppEntity* entity, const std::shared_ptr<Localization>& value) override;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  std::string localizeImageKey_;
  AppEntity* listener_ = nullptr;
};

// A themed backdrop stretched over its parent (pivot at the centre) that grows by the top and
// bottom insets, plus one unit of overlap, so it reaches under the notch and the home bar.
class UiBackground : public engine::Behaviour, public IAnySafeAreaListener, public IUiElementDelegate {
 public:
  UiImage* Image = nullptr;
  UiBackgroundStyle Style = UiBackgroundStyle::Background;

  const ThemeSprite& Sprite() const { return Image->Sprite(); }
  void Sprite(ThemeSprite sprite) { Image->Sprite(std::move(sprite)); }
  math::Color Color() const { return Image->Color(); }
  void Color(const math::Color& color) { Image->Color(color); }
  float Alpha() const { return Image->Alpha(); }
  void Alpha(float alpha) { Image->Alpha(alpha); }

  const UiBackgroundStyleContent& GetStyleContent(UiBackgroundStyle style);
  void UpdateState();
  void OnAnySafeArea(AppEntity* entity, std::int32_t top, std::int32_t bottom, std::int32_t left,
                     std::int32_t right) override;
  void OnEnabledChanged(bool) override { UpdateState(); }
  void OnParentEnabledChanged(bool) override { UpdateState(); }
  void OnThemeChanged(const IThemeConfig&) override { UpdateState(); }

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  UiElementRef uiElement_;
  AppEntity* listener_ = nullptr;
};

// The space the banner advert takes: active exactly while ads are not disabled and a game is
// active; its height (Height screen pixels in canvas units) comes with each safe-area change.
// Its own image is switched off, so the slot itself is not drawn.
class UiBanner : public engine::Behaviour,
                 public IAnyAdsDisabledListener,
                 public IAnyAdsDisabledRemovedListener,
                 public IAnyActiveGameListener,
                 public IAnyActiveGameRemovedListener,
                 public IAnySafeAreaListener {
 public:
  int Height = 150;

  void SetBannerBackgroundColor(const math::Color& color);
  void UpdateVisible();
  void OnAnyAdsDisabled(AppEntity*) override { UpdateVisible(); }
  void OnAnyAdsDisabledRemoved(AppEntity*) override { UpdateVisible(); }
  void OnAnyActiveGame(AppEntity*) override { UpdateVisible(); }
  void OnAnyActiveGameRemoved(AppEntity*) override { UpdateVisible(); }
  void OnAnySafeArea(AppEntity* entity, std::int32_t top, std::int32_t bottom, std::int32_t left,
                     std::int32_t right) override;

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  AppEntity* listener_ = nullptr;
};

// A scroll view whose scrollbars take the theme's sprite and colour.
class UiScrollView : public engine::Behaviour, public IUiElementDelegate {
 public:
  ui::Image* HorizontalScrollbar = nullptr;
  ui::Image* VerticalScrollbar = nullptr;

  void UpdateState();
  void OnEnabledChanged(bool) override { UpdateState(); }
  void OnParentEnabledChanged(bool) override { UpdateState(); }
  void OnThemeChanged(const IThemeConfig&) override { UpdateState(); }

 protected:
  void onEnable() override { UpdateState(); }

 private:
  UiElementRef uiElement_;
};

// The on/off switch. A click flips it; a press that slides off flips it as the pointer leaves
// (and the release then makes no click). Listeners hear every SetIsToggled, changed or not.
class UiSwitch : public engine::Behaviour,
                 public ui::IPointerClickHandler,
                 public ui::IPointerDownHandler,
                 public ui::IPointerExitHandler,
                 public IUiElementDelegate {
 public:
  using UiSwitchClickDelegate = UiListeners<UiSwitch*>;

  UiImage* Outer = nullptr;
  UiImage* Inner = nullptr;
  UiImage* Knob = nullptr;
  float ToggleDuration = 0.2f;
  math::Vec2 ToggleOnPosition{0.f, 0.f};
  math::Vec2 ToggleOffPosition{0.f, 0.f};

  bool IsToggled() const { return isToggled_; }
  UiElement& Element() { return uiElement_.Of(*this); }
  void SetIsToggled(bool isToggled, bool animated);
  void AddToggleListener(const void* target, std::string method, UiSwitchClickDelegate::Call listener) {
    onToggle_.Add(target, std::move(method), std::move(listener));
  }
  void RemoveToggleListener(const void* target, std::string_view method) { onToggle_.Remove(target, method); }
  void RemoveAllToggleListeners() { onToggle_.Clear(); }
  void UpdateState();
  void UpdateInnerColor(const math::Color& color);

  void onPointerDown(ui::PointerEventData& e) override;
  void onPointerClick(ui::PointerEventData& e) override;
  void onPointerExit(ui::PointerEventData& e) override;
  void OnEnabledChanged(bool) override { UpdateState(); }
  void OnParentEnabledChanged(bool) override { UpdateState(); }
  void OnThemeChanged(const IThemeConfig&) override { UpdateState(); }

 protected:
  void onEnable() override { UpdateState(); }

 private:
  bool isToggled_ = true;
  bool isPointerDown_ = false;
  bool isAnimated_ = false;
  tween::Tween tween_;
  tween::Tween innerTween_;
  UiSwitchClickDelegate onToggle_;
  UiElementRef uiElement_;
};
