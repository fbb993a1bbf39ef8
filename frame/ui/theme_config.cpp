/*
 * Reads UI themes from JSON and picks the record of a theme that belongs to a widget's style
 * value. Reading goes from the asset to each theme, whose property list is expanded into ReadField
 * calls; ReadField finds the key, and the Read overload for the target's type converts the value,
 * calling ReadField again for nested records. Bad input ends in an exception, to which the asset
 * reader adds the theme's index. The lookups at the end are independent of the reading and work on
 * any IThemeConfig.
 */
#include "frame/ui/theme_config.h"

#include "platform/engine/engine.h"
#include "platform/engine/json_reader.h"
#include "platform/ui/assets.h"
#include "platform/ui/font.h"
#include "platform/ui/rich_text.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace {

using nlohmann::json;

// Never returns, so callers can use the checked value right after the check.
[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument(what); }

const json& Field(const json& j, const char* key) {
  // On a value that is not an object, find also yields end(), so a record given as a number or
  // text is reported as a missing key.
  auto it = j.find(key);
  if (it == j.end()) Fail(std::string("\"") + key + "\" is missing");
  return *it;
}

void Read(const json& v, math::Color& out) {
  const std::string text = v.get<std::string>();
  const auto color = ui::parseHexColor(text);
  if (!color) Fail("\"" + text + "\" is no colour #RRGGBB[AA]");
  out = *color;
}
void Read(const json& v, float& out) { out = v.get<float>(); }
void Read(const json& v, std::string& out) { out = v.get<std::string>(); }
void Read(const json& v, tween::Ease& out) {
  const auto ease = tween::parseEase(v.get<std::string>());
  if (!ease) Fail("\"" + v.get<std::string>() + "\" is no ease");
  out = *ease;
}
void Read(const json& v, ThemeSprite& out) {
  const std::string name = v.get<std::string>();
  // An empty name is valid and means no sprite.
  if (name.empty()) return out.reset();
  engine::Engine* engine = engine::Engine::current();
  // Without a live engine nothing is loaded, so in a fresh theme a named sprite fails at the next
  // check, while an empty name still reads.
  if (engine) out = ui::loadSprite(engine->resources(), name);
  if (!out) Fail("sprite \"" + name + "\" cannot be loaded");
}
void Read(const json& v, ThemeFont& out) {
  const std::string name = v.get<std::string>();
  out = ui::Font::named(name);
}
void Read(const json& v, ThemeFontMaterial& out) {
  // Each read creates its own FontMaterial, so two styles that name the same material do not share
  // an object.
  out = std::make_shared<ui::FontMaterial>(ui::FontMaterial{v.get<std::string>()});
}
void Read(const json& v, UiLabelStyle& out) {
  // Any number an int holds is kept: the label-style lookup falls back to Copy for unknown ones.
  const std::optional<std::int32_t> style = engine::jsonNumber<std::int32_t>(v);
  if (!style) throw std::invalid_argument("a label style must be a whole number");
  out = static_cast<UiLabelStyle>(*style);
}

// These declarations must stand before ReadField. A template finds overloads declared later only
// through the namespaces of the argument types, and that search does not enter this unnamed
// namespace. A new record type therefore needs its Read declared here as well.
void Read(const json& v, UiButtonStyleContent& out);
void Read(const json& v, UiImageButtonStyleContent& out);
void Read(const json& v, UiBottomUiButtonStyleContent& out);
void Read(const json& v, UiBackgroundStyleContent& out);
void Read(const json& v, UiThemeableImageStyleContent& out);
void Read(const json& v, UiLabelStyleContent& out);
void Read(const json& v, WorldLabelStyleContent& out);
void Read(const json& v, UiLabelFontOverwrite& out);
void Read(const json& v, WorldLabelFontOverwrite& out);
template <class T>
void Read(const json& v, std::vector<T>& out);

