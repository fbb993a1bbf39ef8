#pragma once
// The building blocks of the app's screen templates, laid out in units of the reference
// resolution (1080 x 1920) and themed by the active theme: rectangles, images, localised
// labels, text buttons, round icon buttons with simple drawn icons, and switch rows.
#include "entity/app/theme_types.h"
#include "platform/math/math.h"

#include <string>

class UiButton;
class UiImage;
class UiImageButton;
class UiLabel;
class UiSwitch;
namespace engine {
class Scene;
class SceneObject;
}  // namespace engine
namespace ui {
class RectTransform;
}

namespace ScreenWidgets {

enum class Icon { Settings, Rate, Instagram, Pause, Close };

class Builder {
 public:
  explicit Builder(engine::Scene& scene) : scene_(scene) {}

  // A UI object with a UiElement, anchored at anchor (min = max) with its size.
  ui::RectTransform& Rect(engine::SceneObject& parent, const char* name, math::Vec2 anchor, math::Vec2 position,
                          math::Vec2 size);
  // A plain UI object stretched over its parent, with a UiElement.
  ui::RectTransform& Fill(engine::SceneObject& parent, const char* name);
  // A UiImage over a new image graphic on object (sliced for the rounded sprites).
  UiImage& Image(engine::SceneObject& object, const char* sprite, math::Color color, bool sliced = false);
  // A localised label (its key's text in the run's language).
  UiLabel& Label(engine::SceneObject& object, UiLabelStyle style, const std::string& key, float size);
  // The themed backdrop of a screen.
  void Background(engine::SceneObject& root);
  // A wide themed text button.
  UiButton& TextButton(engine::SceneObject& parent, const char* name, UiButtonStyle style, const std::string& key,
                       math::Vec2 anchor, math::Vec2 position, math::Vec2 size, float fontSize);
  // A round button with a drawn icon; returns its object (it carries a UiImageButton).
  engine::SceneObject& IconButton(engine::SceneObject& parent, const char* name, math::Vec2 anchor, math::Vec2 position,
                                  float diameter, Icon icon);
  // A settings row: a light text button (label left) with a switch at its right end. The
  // switch is drawn only; presses go to the row.
  UiButton& SwitchRow(engine::SceneObject& parent, const char* name, const std::string& key, float y,
                      UiSwitch** outSwitch);
  // A settings row without a switch.
  UiButton& PlainRow(engine::SceneObject& parent, const char* name, const std::string& key, float y,
                     UiButtonStyle style);

 private:
  void DrawIcon(engine::SceneObject& button, Icon icon, float diameter);

  engine::Scene& scene_;
};

}  // namespace ScreenWidgets
