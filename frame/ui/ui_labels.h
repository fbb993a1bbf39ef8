#pragma once
// Labels: UiLabel on the UI canvas and WorldLabel in the 3D scene. Both bind their text to a
// localisation key (re-localised at each activation and whenever the language table
// changes) and take part in the UI kit's element contract.
//
// Fonts: a font listed for the current language in the theme's overwrite list wins (exact,
// case-sensitive comparison, first entry wins); else a themeable label takes its style's
// font; else it keeps the font it was built with.
//
// UiLabelLink opens the link under a click in a UiLabel; only http and https addresses are
// opened, anything else is refused with a warning. Main thread only.
#include "entity/app/generated/App.h"
#include "entity/app/theme_types.h"
#include "frame/ui/ui_element.h"
#include "platform/engine/callbacks.h"
#include "platform/ui/events.h"

#include <memory>
#include <string>

namespace ui {
class Label;
class WorldText;
class TextProperties;
}  // namespace ui

class BaseLabel : public engine::Behaviour, public IUiElementDelegate, public IAnyLocalizationListener {
 public:
  bool IsLocalizable = true;

  std::string Text() const;
  void Text(const std::string& text) { SetText(text); }
  virtual math::Color Color() const = 0;
  virtual void Color(const math::Color& color) = 0;
  const std::string& LocalizeTextKey() const { return localizeTextKey_; }
  void LocalizeTextKey(std::string key);
  UiElement& Element() { return uiElement_.Of(*this); }

  void Localize();
  void OnEnabledChanged(bool) override { UpdateState(); }
  void OnParentEnabledChanged(bool) override { UpdateState(); }
  void OnThemeChanged(const IThemeConfig&) override { UpdateState(); }
  void OnAnyLocalization(AppEntity* entity, const std::shared_ptr<Localization>& value) override;

  virtual ui::TextProperties* TextComponent() const = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual void UpdateState() = 0;

  // The language fonts are chosen for: the App Language, else the device's.
  std::string FontLanguage() const;

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;

  std::string localizeTextKey_;
  ThemeFont initialFont_;
  ThemeFontMaterial initialFontMaterial_;
  UiElementRef uiElement_;

 private:
  AppEntity* listener_ = nullptr;
};

class UiLabel : public BaseLabel {
 public:
  ui::Label* Label = nullptr;
  UiLabelStyle Style = UiLabelStyle::Copy;

  math::Color Color() const override;
  void Color(const math::Color& color) override;
  const UiLabelStyleContent& GetStyleContent(UiLabelStyle style);
  ThemeFont GetFont(const ThemeFont& font);

  ui::TextProperties* TextComponent() const override;
  void SetText(const std::string& text) override;
  void UpdateState() override;
};

class WorldLabel : public BaseLabel {
 public:
  ui::WorldText* Label = nullptr;
  WorldLabelStyle Style = WorldLabelStyle::Text;

  math::Color Color() const override;
  void Color(const math::Color& color) override;
  const WorldLabelStyleContent& GetStyleContent(WorldLabelStyle style);
  ThemeFont GetFont(const ThemeFont& font);
  ThemeFontMaterial GetFontMaterial(const ThemeFontMaterial& material);

  ui::TextProperties* TextComponent() const override;
  void SetText(const std::string& text) override;
  void UpdateState() override;
};

// The fonts the active theme lists for the current language (the App Language, else the
// device's), from its FontOverwrite and WorldFontOverwrite entries as the labels read them;
// null when it lists none or no theme is active. For plain labels and 3D texts a view writes
// without a UiLabel or WorldLabel, so that their letters come from the language's font too.
ThemeFont LanguageFont();
ThemeFont WorldLanguageFont();

// Raises OnPointerClicked on each pointer click on its object.
class OnPointerClickHandler : public engine::Behaviour, public ui::IPointerClickHandler {
 public:
  engine::CallbackList<>& OnPointerClicked() { return onPointerClicked_; }
  // Where the last click was, in screen pixels.
  math::Vec2 LastPosition() const { return lastPosition_; }
  void onPointerClick(ui::PointerEventData& e) override;

 private:
  engine::CallbackList<> onPointerClicked_;
  math::Vec2 lastPosition_{0.f, 0.f};
};

class UiLabelLink : public engine::Behaviour {
 public:
  OnPointerClickHandler* ClickHandler = nullptr;
  UiLabel* Label = nullptr;
  bool UseTextAsLink = false;

  // Opens the link of Label under the screen point, if there is one and it is http(s).
  void OpenLinkAt(math::Vec2 screen);
  // Whether an address may be opened: an http or https URL with a host.
  static bool IsOpenableUrl(const std::string& url);

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  engine::CallbackId subscription_ = 0;
};