template <class T>
void ReadField(const json& j, const char* key, T& out) {
  // Errors of the JSON library, such as a number where text is expected, do not name the key, so
  // it is put in front here: a number for popupColor gives a message starting with "popupColor".
  // Exceptions raised by Fail are of another type and pass through unchanged.
  try {
    Read(Field(j, key), out);
  } catch (const json::exception& e) {
    Fail(std::string("\"") + key + "\": " + e.what());
  }
}

// Keys inside the records start with a capital letter, unlike the theme's own keys, and lookup is
// case-sensitive: "upColor" would count as missing. Keys that no reader asks for are ignored.
void Read(const json& v, UiButtonStyleContent& out) {
  ReadField(v, "Sprite", out.Sprite);
  ReadField(v, "UpColor", out.UpColor);
  ReadField(v, "DownColor", out.DownColor);
  ReadField(v, "DisabledColor", out.DisabledColor);
  ReadField(v, "LabelStyle", out.LabelStyle);
  ReadField(v, "Sound", out.Sound);
  ReadField(v, "Pitch", out.Pitch);
}
void Read(const json& v, UiImageButtonStyleContent& out) {
  ReadField(v, "UpColor", out.UpColor);
  ReadField(v, "DownColor", out.DownColor);
  ReadField(v, "DisabledColor", out.DisabledColor);
  ReadField(v, "Sound", out.Sound);
  ReadField(v, "Pitch", out.Pitch);
}
void Read(const json& v, UiBottomUiButtonStyleContent& out) {
  ReadField(v, "Sound", out.Sound);
  ReadField(v, "BorderColor", out.BorderColor);
  ReadField(v, "IconColor", out.IconColor);
  ReadField(v, "LabelColor", out.LabelColor);
  ReadField(v, "AlphaOnPress", out.AlphaOnPress);
  ReadField(v, "AlphaOnDisable", out.AlphaOnDisable);
}
void Read(const json& v, UiBackgroundStyleContent& out) {
  ReadField(v, "Sprite", out.Sprite);
  ReadField(v, "Color", out.Color);
}
void Read(const json& v, UiThemeableImageStyleContent& out) { ReadField(v, "Color", out.Color); }
void Read(const json& v, UiLabelStyleContent& out) {
  ReadField(v, "Font", out.Font);
  ReadField(v, "Color", out.Color);
  ReadField(v, "MaxSize", out.MaxSize);
}
void Read(const json& v, WorldLabelStyleContent& out) {
  ReadField(v, "Font", out.Font);
  ReadField(v, "Material", out.Material);
  ReadField(v, "Color", out.Color);
  ReadField(v, "MaxSize", out.MaxSize);
}
void Read(const json& v, UiLabelFontOverwrite& out) {
  ReadField(v, "Font", out.Font);
  ReadField(v, "Language", out.Language);
}
void Read(const json& v, WorldLabelFontOverwrite& out) {
  ReadField(v, "Font", out.Font);
  ReadField(v, "Material", out.Material);
  ReadField(v, "Language", out.Language);
}
template <class T>
void Read(const json& v, std::vector<T>& out) {
  if (!v.is_array()) Fail("a list is expected");
  out.clear();
  // Each entry is created empty in the list and then filled in place by the overload for T. An
  // empty list is valid; a bad entry stops the reading and leaves the earlier ones in the list.
  for (const json& item : v) Read(item, out.emplace_back());
}

}  // namespace

void from_json(const nlohmann::json& j, ThemeConfigTemplate& theme) {
  if (!j.is_object()) Fail("a theme must be a JSON object");
// One list entry becomes one call: popupAnimationBlur turns into ReadField(j,
// "popupAnimationBlur", theme.popupAnimationBlur_). Adding a property to the list thus also makes
// its key mandatory in every theme. Reading follows the list order, so the first bad property in
// that order is the one reported.
#define THEME_CONFIG_READ(Type, Property, field) ReadField(j, #field, theme.field##_);
  THEME_CONFIG_PROPERTIES(THEME_CONFIG_READ)
#undef THEME_CONFIG_READ
  if (theme.id_.empty()) Fail("a theme needs an id");
}

