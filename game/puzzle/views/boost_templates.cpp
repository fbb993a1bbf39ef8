/*
 * Builds the boost buttons, overlays and effects as trees of scene objects, then stores pointers
 * to the built parts in the public fields of a view component on the root. Register hands the
 * builders and the finger sprites to the resources under their names, while BuildBoostButtons is
 * called directly with the holder. Sprites and some meshes and materials sit in function-local
 * statics, so they are made once and shared by later builds; a change to one shows on every object
 * that uses it.
 */
#include "game/puzzle/views/boost_templates.h"

#include "game/puzzle/views/block_visual.h"
#include "game/puzzle/views/boost_view.h"
#include "game/puzzle/views/default_game_ui_view.h"
#include "game/puzzle/views/effect_views.h"
#include "game/puzzle/views/puzzle_icon_art.h"
#include "game/puzzle/views/puzzle_templates.h"
#include "game/puzzle/views/shuffle_view.h"
#include "game/puzzle/views/tutorial_view.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/particles.h"
#include "platform/render/renderers.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/world_text.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>

namespace BoostTemplates {
namespace {

using PuzzleTemplates::AddMesh;
using PuzzleTemplates::Child;

std::shared_ptr<engine::Material> Lit(const char* name, const math::Color& color, float smoothness) {
  return PuzzleTemplates::LitMaterial(name, color, smoothness);
}

// A sprite drawn from an inside test over [-1, 1]^2 (y up), with a darker rim, 4 x 4 samples.
using Shape = std::function<bool(float x, float y)>;
// Each pixel takes 16 samples. A sample inside the shape counts as fill; one outside counts as rim
// if a small shift along x or y, or the outward scaling, lands inside. The shape needs a margin
// within [-1, 1] for its rim: a disc of radius 0.8 with a rim of 0.12 reaches 0.92 along the axes.
std::shared_ptr<ui::Sprite> DrawShape(const std::string& name, int size, const math::Color& fill,
                                      const math::Color& rim, const Shape& shape, float rimWidth) {
  auto texture = ui::Texture::make(name, size, size);
  constexpr int kSamples = 4;
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      float inner = 0.f, outer = 0.f;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          // Takes the sample's centre from pixels to [-1, 1]. With size 64, the first sample of
          // pixel 0 is at 0.125 / 64 * 2 - 1, about -0.996.
          const float x = ((static_cast<float>(px) + (sx + 0.5f) / kSamples) / static_cast<float>(size)) * 2.f - 1.f;
          const float y = ((static_cast<float>(py) + (sy + 0.5f) / kSamples) / static_cast<float>(size)) * 2.f - 1.f;
          if (shape(x, y))
            inner += 1.f;
          else if (shape(x * (1.f + rimWidth), y * (1.f + rimWidth)) || shape(x, y + rimWidth) ||
                   shape(x, y - rimWidth) || shape(x + rimWidth, y) || shape(x - rimWidth, y))
            outer += 1.f;
        }
      inner /= kSamples * kSamples;
      outer /= kSamples * kSamples;
      // The two shares never overlap, so their sum is the pixel's coverage. With 8 fill and 4 rim
      // samples they are 0.5 and 0.25, and alpha is 0.75.
      const float alpha = std::min(1.f, inner + outer);
      math::Color c{0.f, 0.f, 0.f, alpha};
      if (alpha > 0.f) {
        // Dividing by alpha keeps the colour at full strength at soft edges: shares of 0.5 and
        // 0.25 give two thirds fill and one third rim. The check above keeps empty pixels from
        // dividing by zero.
        c.r = (inner * fill.r + outer * rim.r) / alpha;
        c.g = (inner * fill.g + outer * rim.g) / alpha;
        c.b = (inner * fill.b + outer * rim.b) / alpha;
      }
      texture->set(px, py, c);
    }
  auto sprite = std::make_shared<ui::Sprite>();
  sprite->name = name;
  sprite->size = {static_cast<float>(size), static_cast<float>(size)};
  // As many pixels per unit as the sprite is wide makes it one unit across at scale 1, so callers
  // set its size by the object's scale alone.
  sprite->pixelsPerUnit = static_cast<float>(size);
  sprite->pivot = sprite->size * 0.5f;
  sprite->sourceTexture = texture;
  return sprite;
}

