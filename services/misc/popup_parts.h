#pragma once
// Parts of popup looks in the Default theme, built from the UI kit on the 1080x1920 reference:
// a full-screen popup root whose panel is the popup's image, labels (a localisation key of
// the template, or none for a text the code sets), and themed buttons.
#include "entity/app/theme_types.h"
#include "platform/math/math.h"
#include "platform/ui/label.h"

namespace engine {
class SceneObject;
}
namespace ui {
class RectTransform;
}
class UiButton;
class UiImage;
class UiLabel;

namespace popup_parts {

ui::RectTransform& Child(engine::SceneObject& parent, const char* name, math::Vec2 anchor, math::Vec2 position,
                         math::Vec2 size);
UiImage& Image(engine::SceneObject& object, bool sliced);
// key null or empty: no key, the code sets the text.
UiLabel& Label(engine::SceneObject& object, UiLabelStyle style, const char* key, float size,
               ui::HorizontalAlignment align = ui::HorizontalAlignment::Center);
UiLabel& TextAt(engine::SceneObject& parent, const char* name, UiLabelStyle style, const char* key, math::Vec2 position,
                math::Vec2 size, float fontSize);
UiButton& Button(engine::SceneObject& parent, const char* name, UiButtonStyle style, const char* key,
                 math::Vec2 position, math::Vec2 size = {640.f, 160.f});
// Makes root a full-screen popup (faded as a group, UiPopup) and returns its panel.
engine::SceneObject& PopupRoot(engine::SceneObject& root, math::Vec2 panelSize);

}  // namespace popup_parts
