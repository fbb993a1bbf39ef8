#include "game/puzzle/views/puzzle_templates.h"

#include "frame/ui/ui_palette.h"
#include "frame/view/entity_view.h"
#include "game/puzzle/views/block_view.h"
#include "game/puzzle/views/block_visual.h"
#include "game/puzzle/views/boost_templates.h"
#include "game/puzzle/views/box_view.h"
#include "game/puzzle/views/custom_camera_view.h"
#include "game/puzzle/views/tile_view.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"
#include "platform/ui/assets.h"
#include "platform/ui/world_text.h"

#include <tuple>

namespace PuzzleTemplates {

// Shared by every instance; per-object colours go through property blocks.
std::shared_ptr<engine::Material> LitMaterial(const char* name, const math::Color& color, float smoothness) {
  auto material = engine::Material::Lit(color, name);
  material->setSmoothness(smoothness);
  return material;
}

engine::MeshRenderer& AddMesh(engine::SceneObject& object, const std::shared_ptr<const engine::Mesh>& mesh,
                              const std::shared_ptr<engine::Material>& material) {
  object.addComponent<engine::MeshFilter>().setMesh(mesh);
  auto& renderer = object.addComponent<engine::MeshRenderer>();
  renderer.setMaterial(material);
  return renderer;
}

engine::SceneObject& Child(engine::SceneObject& parent, const char* name, const math::Vec3& position) {
  engine::SceneObject& child = parent.scene().create(name, &parent);
  child.setLocalPosition(position);
  return child;
}

namespace {

const std::shared_ptr<engine::Material>& BlockMaterial() {
  static const auto material = LitMaterial("Block", math::Color::white(), 0.55f);
  return material;
}

// A solid slab: a scaled unit box with its collider.
physics::BoxCollider& Slab(engine::SceneObject& object, const std::shared_ptr<engine::Material>& material) {
  static const auto box = engine::Mesh::Box();
  AddMesh(object, box, material);
  return object.addComponent<physics::BoxCollider>();
}

void BuildBlock(engine::SceneObject& root) {
  auto& body = root.addComponent<physics::Rigidbody>();
  body.setMass(1.f);
  body.setDrag(0.6f);
  body.setAngularDrag(0.8f);
  body.setIsKinematic(true);  // tutorial boards stay where they are placed
  auto& collider = root.addComponent<physics::BoxCollider>(math::Vec3(0.96f));

  // The tap target on layer 12, a trigger so it takes no part in collisions.
  engine::SceneObject& tap = Child(root, "Tap", math::Vec3(0.f));
  tap.setLayer(BlockView::kTapLayer);
  auto& raycast = tap.addComponent<physics::BoxCollider>(math::Vec3(1.f));
  raycast.setIsTrigger(true);

  engine::SceneObject& visualObject = Child(root, "Visual", math::Vec3(0.f));
  auto& visual = visualObject.addComponent<BlockVisual>();
  visual.MeshFilter = &visualObject.addComponent<engine::MeshFilter>();
  visual.MeshFilter->setMesh(BlockMesh());
  visual.BaseMeshRenderer = &visualObject.addComponent<engine::MeshRenderer>();
  visual.BaseMeshRenderer->setMaterial(BlockMaterial());
  // An icon face on each of the six sides: a tumbled block shows its type whichever side
  // faces the camera. Each face looks out along its local -z; the dress puts it on the mesh.
  // Seen from behind, a face is hidden by the block's body: it is drawn from the front only.
  for (const BlockVisual::Face& side : BlockVisual::Faces()) {
    const math::Vec3 out = side.rotation * math::Vec3(0.f, 0.f, -1.f);
    engine::SceneObject& face = Child(visualObject, side.name, out * (0.5f + BlockVisual::kIconLift));
    face.setLocalRotation(side.rotation);
    face.setLocalScale(math::Vec3(0.78f));
    auto& sprite = face.addComponent<engine::SpriteRenderer>();
    sprite.setSprite(Icon(0));
    sprite.setFrontOnly(true);
    visual.SpriteRenderers.push_back(&sprite);
  }

  auto& view = root.addComponent<BlockView>();
  view.BoxCollider = &collider;
  view.RaycastCollider = &raycast;
  view.BlockVisual = &visual;
  view.Rigidbody = &body;
}

void BuildTile(engine::SceneObject& root) {
  static const auto slotMesh = engine::Mesh::RoundedCube({0.94f, 0.94f, 0.24f}, 0.12f, 3);
  static const auto slotMaterial = LitMaterial("Tray Slot", math::Color::white(), 0.2f);
  const math::Color base{0.93f, 0.88f, 0.8f, 1.f};
  engine::SceneObject& slot = Child(root, "Slot", {0.f, 0.f, Twinspot::TileView::kBodyDepth});
  auto& renderer = AddMesh(slot, slotMesh, slotMaterial);
  engine::MaterialPropertyBlock block;
  block.SetColor(BlockVisual::BaseColor(), base);
  renderer.SetPropertyBlock(block);

  auto& collider = root.addComponent<physics::BoxCollider>(math::Vec3(1.f));
  collider.setEnabled(false);

  // The badge of the closed bonus slot: a green disc with a play sign and "AD".
  engine::SceneObject& badge = Child(root, "Bonus", {0.f, 0.f, 0.36f});
  badge.setLocalScale({1.f, 1.f, 3.f});
  engine::SceneObject& disc = Child(badge, "Disc", {0.f, 0.f, -0.02f});
  disc.setLocalScale(math::Vec3(0.8f));
  auto& discSprite = disc.addComponent<engine::SpriteRenderer>();
  auto circle = std::make_shared<ui::Sprite>();
  circle->name = "UI/Circle";
  circle->size = {100.f, 100.f};
  circle->pivot = {50.f, 50.f};
  discSprite.setSprite(circle);
  discSprite.setColor({0.2f, 0.75f, 0.35f, 1.f});
  engine::SceneObject& sign = Child(badge, "Sign", {0.f, 0.02f, -0.04f});
  auto& signText = sign.addComponent<ui::WorldText>();
  signText.setText("<b>+AD</b>");
  signText.setFontSize(0.26f);
  signText.setSize({0.9f, 0.4f});
  signText.setAlignment({ui::HorizontalAlignment::Center, ui::VerticalAlignment::Middle});
  signText.setColor(math::Color::white());
  badge.setActive(false);

  engine::SceneObject& label = Child(root, "Remaining", {0.f, -0.9f, -0.1f});
  auto& text = label.addComponent<ui::WorldText>();
  text.setText("");
  text.setFontSize(0.3f);
  text.setSize({1.4f, 0.4f});
  text.setAlignment({ui::HorizontalAlignment::Center, ui::VerticalAlignment::Middle});
  text.setColor(UiPalette::kInk);
  label.setActive(false);
  // What the countdown counts, on its line to the left of it.
  engine::SceneObject& captionObject = Child(root, "Caption", {-1.55f, -0.9f, -0.1f});
  auto& caption = captionObject.addComponent<ui::WorldText>();
  caption.setText("");
  caption.setFontSize(0.26f);
  // One line beside the countdown: a long word in a language shrinks rather than wraps.
  caption.setWordWrap(false);
  caption.setAutoSize(true);
  caption.setFontSizeMin(0.13f);
  caption.setFontSizeMax(0.26f);
  caption.setSize({2.f, 0.4f});
  caption.setAlignment({ui::HorizontalAlignment::Right, ui::VerticalAlignment::Middle});
  caption.setColor(UiPalette::kInk);
  captionObject.setActive(false);

  auto& view = root.addComponent<Twinspot::TileView>();
  view.BaseMeshRenderer = &renderer;
  view.Color = base;
  view.BoxCollider = &collider;
  view.BonusContainer = &badge;
  view.BonusRemainingTime = &text;
  view.BonusCaption = &caption;
}

// Four rounded bars around the play area and a panel under the tray.
void BuildFrame(engine::SceneObject& frame, const math::Color& rim, const math::Color& tray) {
  static const auto bar = engine::Mesh::RoundedCube({1.f, 1.f, 1.f}, 0.2f, 3);
  const auto rimMaterial = LitMaterial("Box Frame", rim, 0.35f);
  struct Bar {
    math::Vec3 position, scale;
  };
  for (const Bar& b : {Bar{{-6.4f, -1.2f, 1.6f}, {0.9f, 14.2f, 0.8f}}, Bar{{5.4f, -1.2f, 1.6f}, {0.9f, 14.2f, 0.8f}},
                       Bar{{-0.5f, 5.9f, 1.6f}, {12.7f, 0.9f, 0.8f}}, Bar{{-0.5f, -8.75f, 1.6f}, {12.7f, 0.9f, 0.8f}},
                       Bar{{-0.5f, -6.25f, 1.7f}, {11.0f, 0.35f, 0.6f}}}) {
    engine::SceneObject& piece = Child(frame, "Bar", b.position);
    piece.setLocalScale(b.scale);
    AddMesh(piece, bar, rimMaterial);
  }
  engine::SceneObject& panel = Child(frame, "Tray Panel", {-0.5f, -7.5f, 1.95f});
  panel.setLocalScale({11.0f, 2.1f, 0.1f});
  AddMesh(panel, bar, LitMaterial("Tray Panel", tray, 0.1f));
}

void BuildBox(engine::SceneObject& root) {
  const auto wallMaterial = LitMaterial("Box Wall", {0.36f, 0.52f, 0.8f, 1.f}, 0.2f);
  const auto doorMaterial = LitMaterial("Box Door", {0.5f, 0.66f, 0.9f, 1.f}, 0.25f);
  auto& view = root.addComponent<BoxView>();

  // The walls stand from the floor (z 2) to their rim at kWallTopZ; the wall between the board
  // and the tray is lower (kBottomRimZ), so it never hides the tray. Over each wall an unseen
  // guard goes on towards the camera, so that no block of a high pile, thrown by the spawn or
  // a shuffle, ever leaves the box.
  constexpr float kFloorZ = 2.f, kGuardZ = -12.f;
  constexpr float kRim = BoxView::kWallTopZ, kBottomRim = BoxView::kBottomRimZ;
  // The box's inside runs from the bottom wall's inner edge to the top wall's.
  constexpr float kBottomY = BoxView::kBoxBottomY, kTopY = BoxView::kBoxTopY, kRimTopY = BoxView::kRimTopY;
  constexpr float kSideY = (kBottomY - 0.3f + kRimTopY) * 0.5f, kSideHeight = kRimTopY - kBottomY + 0.3f;
  // An unseen collider of the given world centre and size under `parent` (which is unrotated).
  auto guard = [&](engine::SceneObject& parent, const math::Vec3& center, const math::Vec3& size) {
    engine::SceneObject& object = Child(parent, "Guard", math::Vec3(0.f));
    object.setPosition(center);
    object.setLocalScale(size / parent.localScale());
    object.addComponent<physics::BoxCollider>();
  };
  auto wall = [&](const char* name, float x) -> physics::BoxCollider& {
    engine::SceneObject& object = Child(root, name, {x, kSideY, (kRim + kFloorZ) * 0.5f});
    object.setLocalScale({1.f, kSideHeight, kFloorZ - kRim});
    physics::BoxCollider& collider = Slab(object, wallMaterial);
    // Three walls thick outwards, from the floor up, so that no block squeezed against the
    // wall by the shuffle's paddle is pushed out through it.
    const float out = x < 0.f ? -1.f : 1.f;
    guard(object, {x + out * 1.f, kSideY, (kFloorZ + kGuardZ) * 0.5f}, {3.f, kSideHeight, kFloorZ - kGuardZ});
    return collider;
  };
  view.LeftWall = &wall("Left Wall", -5.75f);
  view.RightWall = &wall("Right Wall", 4.75f);
  // The board's far and near edges: the top rim and the rim between the board and the tray.
  constexpr float kTopThickness = kRimTopY - kTopY;
  engine::SceneObject& top = Child(root, "Top Wall", {-0.5f, kTopY + kTopThickness * 0.5f, (kRim + kFloorZ) * 0.5f});
  top.setLocalScale({12.f, kTopThickness, kFloorZ - kRim});
  Slab(top, wallMaterial);
  guard(top, {-0.5f, kTopY + kTopThickness * 0.5f, (kRim + kGuardZ) * 0.5f}, {12.f, kTopThickness, kRim - kGuardZ});
  engine::SceneObject& bottom = Child(root, "Bottom Wall", {-0.5f, kBottomY - 0.15f, (kBottomRim + kFloorZ) * 0.5f});
  bottom.setLocalScale({12.f, 0.3f, kFloorZ - kBottomRim});
  Slab(bottom, wallMaterial);
  // Thicker than the wall it stands on, so that no shoved block passes it.
  guard(bottom, {-0.5f, kBottomY - 0.35f, (kBottomRim + kGuardZ) * 0.5f}, {12.f, 0.7f, kBottomRim - kGuardZ});

  // The door floors: big slabs that hold the finished board and slide apart for the next
  // level. They start open, out of sight.
  auto door = [&](const char* name, float x) -> engine::SceneObject& {
    engine::SceneObject& object = Child(root, name, {x, -0.9f, 2.f});
    engine::SceneObject& floor = Child(object, "Floor", {0.f, 0.f, 0.25f});
    floor.setLocalScale({30.f, 16.f, 0.5f});
    auto& collider = floor.addComponent<physics::BoxCollider>();
    collider.setEnabled(false);
    (x < 0 ? view.LeftDoorCollider : view.RightDoorCollider) = &collider;
    return object;
  };
  view.LeftDoor = &door("Left Door", -22.5f);
  view.RightDoor = &door("Right Door", 22.5f);

  // The door leaves, hinged at the edges of the gap the doors open.
  engine::SceneObject& leaves = Child(root, "Door Visuals", math::Vec3(0.f));
  view.DoorVisualParent = &leaves;
  auto leaf = [&](const char* name, float hingeX, float offset, float turned) -> engine::SceneObject& {
    engine::SceneObject& hinge = Child(leaves, name, {hingeX, kSideY, 1.98f});
    hinge.setLocalEulerAngles({0.f, turned, 0.f});
    engine::SceneObject& panel = Child(hinge, "Leaf", {offset, 0.f, 0.15f});
    panel.setLocalScale({7.4f, kSideHeight, 0.3f});
    static const auto mesh = engine::Mesh::RoundedCube({1.f, 1.f, 1.f}, 0.1f, 2);
    AddMesh(panel, mesh, doorMaterial);
    return hinge;
  };
  view.LeftDoorVisual = &leaf("Left Leaf", -7.5f, 3.75f, -180.f);
  view.RightDoorVisual = &leaf("Right Leaf", 7.5f, -3.75f, 180.f);
  // Open, they lie beside the box: they show only while a transition turns them.
  leaves.setActive(false);

  engine::SceneObject& frame1 = Child(root, "Frame", math::Vec3(0.f));
  BuildFrame(frame1, {0.98f, 0.62f, 0.25f, 1.f}, {0.55f, 0.35f, 0.22f, 1.f});
  engine::SceneObject& frame2 = Child(root, "Frame First Level", math::Vec3(0.f));
  BuildFrame(frame2, {0.35f, 0.8f, 0.55f, 1.f}, {0.2f, 0.42f, 0.38f, 1.f});
  frame1.setActive(false);
  view.Frame1 = &frame1;
  view.Frame2 = &frame2;

  view.Boosters = &Child(root, "Boosters", {-0.5f, -9.6f, 1.5f});
  BoostTemplates::BuildBoostButtons(*view.Boosters);
}

void BuildGround(engine::SceneObject& root) {
  // The floor's top is at z 2; it is deep, so that no block pressed down by the shuffle's
  // paddle ever passes through it.
  engine::SceneObject& floor = Child(root, "Floor", {-0.5f, -1.f, 7.f});
  floor.setLocalScale({60.f, 40.f, 10.f});
  Slab(floor, LitMaterial("Ground", {0.62f, 0.78f, 0.95f, 1.f}, 0.1f));
  // A plain view links the ground to its entity, so it goes with the level.
  root.addComponent<EntityView>();
}

// The game's sun: a warm white directional light from the upper right, slanted down onto the
// box so the blocks' tops and sides shade apart. A plain view links it to its request, so a
// new lighting configuration replaces it.
void BuildDirectionalLight(engine::SceneObject& root) {
  engine::SceneObject& object = Child(root, "Light", math::Vec3(0.f));
  object.setLocalEulerAngles(kSunAngles);
  auto& light = object.addComponent<engine::Light>();
  light.setColor(kSunColor);
  light.setIntensity(kSunIntensity);
  root.addComponent<EntityView>();
}

void BuildCamera(engine::SceneObject& root) {
  engine::SceneObject& object = Child(root, "Camera", {0.f, 0.f, -16.f});
  auto& camera = object.addComponent<engine::Camera>();
  camera.setFieldOfView(50.f);
  camera.setBackgroundColor({0.45f, 0.66f, 0.92f, 1.f});
  root.addComponent<CustomCameraView>().Camera = &camera;
}

}  // namespace

std::shared_ptr<engine::Mesh> BlockMesh() {
  // Two steps across each rounded edge: 300 triangles a block, round under per-pixel light.
  static const auto mesh = engine::Mesh::RoundedCube({1.f, 1.f, 1.f}, 0.2f, 2);
  return mesh;
}

void Register(engine::Resources& resources) {
  resources.registerTemplate("BlockView", BuildBlock);
  resources.registerTemplate("TileView", BuildTile);
  resources.registerTemplate("BoxView", BuildBox);
  resources.registerTemplate("GroundView", BuildGround);
  resources.registerTemplate("Twinspot Camera", BuildCamera);
  BoostTemplates::Register(resources);
  resources.registerTemplate(kDirectionalLight, BuildDirectionalLight);
  for (int i = 0; i < kIconCount; ++i) resources.registerAsset<ui::Sprite>(IconName(i), IconAsset(i));
  resources.registerAsset<ui::Sprite>(kSameIcon, SameIconAsset());
  resources.registerAsset<ui::Sprite>(kBoostMatchIcon, BoostIconAsset(BoostIcon::Match));
  resources.registerAsset<ui::Sprite>(kBoostShuffleIcon, BoostIconAsset(BoostIcon::Shuffle));
  resources.registerAsset<ui::Sprite>(kBoostSameIcon, BoostIconAsset(BoostIcon::Same));
}

}  // namespace PuzzleTemplates
