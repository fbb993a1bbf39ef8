/*
 * Builds the app configuration and theme objects that facade tests hand to code expecting the real
 * interfaces. MakeAppConfig sends three numbers through the asset's own JSON reader, so a test
 * exercises the same key names as that reader. MakeTheme wraps two values in a FakeTheme, whose
 * remaining style getters fall back on Empty, a store holding one default object per type. Those
 * default objects are shared by every theme in the process and are const, so one test cannot alter
 * them for another.
 */
#pragma once
// Configuration objects for the facade tests: the app configuration from its asset's JSON,
// and a theme with the two values the advertising facade reads (the rest left empty).
#include "entity/app/config_types.h"
#include "entity/app/theme_types.h"
#include "frame/config/app_config_asset.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace facade_test {

// All three parameters are plain ints, so swapped arguments still compile. MakeAppConfig(60, 30,
// 2) produces firstAdFreeSeconds 60, adFreeSeconds 30 and adFreeSkips 2. The caller gets the asset
// through its IAppConfig interface.
inline std::shared_ptr<IAppConfig> MakeAppConfig(int firstAdFreeSeconds, int adFreeSeconds, int adFreeSkips) {
  auto config = std::make_shared<AppConfigAsset>();
  // Fills the object made above in place, which is why the pointer is dereferenced. The key
  // spellings must match the ones the asset's reader looks up, and the compiler cannot check that.
  from_json(
      nlohmann::json{
          {"firstAdFreeSeconds", firstAdFreeSeconds}, {"adFreeSeconds", adFreeSeconds}, {"adFreeSkips", adFreeSkips}},
      *config);
  return config;
}

// Gives the getters that return by reference something that outlives the call; returning a
// reference to a local default would dangle. T must be default constructible.
template <class T>
const T& Empty() {
  // Created on the first call for each T and kept until the program ends. Getters with the same T,
  // such as Button and RewardButton, therefore return the same object, and comparing addresses
  // cannot tell them apart.
  static const T value{};
  return value;
}