// Drawn once per name and shared by every box built after.
std::shared_ptr<ui::Sprite> Disc(const std::string& name, const math::Color& fill) {
  static std::map<std::string, std::shared_ptr<ui::Sprite>> made;
  auto& sprite = made[name];
  if (!sprite)
    sprite = DrawShape(
        name, 64, fill, {fill.r * 0.6f, fill.g * 0.6f, fill.b * 0.6f, 1.f},
        [](float x, float y) { return x * x + y * y < 0.8f * 0.8f; }, 0.12f);
  return sprite;
}

// --- Boost buttons ------------------------------------------------------------------------------

struct ButtonLook {
  BoostType type;
  PuzzleTemplates::BoostIcon icon;
  math::Color color;
};

// A round badge with a label on it; fontSize in world units.
engine::SceneObject& Badge(engine::SceneObject& parent, const char* name, const math::Color& color, const char* text,
                           float fontSize, ui::WorldText*& label) {
  engine::SceneObject& badge = Child(parent, name, math::Vec3(0.f));
  badge.setLocalScale(math::Vec3(0.8f));
  badge.addComponent<engine::SpriteRenderer>().setSprite(Disc(std::string("Boost ") + name + " Knob", color));
  // Slightly nearer the camera than the disc, so the text is drawn in front of it.
  engine::SceneObject& textObject = Child(badge, "Label", {0.f, 0.02f, -0.02f});
  label = &textObject.addComponent<ui::WorldText>();
  label->setText(text);
  // The badge's scale of 0.8 shrinks its children too, and the division cancels that: 0.42 becomes
  // 0.525 here and comes out at 0.42 again. Both numbers must change together.
  label->setFontSize(fontSize / 0.8f);
  label->setSize({1.f, 0.75f});
  label->setAlignment({ui::HorizontalAlignment::Center, ui::VerticalAlignment::Middle});
  label->setColor(math::Color::white());
  return badge;
}

// Builds the locked and the unlocked look on top of each other, and BoostView shows one or the
// other by switching only the Active group. This works because the active plate's front lies at z
// = 0.12 - 0.28 = -0.16, before the locked icon at -0.08 and the base's front at 0.2 - 0.25 =
// -0.05. Keep that order when moving or resizing a part.
void BuildButton(engine::SceneObject& root, const ButtonLook& look) {
  static const auto plate = engine::Mesh::RoundedCube({1.f, 1.f, 1.f}, 0.25f, 3);
  static const auto lockedMaterial = Lit("Boost Locked", {0.62f, 0.64f, 0.7f, 1.f}, 0.2f);
  // The tap target: a trigger box on layer 12 over the whole button.
  root.setLayer(12);
  // The collider sits on the root and not in the Active group, so a locked button still takes the
  // tap; BoostView::OnSelected then turns it down.
  root.addComponent<physics::BoxCollider>(math::Vec3(2.2f, 2.2f, 1.2f)).setIsTrigger(true);

  engine::SceneObject& base = Child(root, "Base", {0.f, 0.f, 0.2f});
  base.setLocalScale({2.1f, 2.1f, 0.5f});
  AddMesh(base, plate, lockedMaterial);
  // Locked: a dimmed icon on the grey plate.
  engine::SceneObject& lockedIcon = Child(root, "Locked Icon", {0.f, 0.f, -0.08f});
  lockedIcon.setLocalScale(math::Vec3(1.45f));
  auto& dim = lockedIcon.addComponent<engine::SpriteRenderer>();
  dim.setColor({1.f, 1.f, 1.f, 0.45f});

  engine::SceneObject& active = Child(root, "Active", {0.f, 0.f, 0.f});
  engine::SceneObject& top = Child(active, "Plate", {0.f, 0.f, 0.12f});
  top.setLocalScale({2.2f, 2.2f, 0.56f});
  AddMesh(top, plate, Lit("Boost Plate", look.color, 0.45f));
  // At -0.2 the icon is just in front of the active plate's face at -0.16.
  engine::SceneObject& icon = Child(active, "Icon", {0.f, 0.f, -0.2f});
  icon.setLocalScale(math::Vec3(1.6f));
  auto& iconSprite = icon.addComponent<engine::SpriteRenderer>();
  // The template's own look until the button binds: its icon, one in stock.
  iconSprite.setSprite(PuzzleTemplates::BoostIconAsset(look.icon));
  dim.setSprite(iconSprite.sprite());

  // The badges in the upper right corner.
  engine::SceneObject& knobs = Child(root, "Knobs", {0.85f, 0.85f, -0.3f});
  ui::WorldText* label = nullptr;
  engine::SceneObject& amount = Badge(knobs, "Amount", {0.93f, 0.2f, 0.28f, 1.f}, "1", 0.42f, label);
  ui::WorldText* adLabel = nullptr;
  engine::SceneObject& ad = Badge(knobs, "Ad", {0.2f, 0.75f, 0.35f, 1.f}, "<b>AD</b>", 0.32f, adLabel);
  // Only one badge shows at a time. The amount badge is the starting one, and
  // BoostView::UpdateAvailable switches between them by stock.
  ad.setActive(false);

  auto& view = root.addComponent<Twinspot::BoostView>();
  view.BoostType = look.type;
  view.ActiveGroup = &active;
  view.KnobGroup = &knobs;
  // Both icons are listed so that the locked and the unlocked look change sprite together.
  view.Icons = {&iconSprite, &dim};
  view.AmountKnob = &amount;
  view.AdKnob = &ad;
  // Only the amount's label is handed on, as it changes with the stock; the ad badge keeps its
  // fixed text.
  view.AvailableLabel = label;
}

