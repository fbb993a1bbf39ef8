#pragma once
// Small builders for the meta layer's view templates (skin screen, tiles, chests popup): UI
// objects placed by anchor, sprites from the live engine's resources, plain images, centred
// labels and rounded pill buttons. Main thread only.
#include "platform/math/math.h"

#include <memory>
#include <string>

class UiGlint;
class UiNotification;
namespace engine {
class SceneObject;
}
namespace ui {
class Button;
class Image;
class Label;
class RectTransform;
struct Sprite;
}  // namespace ui

namespace SkinUiParts {

// The sprite `name` of the engine that runs `at`; null without an engine.
std::shared_ptr<const ui::Sprite> Sprite(engine::SceneObject& at, const char* name);
// A child anchored at one point of its parent.
ui::RectTransform& Child(engine::SceneObject& parent, const char* name, math::Vec2 anchor, math::Vec2 position,
                         math::Vec2 size);
// A child filling its parent, less `inset` on every side.
ui::RectTransform& Stretch(engine::SceneObject& parent, const char* name, float inset = 0.f);
// An image that takes no pointer hits.
ui::Image& Picture(ui::RectTransform& rt, const char* sprite, math::Color color, bool sliced = false);
// A centred label that takes no pointer hits.
ui::Label& Text(ui::RectTransform& rt, float size, math::Color color, std::string text = {});
// A rounded pill button with a centred label (returned through `label` when given).
ui::Button& PillButton(engine::SceneObject& parent, const char* name, math::Vec2 anchor, math::Vec2 position,
                       math::Vec2 size, math::Color color, ui::Label** label, float textSize = 48.f);

// A glint across `parent`: a slanted light stripe in a clipping window filling the parent.
// The returned animation sweeps it while played.
UiGlint& Glint(engine::SceneObject& parent, float stripeWidth = 70.f);
// A notification bubble of `size` at `position` (anchored at the parent's top-right corner),
// with `caption`; hidden until its returned animation plays.
UiNotification& Bubble(engine::SceneObject& parent, math::Vec2 position, float size, math::Color color,
                       const std::string& caption);

}  // namespace SkinUiParts
