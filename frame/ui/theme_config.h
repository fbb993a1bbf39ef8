#pragma once
// ThemeConfigTemplate: one UI theme as shipped in "Themes Config", and ThemesConfigAsset, the
// list of themes. The style lookups turn a widget's Style value into a record of a theme.
//
// JSON of a theme: the field names without their underscore ("asyncLoadingInnerColor", ...).
// Colours are "#RRGGBB" or "#RRGGBBAA"; sprites are sprite asset names; fonts and font
// materials are names; sounds are clip names; eases are ease names ("OutBack"). Every
// property must be present, so a theme is always complete; a bad value fails the load.
#include "entity/app/config_types.h"
#include "frame/config/searchable.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <type_traits>
#include <vector>

// The 59 properties in slot order: type, property, field name.
#define THEME_CONFIG_PROPERTIES(X)                                                \
  X(math::Color, AsyncLoadingInnerColor, asyncLoadingInnerColor)                  \
  X(math::Color, AsyncLoadingOuterColor, asyncLoadingOuterColor)                  \
  X(float, AsyncLoadingFadeInDuration, asyncLoadingFadeInDuration)                \
  X(ThemeSound, Music, music)                                                     \
  X(UiBottomUiButtonStyleContent, BottomUiButton, bottomUiButton)                 \
  X(math::Color, CameraBackgroundColor, cameraBackgroundColor)                    \
  X(math::Color, SplashScreenLogoColor, splashScreenLogoColor)                    \
  X(UiBackgroundStyleContent, Background, background)                             \
  X(UiBackgroundStyleContent, GdprBackground, gdprBackground)                     \
  X(UiBackgroundStyleContent, PopupBackground, popupBackground)                   \
  X(UiBackgroundStyleContent, AsyncLoadingBackground, asyncLoadingBackground)     \
  X(UiButtonStyleContent, Button, button)                                         \
  X(UiButtonStyleContent, Accent1Button, accent1Button)                           \
  X(UiButtonStyleContent, DeclineButton, declineButton)                           \
  X(UiButtonStyleContent, SubtleButton, subtleButton)                             \
  X(UiButtonStyleContent, LightButton, lightButton)                               \
  X(UiButtonStyleContent, Accent2Button, accent2Button)                           \
  X(UiButtonStyleContent, RewardButton, rewardButton)                             \
  X(UiThemeableImageStyleContent, UiThemeableImage, uiThemeableImage)             \
  X(UiImageButtonStyleContent, UiImageButton, uiImageButton)                      \
  X(UiImageButtonStyleContent, PlayButton, playButton)                            \
  X(UiLabelStyleContent, Copy, copy)                                              \
  X(UiLabelStyleContent, Title, title)                                            \
  X(UiLabelStyleContent, PopupCopy, popupCopy)                                    \
  X(UiLabelStyleContent, PopupTitle, popupTitle)                                  \
  X(UiLabelStyleContent, GdprCopy, gdprCopy)                                      \
  X(UiLabelStyleContent, GdprTitle, gdprTitle)                                    \
  X(UiLabelStyleContent, ButtonText, buttonText)                                  \
  X(UiLabelStyleContent, AccentButtonText, accentButtonText)                      \
  X(UiLabelStyleContent, DeclineButtonText, declineButtonText)                    \
  X(UiLabelStyleContent, SubtleButtonText, subtleButtonText)                      \
  X(UiLabelStyleContent, LightButtonText, lightButtonText)                        \
  X(UiLabelStyleContent, InputFieldPopup, inputFieldPopup)                        \
  X(UiLabelStyleContent, InputFieldPlaceholderPopup, inputFieldPlaceholderPopup)  \
  X(std::vector<UiLabelFontOverwrite>, FontOverwrite, fontOverwrite)              \
  X(ThemeSprite, PopupSprite, popupSprite)                                        \
  X(math::Color, PopupColor, popupColor)                                          \
  X(float, PopupAnimationBlur, popupAnimationBlur)                                \
  X(float, PopupAnimationDuration, popupAnimationDuration)                        \
  X(tween::Ease, PopupAnimationEase, popupAnimationEase)                          \
  X(float, ScreenAnimationDuration, screenAnimationDuration)                      \
  X(tween::Ease, ScreenAnimationEase, screenAnimationEase)                        \
  X(ThemeSprite, ScrollbarSprite, scrollbarSprite)                                \
  X(math::Color, ScrollbarColor, scrollbarColor)                                  \
  X(ThemeSprite, SwitchOuterSprite, switchOuterSprite)                            \
  X(ThemeSprite, SwitchInnerSprite, switchInnerSprite)                            \
  X(ThemeSprite, SwitchKnobSprite, switchKnobSprite)                              \
  X(math::Color, SwitchOuterColor, switchOuterColor)                              \
  X(math::Color, SwitchInnerOnColor, switchInnerOnColor)                          \
  X(math::Color, SwitchInnerOffColor, switchInnerOffColor)                        \
  X(math::Color, SwitchKnobColor, switchKnobColor)                                \
  X(math::Color, SwitchOuterDisabledColor, switchOuterDisabledColor)              \
  X(math::Color, SwitchInnerDisabledOnColor, switchInnerDisabledOnColor)          \
  X(math::Color, SwitchInnerDisabledOffColor, switchInnerDisabledOffColor)        \
  X(math::Color, SwitchKnobDisabledColor, switchKnobDisabledColor)                \
  X(WorldLabelStyleContent, WorldText, worldText)                                 \
  X(std::vector<WorldLabelFontOverwrite>, WorldFontOverwrite, worldFontOverwrite) \
  X(math::Color, BannerBackgroundColor, bannerBackgroundColor)                    \
  X(std::string, Id, id)