void from_json(const nlohmann::json& j, ThemesConfigAsset& asset) {
  const json& themes = Field(j, "themes");
  if (!themes.is_array()) Fail("\"themes\" must be a list");
  // Cleared only after the list check, so a wrong "themes" value leaves the old themes in place,
  // while a bad theme leaves just those read before it.
  asset._themes.clear();
  for (std::size_t i = 0; i < themes.size(); ++i) {
    auto theme = std::make_shared<ThemeConfigTemplate>();
    try {
      from_json(themes[i], *theme);
    } catch (const std::exception& e) {
      // The index counts from 0: a third theme without popupColor gives: theme 2: "popupColor" is
      // missing.
      Fail("theme " + std::to_string(i) + ": " + e.what());
    }
    // Added only once fully read, so the list never holds a half-filled theme.
    asset._themes.push_back(std::move(theme));
  }
}

// The result refers to a record inside the theme, so it must not be used after the theme is gone.
const UiButtonStyleContent& ButtonStyleOf(const IThemeConfig& theme, UiButtonStyle style) {
  switch (style) {
    case UiButtonStyle::Accent1:
      return theme.Accent1Button();
    case UiButtonStyle::Decline:
      return theme.DeclineButton();
    case UiButtonStyle::Subtle:
      return theme.SubtleButton();
    case UiButtonStyle::Light:
      return theme.LightButton();
    case UiButtonStyle::Accent2:
      return theme.Accent2Button();
    case UiButtonStyle::Reward:
      return theme.RewardButton();
    // A new enumerator without its own case lands here too and silently gets the plain button.
    default:
      return theme.Button();
  }
}

const UiLabelStyleContent& LabelStyleOf(const IThemeConfig& theme, UiLabelStyle style) {
  switch (style) {
    case UiLabelStyle::Title:
      return theme.Title();
    case UiLabelStyle::PopupCopy:
      return theme.PopupCopy();
    case UiLabelStyle::PopupTitle:
      return theme.PopupTitle();
    case UiLabelStyle::GdprCopy:
      return theme.GdprCopy();
    case UiLabelStyle::GdprTitle:
      return theme.GdprTitle();
    case UiLabelStyle::ButtonText:
      return theme.ButtonText();
    case UiLabelStyle::AccentButtonText:
      return theme.AccentButtonText();
    case UiLabelStyle::DeclineButtonText:
      return theme.DeclineButtonText();
    case UiLabelStyle::SubtleButtonText:
      return theme.SubtleButtonText();
    case UiLabelStyle::LightButtonText:
      return theme.LightButtonText();
    case UiLabelStyle::InputFieldPopup:
      return theme.InputFieldPopup();
    case UiLabelStyle::InputFieldPlaceholderPopup:
      return theme.InputFieldPlaceholderPopup();
    // Reached by Copy itself and by any number in the JSON that matches no case above.
    default:
      return theme.Copy();
  }
}

const UiBackgroundStyleContent& BackgroundStyleOf(const IThemeConfig& theme, UiBackgroundStyle style) {
  switch (style) {
    case UiBackgroundStyle::GdprBackground:
      return theme.GdprBackground();
    case UiBackgroundStyle::PopupBackground:
      return theme.PopupBackground();
    case UiBackgroundStyle::AsyncLoadingBackground:
      return theme.AsyncLoadingBackground();
    default:
      return theme.Background();
  }
}

// PlayButton has the same record type, but no style value leads to it here; code that wants it
// must ask the theme directly.
const UiImageButtonStyleContent& ImageButtonStyleOf(const IThemeConfig& theme, UiImageButtonStyle) {
  return theme.UiImageButton();
}
const UiThemeableImageStyleContent& ThemeableImageStyleOf(const IThemeConfig& theme, UiThemeableImageStyle) {
  return theme.UiThemeableImage();
}
const UiBottomUiButtonStyleContent& BottomUiButtonStyleOf(const IThemeConfig& theme, UiBottomUiButtonStyle) {
  return theme.BottomUiButton();
}
const WorldLabelStyleContent& WorldLabelStyleOf(const IThemeConfig& theme, WorldLabelStyle) {
  return theme.WorldText();
}
