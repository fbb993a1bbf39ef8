/*
 * Builds popup pieces in layers: Child makes a rect, Image and Label put themed graphics on an
 * existing object, and TextAt, Button and PopupRoot combine these. All the functions are stateless
 * and return references to what they built, so a caller can go on adjusting it.
 */
#include "services/misc/popup_parts.h"

#include "frame/ui/ui_builders.h"
#include "frame/ui/ui_buttons.h"
#include "frame/ui/ui_element.h"
#include "frame/ui/ui_labels.h"
#include "frame/ui/ui_transitions.h"
#include "frame/ui/ui_widgets.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace popup_parts {

using math::Vec2;

ui::RectTransform& Child(engine::SceneObject& parent, const char* name, Vec2 anchor, Vec2 position, Vec2 size) {
  return UiBuild::Element(parent, name, anchor, position, size);
}

UiImage& Image(engine::SceneObject& object, bool sliced) { return UiBuild::ThemedImage(object, nullptr, sliced); }

UiLabel& Label(engine::SceneObject& object, UiLabelStyle style, const char* key, float size,
               ui::HorizontalAlignment align) {
  // A null key is passed on as an empty string, so the kit sees one form of "no key".
  return UiBuild::ThemedLabel(object, style, key != nullptr ? key : "", size, {.align = align});
}

UiLabel& TextAt(engine::SceneObject& parent, const char* name, UiLabelStyle style, const char* key, Vec2 position,
                Vec2 size, float fontSize) {
  return Label(Child(parent, name, {0.5f, 0.5f}, position, size).sceneObject(), style, key, fontSize);
}

UiButton& Button(engine::SceneObject& parent, const char* name, UiButtonStyle style, const char* key, Vec2 position,
                 Vec2 size) {
  ui::RectTransform& rect = Child(parent, name, {0.5f, 0.5f}, position, size);
  auto& button = rect.sceneObject().addComponent<UiButton>();
  button.Image = &Image(rect.sceneObject(), true);
  // The caption is inset by 30 units left and right and 20 above and below: the default 640x160
  // button gets a 580x120 label.
  ui::RectTransform& caption = Child(rect.sceneObject(), "Label", {0.5f, 0.5f}, {0.f, 0.f}, size - Vec2{60.f, 40.f});
  // A style not named here falls through to the plain ButtonText, so a new button style with its
  // own text colour needs a branch.
  const UiLabelStyle text = style == UiButtonStyle::Subtle    ? UiLabelStyle::SubtleButtonText
                            : style == UiButtonStyle::Accent1 ? UiLabelStyle::AccentButtonText
                            : style == UiButtonStyle::Decline ? UiLabelStyle::DeclineButtonText
                                                              : UiLabelStyle::ButtonText;
  button.Label = &Label(caption.sceneObject(), text, key, 56.f);
  button.Style = style;
  return button;
}

// The root of a popup: full screen, faded as a group, its panel the popup's image.
engine::SceneObject& PopupRoot(engine::SceneObject& root, Vec2 panelSize) {
  // The caller gets the panel and not the root, so content added to the result sits inside the
  // popup's image.
  UiPopup& popup = UiBuild::PopupRoot(root);
  ui::RectTransform& panel = Child(root, "Panel", {0.5f, 0.5f}, {0.f, 0.f}, panelSize);
  popup.Popup = &Image(panel.sceneObject(), true);
  return panel.sceneObject();
}

}  // namespace popup_parts