class ThemeConfigTemplate final : public SearchableBehaviour, public IThemeConfig {
 public:
  template <class T>
  using GetterOf = std::conditional_t<std::is_class_v<T> && !std::is_same_v<T, math::Color>, const T&, T>;

#define THEME_CONFIG_GETTER(Type, Property, field) \
  GetterOf<Type> Property() const override { return field##_; }
  THEME_CONFIG_PROPERTIES(THEME_CONFIG_GETTER)
#undef THEME_CONFIG_GETTER

  // Sprites are loaded from the live engine's resources; throws on a missing or bad value.
  friend void from_json(const nlohmann::json& j, ThemeConfigTemplate& theme);

 private:
#define THEME_CONFIG_FIELD(Type, Property, field) Type field##_{};
  THEME_CONFIG_PROPERTIES(THEME_CONFIG_FIELD)
#undef THEME_CONFIG_FIELD
};

class ThemesConfigAsset final : public SearchableAsset {
 public:
  const std::vector<std::shared_ptr<ThemeConfigTemplate>>& Themes() const { return _themes; }
  // {"themes": [theme, ...]}
  friend void from_json(const nlohmann::json& j, ThemesConfigAsset& asset);

 private:
  std::vector<std::shared_ptr<ThemeConfigTemplate>> _themes;
};

// The style lookups of the themed widgets: the record a Style value selects in `theme`.
// Values outside an enumeration select its first record.
const UiButtonStyleContent& ButtonStyleOf(const IThemeConfig& theme, UiButtonStyle style);
const UiLabelStyleContent& LabelStyleOf(const IThemeConfig& theme, UiLabelStyle style);
const UiBackgroundStyleContent& BackgroundStyleOf(const IThemeConfig& theme, UiBackgroundStyle style);
// These enumerations are not consulted: each always selects its one record.
const UiImageButtonStyleContent& ImageButtonStyleOf(const IThemeConfig& theme, UiImageButtonStyle style);
const UiThemeableImageStyleContent& ThemeableImageStyleOf(const IThemeConfig& theme, UiThemeableImageStyle style);
const UiBottomUiButtonStyleContent& BottomUiButtonStyleOf(const IThemeConfig& theme, UiBottomUiButtonStyle style);
const WorldLabelStyleContent& WorldLabelStyleOf(const IThemeConfig& theme, WorldLabelStyle style);
