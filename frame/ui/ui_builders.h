#pragma once
// The building words of the app's UI templates, shared by every layer that builds views in
// code: placed and stretched rectangles, centred labels, pictures, and a popup's root. The
// colours they are given come from ui_palette.h.
#include "entity/app/theme_types.h"
#include "platform/math/math.h"
#include "platform/ui/label.h"

#include <memory>
#include <string>

class UiImage;
class UiLabel;
class UiPopup;
namespace engine {
class SceneObject;
}
namespace ui {
class Image;
class Label;
class RectTransform;
struct Sprite;
}  // namespace ui

namespace UiBuild {

// A new UI object under `parent`, anchored at one point with its centre at `position` from
// it and `size` big.
ui::RectTransform& Place(engine::SceneObject& parent, const char* name, math::Vec2 anchor, math::Vec2 position,
                         math::Vec2 size);
// A new UI object over the whole of `parent`, inset by `inset` on every side.
ui::RectTransform& Stretch(engine::SceneObject& parent, const char* name, float inset = 0.f);

// A label of one size and colour, centred in its rectangle unless told otherwise, that takes
// no presses, in the font the theme lists for the current language if it lists one.
ui::Label& Text(ui::RectTransform& rect, float size, math::Color color, std::string text = {},
                ui::TextAlignment align = {ui::HorizontalAlignment::Center, ui::VerticalAlignment::Middle});

// A picture filling its rectangle: the sprite (none: a plain colour), nine-sliced or not;
// `raycast` says whether it takes the presses that land on it.
ui::Image& Picture(ui::RectTransform& rect, std::shared_ptr<const ui::Sprite> sprite, math::Color color, bool sliced,
                   bool raycast);

// Place, as a UI element (the kit's widgets and transitions find it).
ui::RectTransform& Element(engine::SceneObject& parent, const char* name, math::Vec2 anchor, math::Vec2 position,
                           math::Vec2 size);

// A picture of the theme: the image (the sprite, when given, nine-sliced or not, in `color`)
// and the UiImage that lets the theme restyle it.
UiImage& ThemedImage(engine::SceneObject& object, std::shared_ptr<const ui::Sprite> sprite, bool sliced,
                     math::Color color = math::Color::white());

// A label of the theme's `style`: `size` big, shrinking to half where its text does not fit,
// taking no presses, its text the localisation of `key` (empty key: the code sets the text).
struct LabelOptions {
  ui::HorizontalAlignment align = ui::HorizontalAlignment::Center;
  bool growsNoLarger = false;  // auto-sizing stops at `size` (else at the label's own maximum)
  bool showsKey = false;       // the key is the text until a localisation replaces it
};
UiLabel& ThemedLabel(engine::SceneObject& object, UiLabelStyle style, const std::string& key, float size,
                     const LabelOptions& options = {});

// The close mark every screen's and popup's close button wears, drawn over `button` (a
// square `diameter` across): a dark face with a white cross. Its parts are never themed and
// never take presses; the button's own picture (the rim around the face) takes them.
void CloseMark(engine::SceneObject& button, float diameter);

// A popup's root over the whole canvas: a UI element faded as a group by the popup that it
// returns (the caller gives the popup its panel).
UiPopup& PopupRoot(engine::SceneObject& root);

}  // namespace UiBuild