// --- Shuffle ------------------------------------------------------------------------------------

void BuildShuffle(engine::SceneObject& root) {
  engine::SceneObject& body = Child(root, "Body", math::Vec3(0.f));
  auto& rigidbody = body.addComponent<physics::Rigidbody>();
  // A kinematic body is moved by code and not by forces, so it pushes blocks without being pushed
  // back by them.
  rigidbody.setIsKinematic(true);
  rigidbody.setUseGravity(false);
  body.addComponent<physics::CapsuleCollider>(0.7f, 4.f, 1);
  static const auto mesh = engine::Mesh::RoundedCube({1.f, 1.f, 1.f}, 0.45f, 4);
  engine::SceneObject& visual = Child(body, "Paddle", math::Vec3(0.f));
  // The visual matches the capsule: 1.4 is twice the radius of 0.7, and 4 is the full length.
  // Change the two together.
  visual.setLocalScale({1.4f, 4.f, 1.4f});
  AddMesh(visual, mesh, Lit("Shuffle Paddle", {0.16f, 0.55f, 0.95f, 1.f}, 0.6f));
  // The body starts at scale zero, so nothing of the paddle shows until its scale is raised.
  body.setLocalScale(math::Vec3(0.f));
  auto& view = root.addComponent<Twinspot::ShuffleView>();
  view.Rigidbody = &rigidbody;
  // Back and forth across the box, from the bottom up and down again, at block height.
  // The paddle (4 long, 0.7 round) keeps more than a block's width from every wall, so it never
  // squeezes a block through one.
  view.points = {{-3.f, -2.3f, 1.2f}, {2.f, -1.2f, 1.2f}, {-3.f, -0.2f, 1.2f}, {2.f, 0.9f, 1.2f},
                 {-3.f, 1.6f, 1.2f},  {2.f, 0.6f, 1.2f},  {-3.f, -1.4f, 1.2f}, {-0.5f, -0.3f, 1.2f}};
}

// --- Same boost counters ------------------------------------------------------------------------

ui::Label& BigLabel(engine::SceneObject& parent, const char* name, float size, const math::Color& color,
                    math::Vec2 offset) {
  ui::RectTransform& rect = ui::createUiObject(parent.scene(), name, &parent);
  rect.setAnchors({0.f, 0.f}, {1.f, 1.f});
  // Equal offsets on both corners shift the stretched rect without changing its size, so a label
  // and its shadow wrap and centre alike.
  rect.setOffsetMin(offset);
  rect.setOffsetMax(offset);
  auto& label = rect.sceneObject().addComponent<ui::Label>();
  label.setFontSize(size);
  label.setColor(color);
  label.setAlignment({ui::HorizontalAlignment::Center, ui::VerticalAlignment::Middle});
  // The text must not take taps meant for the blocks behind it.
  label.setRaycastTarget(false);
  return label;
}

// A group with a label and its drop shadow, whose text follows the label's.
struct Counter {
  ui::CanvasGroup* group;
  ui::Label* label;
};

// Copies the label's text and scale to the shadow each frame, so code that animates the counter
// needs to know only the label. Colour is not copied, and the shadow stays dark.
class ShadowFollower final : public engine::Behaviour {
 public:
  ui::Label* Source = nullptr;
  ui::Label* Shadow = nullptr;

 protected:
  // Runs after the frame's ordinary updates, so the shadow picks up a text or scale set there in
  // the same frame. The text is set only when it differs, which spares needless writes.
  void lateUpdate() override {
    if (!Source || !Shadow) return;
    if (Shadow->text() != Source->text()) Shadow->setText(Source->text());
    auto* from = Source->sceneObject().getComponent<ui::RectTransform>();
    auto* to = Shadow->sceneObject().getComponent<ui::RectTransform>();
    if (from && to) to->sceneObject().setLocalScale(from->sceneObject().localScale());
  }
};

