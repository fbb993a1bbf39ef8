#pragma once
// The UI theme interface and the records it is made of. A theme is a set of colours,
// sprites, fonts, label styles, sound clips and the duration and ease of the screen and popup
// animations; themed widgets read the active one (the Config context's ThemeConfig).

#include "platform/math/math.h"
#include "platform/tween/ease.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {
struct Sprite;
struct Font;
struct FontMaterial;
}  // namespace ui

using ThemeSprite = std::shared_ptr<const ui::Sprite>;
using ThemeFont = std::shared_ptr<const ui::Font>;
using ThemeFontMaterial = std::shared_ptr<const ui::FontMaterial>;
// A sound clip by its resource name (the audio layer loads clips by name); empty for none.
using ThemeSound = std::string;

// Style enumerations: a widget's Style field; the theme's style lookup (frame/ui) turns it
// into one record of the active theme. Values outside the list select the first record.
enum class UiButtonStyle : std::int32_t {
  Button = 0,
  Accent1 = 1,
  Decline = 2,
  Subtle = 3,
  Light = 4,
  Accent2 = 5,
  Reward = 6,
};
enum class UiLabelStyle : std::int32_t {
  Copy = 0,
  Title = 1,
  PopupCopy = 2,
  PopupTitle = 3,
  GdprCopy = 4,
  GdprTitle = 5,
  ButtonText = 6,
  AccentButtonText = 7,
  DeclineButtonText = 8,
  SubtleButtonText = 9,
  LightButtonText = 10,
  InputFieldPopup = 11,
  InputFieldPlaceholderPopup = 12,
};
enum class UiBackgroundStyle : std::int32_t {
  Background = 0,
  GdprBackground = 1,
  PopupBackground = 2,
  AsyncLoadingBackground = 3,
};
enum class UiImageButtonStyle : std::int32_t { Ui = 0 };
enum class UiThemeableImageStyle : std::int32_t { Ui = 0 };
enum class UiBottomUiButtonStyle : std::int32_t { BottomUiButton = 0 };
enum class WorldLabelStyle : std::int32_t { Text = 0 };

// Style records: plain data, one instance per theme property.
struct UiButtonStyleContent {
  ThemeSprite Sprite;
  math::Color UpColor, DownColor, DisabledColor;
  UiLabelStyle LabelStyle = UiLabelStyle::Copy;
  ThemeSound Sound;
  float Pitch = 1.f;
};
struct UiImageButtonStyleContent {
  math::Color UpColor, DownColor, DisabledColor;
  ThemeSound Sound;
  float Pitch = 1.f;
};
struct UiBottomUiButtonStyleContent {
  ThemeSound Sound;
  math::Color BorderColor, IconColor, LabelColor;
  float AlphaOnPress = 1.f;    // 0 to 1
  float AlphaOnDisable = 1.f;  // 0 to 1
};
struct UiBackgroundStyleContent {
  ThemeSprite Sprite;
  math::Color Color;
};
struct UiThemeableImageStyleContent {
  math::Color Color;
};
struct UiLabelStyleContent {
  ThemeFont Font;
  math::Color Color;
  float MaxSize = 0.f;  // the label's maximum font size when auto-sizing
};
struct WorldLabelStyleContent {
  ThemeFont Font;
  ThemeFontMaterial Material;
  math::Color Color;
  float MaxSize = 0.f;
};
// A font that replaces the style's font for one system language ("Japanese", ...).
struct UiLabelFontOverwrite {
  ThemeFont Font;
  std::string Language;
};
struct WorldLabelFontOverwrite {
  ThemeFont Font;
  ThemeFontMaterial Material;
  std::string Language;
};

