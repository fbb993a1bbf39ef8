/*
 * Assembles the widgets that screen templates are made of: a scene object gets a rectangle, then
 * its graphic or label, then the component that drives it. The larger pieces build on the smaller:
 * SwitchRow starts from PlainRow, PlainRow from TextButton, and that from Rect, Fill, Image and
 * Label. The builder keeps only the scene reference, so calls share no other state. Order still
 * matters within a widget, since parts added later lie over earlier ones.
 */
#include "app/screens/screen_widgets.h"

#include "frame/ui/ui_builders.h"
#include "frame/ui/ui_buttons.h"
#include "frame/ui/ui_element.h"
#include "frame/ui/ui_labels.h"
#include "frame/ui/ui_palette.h"
#include "frame/ui/ui_widgets.h"
#include "platform/engine/engine.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/assets.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"

namespace ScreenWidgets {

namespace {

using UiPalette::kBrandOrange;
using UiPalette::kBrandTeal;
using UiPalette::kWhite;

constexpr math::Color kPurple{0.54f, 0.36f, 0.96f, 1.f};
constexpr math::Color kGold{1.f, 0.75f, 0.2f, 1.f};

// A drawn part of an icon: never themed, never hit.
UiImage& Mark(Builder& build, engine::SceneObject& parent, const char* name, const char* sprite, math::Vec2 position,
              math::Vec2 size, math::Color color, bool sliced = false) {
  ui::RectTransform& rect = build.Rect(parent, name, {0.5f, 0.5f}, position, size);
  // Rect has already attached the UiElement, so it can be used at once. With theming off, the
  // colour passed in stays as the icon's own.
  rect.sceneObject().getComponent<UiElement>()->IsThemeable = false;
  UiImage& image = build.Image(rect.sceneObject(), sprite, color, sliced);
  // A part that took hits would catch the tap meant for the button below it.
  image.Image->setRaycastTarget(false);
  return image;
}

}  // namespace

ui::RectTransform& Builder::Rect(engine::SceneObject& parent, const char* name, math::Vec2 anchor, math::Vec2 position,
                                 math::Vec2 size) {
  return UiBuild::Element(parent, name, anchor, position, size);
}

ui::RectTransform& Builder::Fill(engine::SceneObject& parent, const char* name) {
  ui::RectTransform& rect = ui::createUiObject(scene_, name, &parent);
  rect.stretchToParent();
  rect.sceneObject().addComponent<UiElement>();
  return rect;
}

UiImage& Builder::Image(engine::SceneObject& object, const char* sprite, math::Color color, bool sliced) {
  // A null sprite name, as Background passes, or a scene without an engine hands a null sprite on,
  // leaving the image with just its colour.
  engine::Engine* engine = sprite != nullptr ? scene_.engine() : nullptr;
  return UiBuild::ThemedImage(object, engine ? ui::loadSprite(engine->resources(), sprite) : nullptr, sliced, color);
}

UiLabel& Builder::Label(engine::SceneObject& object, UiLabelStyle style, const std::string& key, float size) {
  return UiBuild::ThemedLabel(object, style, key, size, {.growsNoLarger = true, .showsKey = true});
}

void Builder::Background(engine::SceneObject& root) {
  ui::RectTransform& backdrop = Fill(root, "Background");
  auto& background = backdrop.sceneObject().addComponent<UiBackground>();
  background.Image = &Image(backdrop.sceneObject(), nullptr, kWhite);
}

UiButton& Builder::TextButton(engine::SceneObject& parent, const char* name, UiButtonStyle style,
                              const std::string& key, math::Vec2 anchor, math::Vec2 position, math::Vec2 size,
                              float fontSize) {
  ui::RectTransform& rect = Rect(parent, name, anchor, position, size);
  UiImage& image = Image(rect.sceneObject(), "UI/Button", kWhite, true);
  ui::RectTransform& caption = Fill(rect.sceneObject(), "Label");
  // The caption is stretched over the button, so the offsets act as margins: a 640 x 220 button
  // leaves 560 x 200 for the text.
  caption.setOffsetMin({40.f, 10.f});
  caption.setOffsetMax({-40.f, -10.f});
  UiLabel& label = Label(caption.sceneObject(), UiLabelStyle::ButtonText, key, fontSize);
  auto& button = rect.sceneObject().addComponent<UiButton>();
  button.Image = &image;
  button.Label = &label;
  button.Style = style;
  return button;
}

engine::SceneObject& Builder::IconButton(engine::SceneObject& parent, const char* name, math::Vec2 anchor,
                                         math::Vec2 position, float diameter, Icon icon) {
  ui::RectTransform& rect = Rect(parent, name, anchor, position, {diameter, diameter});
  // The disc takes the theme's image-button tint (white when up); the icon sits on it.
  UiImage& disc = Image(rect.sceneObject(), "UI/Knob", kWhite);
  DrawIcon(rect.sceneObject(), icon, diameter);
  auto& button = rect.sceneObject().addComponent<UiImageButton>();
  button.Image = &disc;
  return rect.sceneObject();
}

// Offsets and sizes are fractions of the diameter d, so an icon keeps its proportions at any
// button size. Parts are added from back to front; changing their order would hide some of them.
void Builder::DrawIcon(engine::SceneObject& button, Icon icon, float d) {
  switch (icon) {
    case Icon::Settings: {
      // A cog: a thick teal ring with four teeth and a hub.
      for (int i = 0; i < 4; ++i) {
        // Teeth 0 and 1 go above and below the centre, 2 and 3 right and left. With d = 180 each
        // is centred 48.6 units out and spans 30.6 to 66.6, so the wheel, with a radius of 45,
        // covers the inner end and the rest sticks out.
        const bool vertical = i < 2;
        const float offset = (i % 2 == 0 ? 1.f : -1.f) * d * 0.27f;
        Mark(*this, button, "Tooth", "UI/Pill", vertical ? math::Vec2{0.f, offset} : math::Vec2{offset, 0.f},
             vertical ? math::Vec2{d * 0.18f, d * 0.2f} : math::Vec2{d * 0.2f, d * 0.18f}, kBrandTeal, true);
      }
      Mark(*this, button, "Wheel", "UI/Knob", {0.f, 0.f}, {d * 0.5f, d * 0.5f}, kBrandTeal);
      Mark(*this, button, "Hub", "UI/Knob", {0.f, 0.f}, {d * 0.2f, d * 0.2f}, kWhite);
      break;
    }
    case Icon::Rate: {
      // A white rounded star on a gold disc.
      Mark(*this, button, "Rim", "UI/Knob", {0.f, 0.f}, {d * 0.62f, d * 0.62f}, kGold);
      Mark(*this, button, "Star", "UI/Star", {0.f, 0.f}, {d * 0.42f, d * 0.42f}, kWhite);
      break;
    }
    case Icon::Instagram: {
      // A camera: a purple rounded square, a white lens ring and a small dot.
      Mark(*this, button, "Body", "UI/Panel", {0.f, 0.f}, {d * 0.56f, d * 0.56f}, kPurple, true);
      Mark(*this, button, "Lens", "UI/Knob", {0.f, 0.f}, {d * 0.3f, d * 0.3f}, kWhite);
      // Smaller than the lens and laid over it, so a white ring 0.06 d wide stays visible around
      // it.
      Mark(*this, button, "Glass", "UI/Knob", {0.f, 0.f}, {d * 0.18f, d * 0.18f}, kPurple);
      Mark(*this, button, "Flash", "UI/Knob", {d * 0.15f, d * 0.15f}, {d * 0.07f, d * 0.07f}, kWhite);
      break;
    }
    case Icon::Pause: {
      Mark(*this, button, "Face", "UI/Knob", {0.f, 0.f}, {d * 0.8f, d * 0.8f}, kBrandOrange);
      // With d = 150 each bar is 19.5 wide and centred 15 units from the middle, which leaves a
      // gap of 10.5 between the two.
      Mark(*this, button, "BarLeft", "UI/Pill", {-d * 0.1f, 0.f}, {d * 0.13f, d * 0.38f}, kWhite, true);
      Mark(*this, button, "BarRight", "UI/Pill", {d * 0.1f, 0.f}, {d * 0.13f, d * 0.38f}, kWhite, true);
      break;
    }
    case Icon::Close:
      // The close mark of every screen and popup.
      UiBuild::CloseMark(button, d);
      break;
  }
}

UiButton& Builder::SwitchRow(engine::SceneObject& parent, const char* name, const std::string& key, float y,
                             UiSwitch** outSwitch) {
  // The row comes first because the switch becomes its child, and because PlainRow sets the
  // caption margins of which the right one is widened below.
  UiButton& row = PlainRow(parent, name, key, y, UiButtonStyle::Light);
  engine::SceneObject& rowObject = row.sceneObject();
  // The caption keeps clear of the switch at the row's right end.
  if (row.Label != nullptr) ui::requireRect(row.Label->sceneObject()).setOffsetMax({-260.f, -10.f});
  // Anchored to the row's right edge: 170 wide and centred 130 inside it, the switch covers 45 to
  // 215 units from that edge. The caption's margin of 260 therefore leaves 45 units between text
  // and switch.
  ui::RectTransform& toggle = Rect(rowObject, "Switch", {1.f, 0.5f}, {-130.f, 0.f}, {170.f, 96.f});
  engine::SceneObject& object = toggle.sceneObject();
  UiImage& outer = Image(object, "UI/Pill", kWhite, true);
  // Hits are turned off here and on the inner and knob images alike; one left on would take the
  // press before the row's own image.
  outer.Image->setRaycastTarget(false);
  ui::RectTransform& innerRect = Fill(object, "Inner");
  // An inset of 8 on each side makes the inner pill 154 x 80 inside the 170 x 96 outer one, so an
  // even border shows.
  innerRect.setOffsetMin({8.f, 8.f});
  innerRect.setOffsetMax({-8.f, -8.f});
  UiImage& inner = Image(innerRect.sceneObject(), "UI/Pill", kWhite, true);
  inner.Image->setRaycastTarget(false);
  // Built in the toggled-on position. Centred 36 units out, the 72-wide knob reaches 72, inside
  // the inner pill's half width of 77. A change to the knob or pill size needs new toggle
  // positions below.
  ui::RectTransform& knobRect = Rect(object, "Knob", {0.5f, 0.5f}, {36.f, 0.f}, {72.f, 72.f});
  UiImage& knob = Image(knobRect.sceneObject(), "UI/Knob", kWhite);
  knob.Image->setRaycastTarget(false);
  auto& toggleSwitch = object.addComponent<UiSwitch>();
  toggleSwitch.Outer = &outer;
  toggleSwitch.Inner = &inner;
  toggleSwitch.Knob = &knob;
  toggleSwitch.ToggleOnPosition = {36.f, 0.f};
  toggleSwitch.ToggleOffPosition = {-36.f, 0.f};
  // The switch belongs to its scene object; the caller just receives a pointer, and may pass null
  // when it needs only the row.
  if (outSwitch != nullptr) *outSwitch = &toggleSwitch;
  return row;
}

UiButton& Builder::PlainRow(engine::SceneObject& parent, const char* name, const std::string& key, float y,
                            UiButtonStyle style) {
  // The row is centred in its parent and y counts upwards from the middle, so rows 200 apart have
  // 30 units between them.
  UiButton& row = TextButton(parent, name, style, key, {0.5f, 0.5f}, {0.f, y}, {860.f, 170.f}, 56.f);
  if (row.Label != nullptr && row.Label->Label != nullptr) {
    row.Label->Label->setAlignment({ui::HorizontalAlignment::Left, ui::VerticalAlignment::Middle});
    ui::RectTransform& caption = ui::requireRect(row.Label->sceneObject());
    // Replaces the 40-unit side margins from TextButton, leaving 740 of the row's 860 units for
    // text. SwitchRow then moves the right margin to 260, which leaves 540.
    caption.setOffsetMin({60.f, 10.f});
    caption.setOffsetMax({-60.f, -10.f});
  }
  return row;
}

}  // namespace ScreenWidgets
