// Bodies: the settling pile, kinematic and gravity switches, forces, lifetime, triggers.
#include "physics_fixture.h"

#include <glm/geometric.hpp>
#include <gmock/gmock.h>

#include <random>
#include <vector>

namespace {

using physicstest::PhysicsFixture;

class BodiesTest : public PhysicsFixture {};

TEST_F(BodiesTest, OneHundredFiftyBlocksComeToRestInsideTheBox) {
  const float half = 4.f;
  box(half, 40.f);
  std::mt19937 random(20261218);
  std::uniform_real_distribution<float> across(-half + 0.7f, half - 0.7f);
  std::uniform_real_distribution<float> angle(-20.f, 20.f);
  std::vector<physics::Rigidbody*> blocks;
  for (int i = 0; i < 150; ++i) {
    physics::Rigidbody& b = block("Block" + std::to_string(i), {across(random), 1.f + 0.8f * i, across(random)});
    b.sceneObject().setLocalEulerAngles({angle(random), angle(random), angle(random)});
    blocks.push_back(&b);
  }
  int asleep = 0;
  for (int second = 0; second < 30 && asleep < 150; ++second) {
    for (int i = 0; i < 50; ++i) m.frame(1.0 / 50.0);
    asleep = 0;
    for (auto* b : blocks) asleep += b->isSleeping() ? 1 : 0;
  }
  EXPECT_EQ(asleep, 150) << "the pile should rest";
  for (auto* b : blocks) {
    const math::Vec3 p = b->position();
    SCOPED_TRACE(b->sceneObject().name());
    EXPECT_GT(p.y, 0.4f);  // nothing sinks into the floor (a block's half size is 0.5)
    EXPECT_LT(std::abs(p.x), half);
    EXPECT_LT(std::abs(p.z), half);
    EXPECT_LT(glm::length(b->velocity()), 0.1f);
  }
}

TEST_F(BodiesTest, SwitchingKinematicAndGravityKeepsTheBodyWhereItWas) {
  physics::Rigidbody& body = block("Block", {0.f, 10.f, 0.f});
  steps(20);
  const math::Vec3 beforeSwitch = body.position();
  ASSERT_LT(beforeSwitch.y, 10.f);
  body.setIsKinematic(true);
  steps(1);
  EXPECT_EQ(body.position(), beforeSwitch);
  steps(50);
  EXPECT_EQ(body.position(), beforeSwitch);  // kinematic: gravity does not move it

  body.setIsKinematic(false);
  body.setUseGravity(false);
  body.setVelocity({0.f, 0.f, 0.f});
  steps(1);
  EXPECT_NEAR(glm::length(body.position() - beforeSwitch), 0.f, 1e-5f);
  steps(50);
  EXPECT_NEAR(glm::length(body.position() - beforeSwitch), 0.f, 1e-5f);

  body.setUseGravity(true);
  steps(10);
  EXPECT_LT(body.position().y, beforeSwitch.y - 0.01f);
  EXPECT_NEAR(body.position().x, beforeSwitch.x, 1e-5f);
}

TEST_F(BodiesTest, GameCodeMovingTheObjectTeleportsTheBody) {
  staticBox("Floor", {0.f, -0.5f, 0.f}, {10.f, 1.f, 10.f});
  physics::Rigidbody& body = block("Block", {0.f, 0.5f, 0.f});
  steps(100);
  body.sceneObject().setPosition({3.f, 5.f, 0.f});
  steps(1);
  EXPECT_NEAR(body.position().x, 3.f, 1e-4f);
  EXPECT_GT(body.position().y, 4.9f);
  steps(150);
  EXPECT_NEAR(body.position().y, 0.5f, 0.05f);  // fell again onto the floor
}

// A body under another body is carried when the step moves its carrier, as when game code
// moves it: the step after takes it up where its object now is.
TEST_F(BodiesTest, ABodyRidingOnAMovingBodyIsCarriedWithIt) {
  world->setGravity({0.f, 0.f, 0.f});
  engine::SceneObject& carrier = scene.create("Carrier");
  carrier.addComponent<physics::BoxCollider>(math::Vec3(1.f));
  auto& carrierBody = carrier.addComponent<physics::Rigidbody>();
  carrierBody.setIsKinematic(true);
  engine::SceneObject& rider = scene.create("Rider", &carrier);
  rider.setLocalPosition({0.f, 3.f, 0.f});
  rider.addComponent<physics::BoxCollider>(math::Vec3(1.f));
  rider.addComponent<physics::Rigidbody>().setIsKinematic(true);
  steps(2);
  for (int i = 1; i <= 20; ++i) {
    carrierBody.movePosition({0.2f * static_cast<float>(i), 0.f, 0.f});
    steps(1);
  }
  steps(2);
  EXPECT_NEAR(rider.position().x, 4.f, 1e-4f);
  // Rays from above meet the rider first: its Bullet body must be where its object is, up to
  // the last move (a box of half size 0.5 around x = 4, not 3.8).
  const auto hit = world->raycast({4.45f, 10.f, 0.f}, {0.f, -1.f, 0.f}, 100.f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(&hit->collider->sceneObject(), &rider) << "the rider's Bullet body went along";
  EXPECT_FALSE(world->raycast({3.45f, 10.f, 0.f}, {0.f, -1.f, 0.f}, 100.f).has_value());
}

TEST_F(BodiesTest, ADestroyedOrDeactivatedObjectLeavesNoBodyBehind) {
  staticBox("Floor", {0.f, -0.5f, 0.f}, {10.f, 1.f, 10.f});
  physics::Rigidbody& a = block("A", {0.f, 1.f, 0.f});
  physics::Rigidbody& b = block("B", {2.f, 1.f, 0.f});
  engine::SceneObject& child = scene.create("Tap", &b.sceneObject());
  child.addComponent<physics::BoxCollider>();
  m.frame(0.02);
  EXPECT_EQ(world->bodyCount(), 3u);  // the floor and two bodies (the child collider joins B)

  scene.destroy(&a.sceneObject());
  m.frame(0.02);
  EXPECT_EQ(world->bodyCount(), 2u);
  EXPECT_FALSE(world->raycast({0.f, 10.f, 0.f}, {0.f, -1.f, 0.f}, 100.f, physics::layerBit(0))->rigidbody());

  b.sceneObject().setActive(false);
  m.frame(0.02);
  EXPECT_EQ(world->bodyCount(), 1u);
  b.sceneObject().setActive(true);
  m.frame(0.02);
  EXPECT_EQ(world->bodyCount(), 2u);

  scene.destroy(&b.sceneObject());
  m.frame(0.02);
  EXPECT_EQ(world->bodyCount(), 1u);
}

TEST_F(BodiesTest, TheWorldEndingFirstLetsTheBodiesGo) {
  physics::Rigidbody& body = block("Block", {0.f, 1.f, 0.f});
  m.frame(0.02);
  world.reset();
  EXPECT_EQ(body.world(), nullptr);
  body.setVelocity({1.f, 0.f, 0.f});
  EXPECT_EQ(body.velocity(), math::Vec3(1.f, 0.f, 0.f));
  m.frame(0.02);
}

struct ForceCase {
  const char* name;
  physics::ForceMode mode;
  float mass;
  math::Vec3 force;
  math::Vec3 expected;  // velocity after one step, no gravity
};

TEST_F(BodiesTest, ForceModesChangeTheVelocityAsTheirArithmeticSays) {
  world->setGravity({0.f, 0.f, 0.f});
  const std::vector<ForceCase> cases = {
      {"velocity change ignores mass", physics::ForceMode::VelocityChange, 2.f, {3.f, 0.f, 0.f}, {3.f, 0.f, 0.f}},
      {"impulse divides by mass", physics::ForceMode::Impulse, 2.f, {3.f, 0.f, 0.f}, {1.5f, 0.f, 0.f}},
      {"force acts over one step", physics::ForceMode::Force, 2.f, {100.f, 0.f, 0.f}, {1.f, 0.f, 0.f}},
      {"acceleration ignores mass", physics::ForceMode::Acceleration, 2.f, {100.f, 0.f, 0.f}, {2.f, 0.f, 0.f}},
  };
  float x = 0.f;
  for (const ForceCase& c : cases) {
    SCOPED_TRACE(c.name);
    physics::Rigidbody& body = block(c.name, {x += 3.f, 0.f, 0.f});
    body.setMass(c.mass);
    body.addForce(c.force, c.mode);
    steps(1);
    EXPECT_NEAR(glm::length(body.velocity() - c.expected), 0.f, 1e-4f);
    steps(1);  // a force lasts one step only
    EXPECT_NEAR(glm::length(body.velocity() - c.expected), 0.f, 1e-4f);
  }
}

TEST_F(BodiesTest, AnExplosionPushesAwayWithLinearFalloffInsideItsRadius) {
  world->setGravity({0.f, 0.f, 0.f});
  struct Case {
    math::Vec3 position;
    float radius;
    math::Vec3 expected;
  };
  const std::vector<Case> cases = {
      {{5.f, 0.f, 0.f}, 25.f, {8.f, 0.f, 0.f}},  // 10 x (1 - 5/25)
      {{0.f, 0.f, -20.f}, 25.f, {0.f, 0.f, -2.f}},
      {{30.f, 0.f, 0.f}, 25.f, {0.f, 0.f, 0.f}},  // beyond the radius
      {{0.f, 50.f, 0.f}, 0.f, {0.f, 10.f, 0.f}},  // radius 0: full strength anywhere
  };
  for (const Case& c : cases) {
    physics::Rigidbody& body = block("Block", c.position);
    body.addExplosionForce(10.f, {0.f, 0.f, 0.f}, c.radius, 0.f, physics::ForceMode::VelocityChange);
    EXPECT_NEAR(glm::length(body.velocity() - c.expected), 0.f, 1e-4f) << c.position.x << "," << c.position.z;
  }
  // The default mode is a force: it needs a step and then gives strength x falloff x dt / mass.
  physics::Rigidbody& body = block("Spawned", {0.f, 5.f, 0.f});
  body.addExplosionForce(10.f, {0.f, 0.f, 0.f}, 25.f);
  steps(1);
  EXPECT_NEAR(body.velocity().y, 10.f * 0.8f * 0.02f, 1e-4f);
}

TEST_F(BodiesTest, AKinematicBodyMovedByTheStepPushesDynamicBodies) {
  staticBox("Floor", {0.f, -0.5f, 0.f}, {40.f, 1.f, 40.f});
  physics::Rigidbody& resting = block("Block", {0.f, 0.5f, 0.f});
  engine::SceneObject& stirrer = scene.create("Stirrer");
  stirrer.setPosition({-3.f, 0.5f, 0.f});
  stirrer.addComponent<physics::CapsuleCollider>(0.5f, 2.f, 1);
  physics::Rigidbody& paddle = stirrer.addComponent<physics::Rigidbody>();
  paddle.setIsKinematic(true);
  steps(150);
  ASSERT_TRUE(resting.isSleeping());
  // Along a path through the block, one physics move per step, as a tween would drive it.
  for (int i = 1; i <= 50; ++i) {
    paddle.movePosition({-3.f + 6.f * i / 50.f, 0.5f, 0.f});
    steps(1);
  }
  EXPECT_NEAR(paddle.position().x, 3.f, 1e-4f);
  EXPECT_GT(resting.position().x, 1.f);  // knocked along
}

// A block flying to the tray shrinks on the way: each step its object has a new scale (a new
// shape) and a new move target, and it follows the path step by step, not only once it stops
// shrinking.
TEST_F(BodiesTest, AKinematicBodyFollowsItsMovesWhileItsScaleChanges) {
  physics::Rigidbody& flyer = block("Flyer", {0.f, 0.f, 0.f});
  flyer.setIsKinematic(true);
  steps(1);
  for (int i = 1; i <= 20; ++i) {
    flyer.sceneObject().setLocalScale(math::Vec3(1.f - 0.01f * static_cast<float>(i)));
    flyer.movePosition({0.1f * static_cast<float>(i), 0.f, 0.f});
    steps(1);
    ASSERT_NEAR(flyer.position().x, 0.1f * static_cast<float>(i), 1e-4f) << "step " << i;
  }
}

TEST_F(BodiesTest, SwitchedOffCollidersLetBodiesFallThrough) {
  engine::SceneObject& floor = staticBox("Floor", {0.f, -0.5f, 0.f}, {10.f, 1.f, 10.f});
  physics::Rigidbody& body = block("Block", {0.f, 0.6f, 0.f});
  steps(30);
  EXPECT_NEAR(body.position().y, 0.5f, 0.05f);
  floor.getComponent<physics::BoxCollider>()->setEnabled(false);
  body.wakeUp();
  steps(30);
  EXPECT_LT(body.position().y, 0.f);
}

class CountingTrigger : public engine::Behaviour, public physics::ITriggerListener {
 public:
  std::vector<std::string> stays;
  void onTriggerStay(physics::Collider& other) override { stays.push_back(other.sceneObject().name()); }
};

TEST_F(BodiesTest, ATriggerReportsTheSolidCollidersInsideItEveryStep) {
  world->setGravity({0.f, 0.f, 0.f});
  engine::SceneObject& volume = scene.create("Field");
  volume.setPosition({0.f, 0.f, 0.f});
  volume.addComponent<physics::BoxCollider>(math::Vec3(4.f)).setIsTrigger(true);
  auto& listener = volume.addComponent<CountingTrigger>();
  block("Inside", {1.f, 0.f, 1.5f});
  block("Outside", {6.f, 0.f, 0.f});
  staticBox("Wall", {-1.f, 1.5f, 0.f}, {1.f, 1.f, 1.f});  // solid static colliders count too
  steps(3);
  EXPECT_THAT(listener.stays, ::testing::UnorderedElementsAre("Inside", "Wall", "Inside", "Wall", "Inside", "Wall"));
  // A trigger takes part in no collision: the body passes through.
  listener.stays.clear();
  physics::Rigidbody& mover = *scene.find("Outside")->getComponent<physics::Rigidbody>();
  mover.setVelocity({-50.f, 0.f, 0.f});
  steps(8);
  EXPECT_LT(mover.position().x, -1.f);
  EXPECT_THAT(listener.stays, ::testing::Contains("Outside"));
}

// A trigger nobody listens to still follows its body for queries; a listener added later
// hears from the next step on.
TEST_F(BodiesTest, ATriggerWithoutListenersFollowsItsBodyAndReportsOnceOneJoins) {
  world->setGravity({0.f, 0.f, 0.f});
  engine::SceneObject& carrier = scene.create("Carrier");
  auto& body = carrier.addComponent<physics::Rigidbody>();
  body.setIsKinematic(true);
  engine::SceneObject& tap = scene.create("Tap", &carrier);
  tap.addComponent<physics::BoxCollider>(math::Vec3(1.f)).setIsTrigger(true);
  staticBox("Wall", {5.f, 0.f, 0.f}, {1.f, 1.f, 1.f});
  steps(2);
  carrier.setPosition({5.f, 0.f, -3.f});
  steps(2);
  const auto hit = world->raycast({5.f, 0.f, -10.f}, {0.f, 0.f, 1.f}, 100.f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(&hit->collider->sceneObject(), &tap) << "the trigger moved with its body";
  auto& listener = tap.addComponent<CountingTrigger>();
  steps(1);
  EXPECT_THAT(listener.stays, ::testing::IsEmpty()) << "the wall is out of reach";
  carrier.setPosition({5.f, 0.f, 0.f});
  steps(2);
  EXPECT_THAT(listener.stays, ::testing::ElementsAre("Wall", "Wall"));
}

}  // namespace