// One UI theme: 59 read-only properties in slot order.
class IThemeConfig {
 public:
  virtual ~IThemeConfig() = default;
  virtual math::Color AsyncLoadingInnerColor() const = 0;
  virtual math::Color AsyncLoadingOuterColor() const = 0;
  virtual float AsyncLoadingFadeInDuration() const = 0;  // seconds
  virtual const ThemeSound& Music() const = 0;
  virtual const UiBottomUiButtonStyleContent& BottomUiButton() const = 0;
  virtual math::Color CameraBackgroundColor() const = 0;
  virtual math::Color SplashScreenLogoColor() const = 0;
  virtual const UiBackgroundStyleContent& Background() const = 0;
  virtual const UiBackgroundStyleContent& GdprBackground() const = 0;
  virtual const UiBackgroundStyleContent& PopupBackground() const = 0;
  virtual const UiBackgroundStyleContent& AsyncLoadingBackground() const = 0;
  virtual const UiButtonStyleContent& Button() const = 0;
  virtual const UiButtonStyleContent& Accent1Button() const = 0;
  virtual const UiButtonStyleContent& DeclineButton() const = 0;
  virtual const UiButtonStyleContent& SubtleButton() const = 0;
  virtual const UiButtonStyleContent& LightButton() const = 0;
  virtual const UiButtonStyleContent& Accent2Button() const = 0;
  virtual const UiButtonStyleContent& RewardButton() const = 0;
  virtual const UiThemeableImageStyleContent& UiThemeableImage() const = 0;
  virtual const UiImageButtonStyleContent& UiImageButton() const = 0;
  virtual const UiImageButtonStyleContent& PlayButton() const = 0;
  virtual const UiLabelStyleContent& Copy() const = 0;
  virtual const UiLabelStyleContent& Title() const = 0;
  virtual const UiLabelStyleContent& PopupCopy() const = 0;
  virtual const UiLabelStyleContent& PopupTitle() const = 0;
  virtual const UiLabelStyleContent& GdprCopy() const = 0;
  virtual const UiLabelStyleContent& GdprTitle() const = 0;
  virtual const UiLabelStyleContent& ButtonText() const = 0;
  virtual const UiLabelStyleContent& AccentButtonText() const = 0;
  virtual const UiLabelStyleContent& DeclineButtonText() const = 0;
  virtual const UiLabelStyleContent& SubtleButtonText() const = 0;
  virtual const UiLabelStyleContent& LightButtonText() const = 0;
  virtual const UiLabelStyleContent& InputFieldPopup() const = 0;
  virtual const UiLabelStyleContent& InputFieldPlaceholderPopup() const = 0;
  virtual const std::vector<UiLabelFontOverwrite>& FontOverwrite() const = 0;
  virtual const ThemeSprite& PopupSprite() const = 0;
  virtual math::Color PopupColor() const = 0;
  virtual float PopupAnimationBlur() const = 0;
  virtual float PopupAnimationDuration() const = 0;  // seconds
  virtual tween::Ease PopupAnimationEase() const = 0;
  virtual float ScreenAnimationDuration() const = 0;  // seconds
  virtual tween::Ease ScreenAnimationEase() const = 0;
  virtual const ThemeSprite& ScrollbarSprite() const = 0;
  virtual math::Color ScrollbarColor() const = 0;
  virtual const ThemeSprite& SwitchOuterSprite() const = 0;
  virtual const ThemeSprite& SwitchInnerSprite() const = 0;
  virtual const ThemeSprite& SwitchKnobSprite() const = 0;
  virtual math::Color SwitchOuterColor() const = 0;
  virtual math::Color SwitchInnerOnColor() const = 0;
  virtual math::Color SwitchInnerOffColor() const = 0;
  virtual math::Color SwitchKnobColor() const = 0;
  virtual math::Color SwitchOuterDisabledColor() const = 0;
  virtual math::Color SwitchInnerDisabledOnColor() const = 0;
  virtual math::Color SwitchInnerDisabledOffColor() const = 0;
  virtual math::Color SwitchKnobDisabledColor() const = 0;
  virtual const WorldLabelStyleContent& WorldText() const = 0;
  virtual const std::vector<WorldLabelFontOverwrite>& WorldFontOverwrite() const = 0;
  virtual math::Color BannerBackgroundColor() const = 0;
  virtual const std::string& Id() const = 0;
};