Counter BuildCounter(engine::SceneObject& root, const char* name, math::Vec2 anchor, math::Vec2 size, float fontSize) {
  ui::RectTransform& rect = ui::createUiObject(root.scene(), name, &root);
  // With both anchors on one point the size delta is the rect's full size, whatever the size of
  // the canvas.
  rect.setAnchors(anchor, anchor);
  rect.setSizeDelta(size);
  auto& group = rect.sceneObject().addComponent<ui::CanvasGroup>();
  group.setBlocksRaycasts(false);
  // A dark, nearly opaque shadow keeps the light digits readable over white blocks.
  ui::Label& shadow = BigLabel(rect.sceneObject(), "Shadow", fontSize, {0.08f, 0.08f, 0.2f, 0.9f}, {8.f, -10.f});
  // Made after the shadow, since later siblings are drawn on top.
  ui::Label& label = BigLabel(rect.sceneObject(), "Label", fontSize, math::Color::white(), {0.f, 0.f});
  auto& follower = rect.sceneObject().addComponent<ShadowFollower>();
  follower.Source = &label;
  follower.Shadow = &shadow;
  return {&group, &label};
}

void BuildCounters(engine::SceneObject& root) {
  auto& rect = ui::requireRect(root);
  rect.setAnchors({0, 0}, {1, 1});
  rect.setOffsetMin({0, 0});
  rect.setOffsetMax({0, 0});
  const Counter countIn = BuildCounter(root, "Count In", {0.5f, 0.6f}, {900.f, 500.f}, 300.f);
  // The seconds below the HUD's level bar (the HUD's canvas is drawn over this one).
  const Counter seconds = BuildCounter(root, "Seconds", {0.5f, 0.8f}, {700.f, 240.f}, 170.f);
  auto& view = root.addComponent<Twinspot::DefaultGameUiView>();
  view.BoostCountdownLabel = countIn.label;
  // Mind the names: TimerGroup2 goes with the count-in and TimerGroup with the remaining seconds.
  // Each group must be paired with the label built inside it.
  view.TimerGroup2 = countIn.group;
  view.BoostRemainingTimeLabel = seconds.label;
  view.TimerGroup = seconds.group;
  // From calm to hot as the seconds run out; "Epic!" in gold.
  view.Colors = {math::Color{0.45f, 0.85f, 1.f, 1.f}, math::Color{0.45f, 1.f, 0.7f, 1.f},
                 math::Color{0.75f, 1.f, 0.4f, 1.f},  math::Color{1.f, 0.92f, 0.3f, 1.f},
                 math::Color{1.f, 0.7f, 0.25f, 1.f},  math::Color{1.f, 0.45f, 0.3f, 1.f},
                 math::Color{1.f, 0.84f, 0.2f, 1.f}};
}

// --- Tutorial finger ----------------------------------------------------------------------------

void BuildTutorial(engine::SceneObject& root) {
  auto& rect = ui::requireRect(root);
  rect.setAnchors({0, 0}, {1, 1});
  rect.setOffsetMin({0, 0});
  rect.setOffsetMax({0, 0});
  ui::RectTransform& finger = ui::createUiObject(root.scene(), "Finger", &root);
  // Anchored to the canvas's lower left corner, so the finger's anchored position is measured from
  // there.
  finger.setAnchors({0.f, 0.f}, {0.f, 0.f});
  finger.setSizeDelta({240.f, 240.f});
  auto& image = finger.sceneObject().addComponent<ui::Image>();
  // The finger lies over the very thing the player should tap, so it must let the tap through.
  image.setRaycastTarget(false);
  image.setSprite(FingerSprite(false));
  // Hidden at first; only the child is switched off, so the view on the root stays active.
  finger.sceneObject().setActive(false);
  auto& view = root.addComponent<Twinspot::TutorialView>();
  view.Image = &image;
  view.SpriteUp = FingerSprite(false);
  view.SpriteDown = FingerSprite(true);
}

// --- Effects ------------------------------------------------------------------------------------