class FakeTheme final : public IThemeConfig {
 public:
  // Takes the two values that a test chooses; apart from the id and the camera colour, the other
  // getters return defaults.
  FakeTheme(float fadeIn, math::Color banner) : fadeIn_(fadeIn), banner_(banner) {}
  // Delegates with a zero fade and a default colour, for tests in which neither value matters.
  FakeTheme() : FakeTheme(0.f, math::Color{}) {}
  float AsyncLoadingFadeInDuration() const override { return fadeIn_; }
  math::Color BannerBackgroundColor() const override { return banner_; }
  // Returns a reference into this theme, unlike the Empty getters, so it is valid only while the
  // theme lives.
  const std::string& Id() const override { return id_; }
  math::Color AsyncLoadingInnerColor() const override { return {}; }
  math::Color AsyncLoadingOuterColor() const override { return {}; }
  const ThemeSound& Music() const override { return Empty<ThemeSound>(); }
  const UiBottomUiButtonStyleContent& BottomUiButton() const override { return Empty<UiBottomUiButtonStyleContent>(); }
  // Reads a stored member, so a change made through setCameraBackgroundColor shows up on the next
  // call.
  math::Color CameraBackgroundColor() const override { return camera_; }
  // Not part of IThemeConfig: a test needs a FakeTheme to call it, and the pointer from MakeTheme
  // does not offer it.
  void setCameraBackgroundColor(math::Color color) { camera_ = color; }
  math::Color SplashScreenLogoColor() const override { return {}; }
  const UiBackgroundStyleContent& Background() const override { return Empty<UiBackgroundStyleContent>(); }
  const UiBackgroundStyleContent& GdprBackground() const override { return Empty<UiBackgroundStyleContent>(); }
  const UiBackgroundStyleContent& PopupBackground() const override { return Empty<UiBackgroundStyleContent>(); }
  const UiBackgroundStyleContent& AsyncLoadingBackground() const override { return Empty<UiBackgroundStyleContent>(); }
  const UiButtonStyleContent& Button() const override { return Empty<UiButtonStyleContent>(); }
  const UiButtonStyleContent& Accent1Button() const override { return Empty<UiButtonStyleContent>(); }
  const UiButtonStyleContent& DeclineButton() const override { return Empty<UiButtonStyleContent>(); }
  const UiButtonStyleContent& SubtleButton() const override { return Empty<UiButtonStyleContent>(); }
  const UiButtonStyleContent& LightButton() const override { return Empty<UiButtonStyleContent>(); }
  const UiButtonStyleContent& Accent2Button() const override { return Empty<UiButtonStyleContent>(); }
  const UiButtonStyleContent& RewardButton() const override { return Empty<UiButtonStyleContent>(); }
  const UiThemeableImageStyleContent& UiThemeableImage() const override {
    return Empty<UiThemeableImageStyleContent>();
  }
  const UiImageButtonStyleContent& UiImageButton() const override { return Empty<UiImageButtonStyleContent>(); }
  const UiImageButtonStyleContent& PlayButton() const override { return Empty<UiImageButtonStyleContent>(); }
  const UiLabelStyleContent& Copy() const override { return Empty<UiLabelStyleContent>(); }
  const UiLabelStyleContent& Title() const override { return Empty<UiLabelStyleContent>(); }
  const UiLabelStyleContent& PopupCopy() const override { return Empty<UiLabelStyleContent>(); }
  const UiLabelStyleContent& PopupTitle() const override { return Empty<UiLabelStyleContent>(); }
  const UiLabelStyleContent& GdprCopy() const override { return Empty<UiLabelStyleContent>(); }
  const UiLabelStyleContent& GdprTitle() const override { return Empty<UiLabelStyleContent>(); }
  const UiLabelStyleContent& ButtonText() const override { return Empty<UiLabelStyleContent>(); }
  const UiLabelStyleContent& AccentButtonText() const override { return Empty<UiLabelStyleContent>(); }
  const UiLabelStyleContent& DeclineButtonText() const override { return Empty<UiLabelStyleContent>(); }
  const UiLabelStyleContent& SubtleButtonText() const override { return Empty<UiLabelStyleContent>(); }
  const UiLabelStyleContent& LightButtonText() const override { return Empty<UiLabelStyleContent>(); }
  const UiLabelStyleContent& InputFieldPopup() const override { return Empty<UiLabelStyleContent>(); }
  const UiLabelStyleContent& InputFieldPlaceholderPopup() const override { return Empty<UiLabelStyleContent>(); }
  // An empty list, so a loop over the overwrites runs zero times.
  const std::vector<UiLabelFontOverwrite>& FontOverwrite() const override {
    return Empty<std::vector<UiLabelFontOverwrite>>();
  }
  const ThemeSprite& PopupSprite() const override { return Empty<ThemeSprite>(); }
  math::Color PopupColor() const override { return {}; }
  // Empty braces make a float 0, so this blur and the animation durations below are zero.
  float PopupAnimationBlur() const override { return {}; }
  float PopupAnimationDuration() const override { return {}; }
  tween::Ease PopupAnimationEase() const override { return {}; }
  float ScreenAnimationDuration() const override { return {}; }
  tween::Ease ScreenAnimationEase() const override { return {}; }
  const ThemeSprite& ScrollbarSprite() const override { return Empty<ThemeSprite>(); }
  math::Color ScrollbarColor() const override { return {}; }
  const ThemeSprite& SwitchOuterSprite() const override { return Empty<ThemeSprite>(); }
  const ThemeSprite& SwitchInnerSprite() const override { return Empty<ThemeSprite>(); }
  const ThemeSprite& SwitchKnobSprite() const override { return Empty<ThemeSprite>(); }
  math::Color SwitchOuterColor() const override { return {}; }
  math::Color SwitchInnerOnColor() const override { return {}; }
  math::Color SwitchInnerOffColor() const override { return {}; }
  math::Color SwitchKnobColor() const override { return {}; }
  math::Color SwitchOuterDisabledColor() const override { return {}; }
  math::Color SwitchInnerDisabledOnColor() const override { return {}; }
  math::Color SwitchInnerDisabledOffColor() const override { return {}; }
  math::Color SwitchKnobDisabledColor() const override { return {}; }
  const WorldLabelStyleContent& WorldText() const override { return Empty<WorldLabelStyleContent>(); }
  const std::vector<WorldLabelFontOverwrite>& WorldFontOverwrite() const override {
    return Empty<std::vector<WorldLabelFontOverwrite>>();
  }

 private:
  float fadeIn_;
  math::Color banner_;
  // Braces give the colour a defined starting value until the setter is called.
  math::Color camera_{};
  // Fixed and non-empty; two FakeThemes cannot be told apart by Id.
  std::string id_ = "Test";
};

// Returns the interface type, so callers depend only on what production code can see of a theme.
inline std::shared_ptr<IThemeConfig> MakeTheme(float fadeIn, math::Color banner) {
  return std::make_shared<FakeTheme>(fadeIn, banner);
}

}  // namespace facade_test
