/*
 * Assembles UI pieces under a parent scene object by calling UiBuild with fixed choices. Child and
 * Stretch make the rectangle, Picture and Text put a graphic on it, and PillButton, Glint and
 * Bubble combine these into complete widgets. The two animated widgets share one layout: an outer
 * object that stays active carries the animation component, and the part it shows starts inactive.
 * Nothing is kept here between calls; callers get references to the new components.
 */
#include "meta/skins/skin_ui_parts.h"

#include "frame/ui/ui_animations.h"
#include "frame/ui/ui_builders.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/assets.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"

namespace SkinUiParts {

std::shared_ptr<const ui::Sprite> Sprite(engine::SceneObject& at, const char* name) {
  engine::Engine* engine = at.scene().engine();
  // Without an engine the null sprite travels on through Picture into UiBuild::Picture.
  return engine ? ui::loadSprite(engine->resources(), name) : nullptr;
}

ui::RectTransform& Child(engine::SceneObject& parent, const char* name, math::Vec2 anchor, math::Vec2 position,
                         math::Vec2 size) {
  return UiBuild::Place(parent, name, anchor, position, size);
}

ui::RectTransform& Stretch(engine::SceneObject& parent, const char* name, float inset) {
  return UiBuild::Stretch(parent, name, inset);
}

ui::Image& Picture(ui::RectTransform& rt, const char* sprite, math::Color color, bool sliced) {
  return UiBuild::Picture(rt, Sprite(rt.sceneObject(), sprite), color, sliced, /*raycast=*/false);
}

ui::Label& Text(ui::RectTransform& rt, float size, math::Color color, std::string text) {
  return UiBuild::Text(rt, size, color, std::move(text));
}

ui::Button& PillButton(engine::SceneObject& parent, const char* name, math::Vec2 anchor, math::Vec2 position,
                       math::Vec2 size, math::Color color, ui::Label** label, float textSize) {
  ui::RectTransform& rt = Child(parent, name, anchor, position, size);
  auto& image = Picture(rt, "UI/RoundedRect", color, true);
  // Picture switches pointer hits off, so the pill's background has to switch them on again for
  // the button to be hit.
  image.setRaycastTarget(true);
  auto& button = rt.sceneObject().addComponent<ui::Button>();
  // The inset of 12 applies to both sides, so a 300 by 100 pill leaves 276 by 76 for its caption.
  ui::RectTransform& caption = Stretch(rt.sceneObject(), "Label", 12.f);
  ui::Label& text = Text(caption, textSize, math::Color::white());
  // One line, shrinking to fit the pill (a price, a long word).
  text.setAutoSize(true);
  text.setFontSizeMax(textSize);
  // The default size of 48 can shrink as far as 24.
  text.setFontSizeMin(textSize * 0.5f);
  text.setWordWrap(false);
  if (label) *label = &text;
  return button;
}

UiGlint& Glint(engine::SceneObject& parent, float stripeWidth) {
  ui::RectTransform& window = Stretch(parent, "Glint");
  window.sceneObject().addComponent<ui::RectMask>();
  ui::RectTransform& stripe = ui::createUiObject(parent.scene(), "GlintStripe", &window.sceneObject());
  // Both anchors are the same point, the parent's top-left corner, so the size delta below is the
  // stripe's actual size and does not grow with the window.
  stripe.setAnchors({0.f, 1.f}, {0.f, 1.f});
  stripe.setSizeDelta({stripeWidth, 900.f});
  stripe.setLocalRotation(glm::angleAxis(glm::radians(-30.f), math::Vec3(0.f, 0.f, 1.f)));
  Picture(stripe, "UI/White", {1.f, 1.f, 1.f, 0.45f});
  // Only the stripe is hidden. The window stays active because it holds the UiGlint component.
  stripe.sceneObject().setActive(false);
  auto& glint = window.sceneObject().addComponent<UiGlint>();
  glint.GlintStripe = &stripe;
  return glint;
}

UiNotification& Bubble(engine::SceneObject& parent, math::Vec2 position, float size, math::Color color,
                       const std::string& caption) {
  // The holder fills the parent, so the anchor {1, 1} used below is also the parent's top-right
  // corner.
  ui::RectTransform& holder = Stretch(parent, "Notification");
  ui::RectTransform& bubble = Child(holder.sceneObject(), "Bubble", {1.f, 1.f}, position, {size, size});
  Picture(bubble, "UI/Circle", color);
  ui::RectTransform& text = Stretch(bubble.sceneObject(), "Text");
  // The text scales with the bubble: a size of 50 gives text of 30.
  Text(text, size * 0.6f, math::Color::white(), caption);
  bubble.sceneObject().setActive(false);
  auto& notification = holder.sceneObject().addComponent<UiNotification>();
  notification.NotificationBubble = &bubble;
  return notification;
}

}  // namespace SkinUiParts