void BuildMergeEffect(engine::SceneObject& root) {
  auto& particles = root.addComponent<engine::ParticleSystem>();
  engine::ParticleSystem::Settings s;
  s.burstCount = 18;
  s.startLifetime = 0.55f;
  s.startSpeed = 4.5f;
  s.startSize = 0.32f;
  s.gravityModifier = 0.25f;
  s.radius = 0.3f;
  s.startColor = {1.f, 0.95f, 0.7f, 1.f};
  s.maxParticles = 64;
  particles.setSettings(s);
  auto& view = root.addComponent<Twinspot::MergeEffectSmall>();
  // Longer than the 0.55 s a particle lives, so the burst has faded before this time is up. Keep
  // it above startLifetime when tuning.
  view._duration = 0.8f;
  view.Particles = &particles;
}

void BuildLevelCompleteParticles(engine::SceneObject& root) {
  // Relative to the camera rig (at the board's centre): a little above the middle of the
  // board and in front of it, towards the camera, so no block or wall hides the burst.
  root.setLocalPosition({0.f, 2.f, -6.f});
  auto& particles = root.addComponent<engine::ParticleSystem>();
  engine::ParticleSystem::Settings s;
  s.burstCount = 160;
  s.startLifetime = 2.2f;
  s.startSpeed = 9.f;
  s.startSize = 0.3f;
  s.gravityModifier = 0.45f;
  s.radius = 1.f;
  s.startColor = {1.f, 0.82f, 0.2f, 1.f};
  s.twoColors = true;
  s.startColor2 = {0.95f, 0.3f, 0.55f, 1.f};
  // Must hold the whole burst of 160; a smaller limit would cut the confetti short.
  s.maxParticles = 256;
  particles.setSettings(s);
  auto& view = root.addComponent<Twinspot::MergeEffectSmall>();
  // Again longer than a particle's life, here 2.2 s.
  view._duration = 2.5f;
  view.Particles = &particles;
}

}  // namespace

// Each of the two sprites is made on its first request and then shared, so the pivot is set only
// once, in sprite pixels. For a sprite 100 high it lies at 96 with the finger up and at 93 with it
// pressed, following the fingertip as the drawing changes.
std::shared_ptr<ui::Sprite> FingerSprite(bool pressed) {
  static std::shared_ptr<ui::Sprite> sprites[2];
  auto& sprite = sprites[pressed ? 1 : 0];
  if (!sprite) {
    sprite =
        PuzzleTemplates::SpriteFromArt(pressed ? kFingerDown : kFingerUp, PuzzleIconArt::kFingers[pressed ? 1 : 0]);
    // The fingertip is the point that touches.
    sprite->pivot = {sprite->size.x * 0.475f, sprite->size.y * (pressed ? 0.93f : 0.96f)};
  }
  return sprite;
}

void BuildBoostButtons(engine::SceneObject& holder) {
  const ButtonLook looks[] = {
      {BoostType::Match, PuzzleTemplates::BoostIcon::Match, {1.f, 0.72f, 0.3f, 1.f}},
      {BoostType::Shuffle, PuzzleTemplates::BoostIcon::Shuffle, {0.45f, 0.75f, 1.f, 1.f}},
      {BoostType::Same, PuzzleTemplates::BoostIcon::Same, {0.8f, 0.55f, 1.f, 1.f}},
  };
  // Just below the tray's rim, a little towards the camera so the rim never covers them; the
  // HUD's bottom bar (hint and skip) fits between them and the banner.
  engine::SceneObject& row = Child(holder, "Boost Buttons", {0.f, -0.55f, -0.6f});
  // The row carries the scale and the buttons stay at 1, because BoostView's punch resets a
  // button's own scale to 1.
  row.setLocalScale(math::Vec3(0.9f));
  // Centres the three buttons: x runs -3.6, 0, 3.6, or -3.24, 0, 3.24 after the row's scale. A
  // button is then 1.98 wide, which leaves gaps of 1.26. A fourth button needs a new start value.
  float x = -3.6f;
  for (const ButtonLook& look : looks) {
    engine::SceneObject& button = Child(row, "Boost", {x, 0.f, 0.f});
    BuildButton(button, look);
    x += 3.6f;
  }
}

void Register(engine::Resources& resources) {
  resources.registerTemplate("ShuffleView", BuildShuffle);
  resources.registerTemplate(kBoostCounters, BuildCounters);
  resources.registerTemplate("TutorialView", BuildTutorial);
  resources.registerTemplate("MergeEffectMini", BuildMergeEffect);
  resources.registerTemplate("LevelCompleteParticles", BuildLevelCompleteParticles);
  // Registering the assets draws both finger sprites at once, so the tutorial template later finds
  // them ready.
  resources.registerAsset<ui::Sprite>(kFingerUp, FingerSprite(false));
  resources.registerAsset<ui::Sprite>(kFingerDown, FingerSprite(true));
}

}  // namespace BoostTemplates
