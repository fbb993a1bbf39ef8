/*
 * Fills a caller's SceneFixture with a fixed scene, the same on each call, so that separate runs
 * draw the same thing. Built-in sprites are registered first, since the icons and the canvas load
 * them by name. The solid objects then go in through the fixture's helpers, and the UI is built
 * directly under one canvas root. Meshes, materials and sprites are shared between objects, with
 * colour varied per object.
 */
#pragma once
// A scene the size of a full level: 150 rounded blocks in eight colours with an icon quad on
// each, the box (floor and walls), 10 tray slots, a light, and a UI canvas of about 60
// elements (images, filled images and labels). The renderer's allocation test and its
// benchmark draw it.
#include "platform/render/particles.h"
#include "platform/render/textures.h"
#include "platform/ui/assets.h"
#include "platform/ui/canvas.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "scene_support.h"

#include <string>

namespace rendertest {

inline void BuildLevelScene(SceneFixture& f) {
  render::registerBuiltinSprites(f.engine().resources());
  // These settings live outside the engine. The fixture resets them when it is built and
  // destroyed, so they must be set after its construction and last until it goes.
  engine::RenderSettings& s = engine::RenderSettings::current();
  s.ambientLight = {0.45f, 0.45f, 0.5f, 1};
  s.fog = true;
  s.fogMode = engine::FogMode::Linear;
  s.fogStartDistance = 20;
  s.fogEndDistance = 60;
  f.AddCamera({0, -3, -22});
  f.AddLight({50, -30, 0});

  const math::Color colors[8] = {{0.95f, 0.35f, 0.3f, 1}, {0.3f, 0.6f, 0.95f, 1}, {0.35f, 0.85f, 0.45f, 1},
                                 {0.98f, 0.8f, 0.25f, 1}, {0.7f, 0.45f, 0.9f, 1}, {0.98f, 0.55f, 0.2f, 1},
                                 {0.3f, 0.85f, 0.85f, 1}, {0.9f, 0.45f, 0.7f, 1}};
  auto cube = engine::Mesh::RoundedCube({1, 1, 1}, 0.15f, 3);
  auto lit = engine::Material::Lit({1, 1, 1, 1});
  // Copied, so that the new pixelsPerUnit stays off the sprite the canvas loads below under the
  // same name.
  auto icon = std::make_shared<ui::Sprite>(*ui::loadSprite(f.engine().resources(), "UI/Circle"));
  icon->pixelsPerUnit = 200;
  // Ten columns, five rows, three layers at a pitch of 1.1: i = 73 is column 3, row 2, layer 1,
  // placed at (-1.65, 1.1, 1.1).
  for (int i = 0; i < 150; ++i) {
    const float x = static_cast<float>(i % 10) - 4.5f, y = static_cast<float>((i / 10) % 5) - 1.f;
    auto& block = f.AddMesh(cube, lit, {x * 1.1f, y * 1.1f, static_cast<float>(i / 50) * 1.1f});
    engine::MaterialPropertyBlock mpb;
    mpb.SetColor(engine::ShaderProperties::BaseColor(), colors[i % 8]);
    block.SetPropertyBlock(mpb);
    // A child of the block, 0.01 in front of its face at z = -0.5, so that the two do not lie in
    // one plane.
    f.AddSprite(icon, {0, 0, -0.51f}, &block.sceneObject()).setColor({1, 1, 1, 0.9f});
  }
  auto box = engine::Mesh::Box();
  auto boxMaterial = engine::Material::Lit({0.55f, 0.4f, 0.3f, 1});
  f.AddMesh(box, boxMaterial, {0, -4, 2}).sceneObject().setLocalScale({14, 0.5f, 6});
  f.AddMesh(box, boxMaterial, {-7, 0, 2}).sceneObject().setLocalScale({0.5f, 8, 6});
  f.AddMesh(box, boxMaterial, {7, 0, 2}).sceneObject().setLocalScale({0.5f, 8, 6});
  auto slotMaterial = engine::Material::Lit({0.9f, 0.9f, 0.95f, 1});
  for (int i = 0; i < 10; ++i) {
    f.AddMesh(box, slotMaterial, {static_cast<float>(i) - 4.5f, -7.5f, 1.25f})
        .sceneObject()
        .setLocalScale({0.9f, 0.9f, 0.2f});
  }
  auto& sparks = f.scene().create("Sparks").addComponent<engine::ParticleSystem>();
  sparks.Emit(30);

  auto& root = ui::createUiObject(f.scene(), "Canvas", nullptr);
  root.sceneObject().addComponent<ui::Canvas>();
  auto rounded = ui::loadSprite(f.engine().resources(), "UI/RoundedRect");
  auto circle = ui::loadSprite(f.engine().resources(), "UI/Circle");
  // Three graphics per button make the 60 elements. Button 7 is column 2, row 1, at (460, 220);
  // the pitch of 200 by 120 leaves gaps of 20.
  for (int i = 0; i < 20; ++i) {
    auto& button = ui::createUiObject(f.scene(), "Button", &root.sceneObject());
    button.setAnchors({0, 0}, {0, 0});
    button.setAnchoredPosition({60.f + static_cast<float>(i % 5) * 200.f, 100.f + static_cast<float>(i / 5) * 120.f});
    button.setSizeDelta({180, 100});
    auto& image = button.sceneObject().addComponent<ui::Image>();
    image.setSprite(rounded);
    image.setType(ui::Image::Type::Sliced);
    auto& fillRect = ui::createUiObject(f.scene(), "Fill", &button.sceneObject());
    fillRect.setSizeDelta({60, 60});
    auto& fill = fillRect.sceneObject().addComponent<ui::Image>();
    fill.setSprite(circle);
    fill.setType(ui::Image::Type::Filled);
    // Runs from 0.25 to 0.82, so no fill is empty or whole.
    fill.setFillAmount(0.25f + 0.03f * static_cast<float>(i));
    auto& labelRect = ui::createUiObject(f.scene(), "Label", &button.sceneObject());
    labelRect.setAnchors({0, 0}, {1, 1});
    auto& label = labelRect.sceneObject().addComponent<ui::Label>();
    label.setText("Boost <b>" + std::to_string(i) + "</b>");
    label.setFontSize(28);
  }
}

}  // namespace rendertest
