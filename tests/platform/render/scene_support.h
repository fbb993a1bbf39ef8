/*
 * Holds an engine on a manual clock and offers helpers that each create a scene object, place it,
 * attach its component and return that component for further setup. Render settings are shared
 * state outside the engine, so the fixture resets them at both ends of its life to keep one test's
 * fog or light out of the next. Objects belong to the fixture's scene, so the returned references
 * must not outlive it.
 */
#pragma once
// Scenes the renderer tests share: a camera, a light and a board of rounded blocks with
// icon sprites, built on a fresh engine.
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderers.h"
#include "platform/ui/graphic.h"

#include <memory>

namespace rendertest {

class SceneFixture {
 public:
  SceneFixture() : engine_(engine::EngineOptions{std::make_shared<engine::ManualClock>()}) {
    engine::RenderSettings::Reset();
  }
  ~SceneFixture() { engine::RenderSettings::Reset(); }

  engine::Engine& engine() { return engine_; }
  engine::Scene& scene() { return engine_.scene(); }

  engine::Camera& AddCamera(math::Vec3 position, bool orthographic = false) {
    auto& object = scene().create("Camera");
    object.setPosition(position);
    auto& camera = object.addComponent<engine::Camera>();
    camera.setOrthographic(orthographic);
    return camera;
  }

  engine::Light& AddLight(math::Vec3 eulerDegrees) {
    auto& object = scene().create("Light");
    object.setLocalEulerAngles(eulerDegrees);
    return object.addComponent<engine::Light>();
  }

  // The position is local: relative to `parent` when one is given. Mesh and material are shared
  // pointers, so many objects can use the same ones.
  engine::MeshRenderer& AddMesh(const std::shared_ptr<const engine::Mesh>& mesh,
                                const std::shared_ptr<engine::Material>& material, math::Vec3 position,
                                engine::SceneObject* parent = nullptr) {
    auto& object = scene().create("Mesh", parent);
    object.setLocalPosition(position);
    object.addComponent<engine::MeshFilter>().setMesh(mesh);
    auto& r = object.addComponent<engine::MeshRenderer>();
    r.setMaterial(material);
    return r;
  }

  engine::SpriteRenderer& AddSprite(const std::shared_ptr<const ui::Sprite>& sprite, math::Vec3 position,
                                    engine::SceneObject* parent = nullptr) {
    auto& object = scene().create("Sprite", parent);
    object.setLocalPosition(position);
    auto& r = object.addComponent<engine::SpriteRenderer>();
    r.setSprite(sprite);
    return r;
  }

 private:
  engine::Engine engine_;
};

// Builds the sprite by hand, without loading anything from the resources. The pivot is in pixels,
// at the centre: (50, 50) for the default size.
inline std::shared_ptr<ui::Sprite> CircleSprite(float pixels = 100.f) {
  auto s = std::make_shared<ui::Sprite>();
  s->name = "UI/Circle";
  s->size = {pixels, pixels};
  s->pivot = s->size * 0.5f;
  return s;
}

}  // namespace rendertest
