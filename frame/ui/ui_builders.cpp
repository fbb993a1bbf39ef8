/*
 * Builds UI objects and their components from code. Place and Stretch make a rectangle; Text and
 * Picture add a plain component to one, while ThemedImage and ThemedLabel pair the drawn component
 * with a wrapper through which the theme restyles it. CloseMark combines Place and Picture, and
 * PopupRoot equips an object that the caller has already made.
 */
#include "frame/ui/ui_builders.h"

#include "frame/ui/ui_element.h"
#include "frame/ui/ui_labels.h"
#include "frame/ui/ui_palette.h"
#include "frame/ui/ui_transitions.h"
#include "frame/ui/ui_widgets.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/assets.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

#include <utility>

namespace UiBuild {

ui::RectTransform& Place(engine::SceneObject& parent, const char* name, math::Vec2 anchor, math::Vec2 position,
                         math::Vec2 size) {
  ui::RectTransform& rect = ui::createUiObject(parent.scene(), name, &parent);
  // With both anchors at one point, sizeDelta is the full size whatever the parent measures:
  // anchor (0.5, 0.5), position (0, -40) and size (200, 60) give a 200 by 60 box centred 40 below
  // the parent's middle.
  rect.setAnchors(anchor, anchor);
  rect.setAnchoredPosition(position);
  rect.setSizeDelta(size);
  return rect;
}

ui::RectTransform& Stretch(engine::SceneObject& parent, const char* name, float inset) {
  ui::RectTransform& rect = ui::createUiObject(parent.scene(), name, &parent);
  rect.setAnchors({0.f, 0.f}, {1.f, 1.f});
  rect.setOffsetMin({inset, inset});
  // offsetMax is measured from the top-right corner, so the inset is negated: 10 in a 300 by 200
  // parent leaves 280 by 180.
  rect.setOffsetMax({-inset, -inset});
  return rect;
}

ui::Label& Text(ui::RectTransform& rect, float size, math::Color color, std::string text, ui::TextAlignment align) {
  auto& label = rect.sceneObject().addComponent<ui::Label>();
  label.setFontSize(size);
  label.setColor(color);
  label.setAlignment(align);
  label.setRaycastTarget(false);
  // Its text is the current language's (a view writes it, no UiLabel chooses the font).
  if (ThemeFont font = LanguageFont()) label.setFont(std::move(font));
  label.setText(std::move(text));
  return label;
}

ui::Image& Picture(ui::RectTransform& rect, std::shared_ptr<const ui::Sprite> sprite, math::Color color, bool sliced,
                   bool raycast) {
  auto& image = rect.sceneObject().addComponent<ui::Image>();
  image.setSprite(std::move(sprite));
  image.setType(sliced ? ui::Image::Type::Sliced : ui::Image::Type::Simple);
  image.setColor(color);
  image.setRaycastTarget(raycast);
  return image;
}

ui::RectTransform& Element(engine::SceneObject& parent, const char* name, math::Vec2 anchor, math::Vec2 position,
                           math::Vec2 size) {
  ui::RectTransform& rect = Place(parent, name, anchor, position, size);
  rect.sceneObject().addComponent<UiElement>();
  return rect;
}

UiImage& ThemedImage(engine::SceneObject& object, std::shared_ptr<const ui::Sprite> sprite, bool sliced,
                     math::Color color) {
  auto& image = object.addComponent<ui::Image>();
  if (sliced) image.setType(ui::Image::Type::Sliced);
  // A null sprite is not passed on here, whereas Picture hands it to the image as it is.
  if (sprite) image.setSprite(std::move(sprite));
  image.setColor(color);
  auto& uiImage = object.addComponent<UiImage>();
  uiImage.Image = &image;
  return uiImage;
}

UiLabel& ThemedLabel(engine::SceneObject& object, UiLabelStyle style, const std::string& key, float size,
                     const LabelOptions& options) {
  auto& text = object.addComponent<ui::Label>();
  // Written before LocalizeTextKey runs; in the other order the raw key could overwrite a
  // translation.
  if (options.showsKey) text.setText(key);
  text.setFontSize(size);
  text.setAutoSize(true);
  // A size of 40 may shrink to 20; it may also grow past 40 unless growsNoLarger caps it.
  text.setFontSizeMin(size / 2.f);
  if (options.growsNoLarger) text.setFontSizeMax(size);
  text.setAlignment({options.align, ui::VerticalAlignment::Middle});
  text.setRaycastTarget(false);
  auto& label = object.addComponent<UiLabel>();
  label.Label = &text;
  label.Style = style;
  // Text set by code has no key to look up, so localisation is switched off for it.
  if (key.empty())
    label.IsLocalizable = false;
  else
    label.LocalizeTextKey(key);
  return label;
}

void CloseMark(engine::SceneObject& button, float diameter) {
  engine::Engine* engine = button.scene().engine();
  const auto sprite = [engine](const char* name) {
    // With no engine the sprite is null, and the part is drawn as a plain colour.
    return engine ? ui::loadSprite(engine->resources(), name) : nullptr;
  };
  const auto part = [&](const char* name, const char* spriteName, float share, math::Color color) {
    // Each part is centred and sized as a share of the diameter: at 100 the face is 80 and the
    // cross 68, which leaves a rim 10 wide for the button's own picture.
    ui::RectTransform& rect = Place(button, name, {0.5f, 0.5f}, {0.f, 0.f}, {diameter * share, diameter * share});
    Picture(rect, sprite(spriteName), color, /*sliced=*/false, /*raycast=*/false);
  };
  // The face is made first because later children draw over earlier ones.
  part("Face", "UI/Circle", 0.8f, UiPalette::kBrandInk);
  part("Cross", "UI/Cross", 0.68f, UiPalette::kWhite);  // the X spans half the face
}

UiPopup& PopupRoot(engine::SceneObject& root) {
  ui::requireRect(root).stretchToParent();
  root.addComponent<UiElement>();
  // The popup fades this group and scales it as it comes and goes.
  auto& group = root.addComponent<ui::CanvasGroup>();
  auto& popup = root.addComponent<UiPopup>();
  popup.CanvasGroup = &group;
  return popup;
}

}  // namespace UiBuild
