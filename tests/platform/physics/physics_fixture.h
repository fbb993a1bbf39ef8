#pragma once
// An engine on a manual clock with a Bullet world attached, and builders for the scenes the
// tests use: a box of static walls and blocks (unit boxes with a body).
#include "../engine/engine_test_util.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace physicstest {

class PhysicsFixture : public ::testing::Test {
 protected:
  enginetest::ManualEngine m;
  enginetest::LogCapture logs;
  std::unique_ptr<physics::World> world = physics::makeBulletWorld();
  engine::Scene& scene = m.engine.scene();

  PhysicsFixture() { world->attach(m.engine); }
  ~PhysicsFixture() override {
    if (world) world->detach();
  }

  engine::SceneObject& staticBox(const std::string& name, const math::Vec3& position, const math::Vec3& size,
                                 int layer = 0) {
    engine::SceneObject& o = scene.create(name);
    o.setLayer(layer);
    o.setPosition(position);
    o.addComponent<physics::BoxCollider>(size);
    return o;
  }

  physics::Rigidbody& block(const std::string& name, const math::Vec3& position, int layer = 0,
                            const math::Vec3& size = math::Vec3(1.f)) {
    engine::SceneObject& o = scene.create(name);
    o.setLayer(layer);
    o.setPosition(position);
    o.addComponent<physics::BoxCollider>(size);
    return o.addComponent<physics::Rigidbody>();
  }

  // A floor with its top at y = 0 and four walls around [-half, half] in x and z.
  void box(float half, float wallHeight = 20.f) {
    staticBox("Floor", {0.f, -0.5f, 0.f}, {2.f * half + 2.f, 1.f, 2.f * half + 2.f});
    staticBox("Left", {-half - 0.5f, wallHeight * 0.5f, 0.f}, {1.f, wallHeight, 2.f * half + 2.f});
    staticBox("Right", {half + 0.5f, wallHeight * 0.5f, 0.f}, {1.f, wallHeight, 2.f * half + 2.f});
    staticBox("Back", {0.f, wallHeight * 0.5f, -half - 0.5f}, {2.f * half + 2.f, wallHeight, 1.f});
    staticBox("Front", {0.f, wallHeight * 0.5f, half + 0.5f}, {2.f * half + 2.f, wallHeight, 1.f});
  }

  void steps(int n) {
    for (int i = 0; i < n; ++i) world->step();
  }
};

}  // namespace physicstest
