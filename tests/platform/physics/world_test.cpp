// The world's fixed step, its listeners, gravity settings and the null world.
#include "physics_fixture.h"
#include "platform/physics/null_world.h"

#include <glm/geometric.hpp>
#include <gmock/gmock.h>

#include <vector>

namespace {

using physicstest::PhysicsFixture;

// Checks how a physics world turns frame time into fixed steps, calls listeners, keeps its
// settings and filters collisions by layer, then how a world without simulation behaves. Tests on
// this class work through the fixture's engine, world and log; calling steps() or running engine
// frames moves the bodies, and results are read back from the same objects. The null world tests
// build their own engine, because they need one with a different world attached or with none.
class WorldTest : public PhysicsFixture {};

// The two lists run in parallel: steps[i] is the count expected from frames[i], so steps needs at
// least as many entries as frames.
struct StepCase {
  std::vector<float> frames;  // scaled frame times fed one by one
  std::vector<int> steps;     // steps each frame runs
};

TEST_F(WorldTest, FrameTimeIsSpentInFixedStepsWithACapPerFrame) {
  const std::vector<StepCase> cases = {
      {{0.05f, 0.01f}, {2, 1}},            // 0.04 spent, 0.01 carried, then 0.02 is due
      {{0.01f, 0.01f, 0.01f}, {0, 1, 0}},  // steps of 1/50 s whatever the frame rate
      {{1.0f, 0.02f}, {4, 1}},             // at most four per frame; the rest is dropped
      {{-1.f, 0.f, 0.02f}, {0, 0, 1}},     // no time runs backwards
  };
  for (const StepCase& c : cases) {
    // A fresh world for each case keeps time carried over from one case out of the next. In the
    // 1.0 case the following 0.02 frame must run one step; had the excess been kept, it would run
    // four again.
    auto w = physics::makeBulletWorld();
    for (std::size_t i = 0; i < c.frames.size(); ++i)
      EXPECT_EQ(w->advance(c.frames[i]), c.steps[i]) << "frame " << i << " of case starting " << c.frames[0];
  }
}

TEST_F(WorldTest, TheEngineFrameStepsTheWorldWithScaledTime) {
  int steps = 0;
  m.frame(0.0);  // the engine's first frame has no frame time
  world->onStep([&] { ++steps; });
  for (int i = 0; i < 50; ++i) m.frame(1.0 / 50.0);
  EXPECT_EQ(steps, 50);
  m.engine.time().setTimeScale(0.5f);
  // At half scale each frame brings 0.01 s, so a 0.02 s step falls due every second frame: 25
  // more, 75 in total.
  for (int i = 0; i < 50; ++i) m.frame(1.0 / 50.0);
  EXPECT_EQ(steps, 75);
  world->detach();
  m.frame(1.0);
  EXPECT_EQ(steps, 75);
}

TEST_F(WorldTest, StepListenersRunBeforeTheSimulationAndClampTheSpeed) {
  physics::Rigidbody& body = block("Fast", {0.f, 100.f, 0.f});
  world->setGravity({0.f, 0.f, 0.f});
  // The starting speed is 50 (a 30-40-50 triangle). If the listener ran after the simulation, the
  // first step alone would cover 1 unit and the total would be 2.35, not 1.5.
  body.setVelocity({30.f, 0.f, 40.f});
  float largest = 0.f;
  world->onStep([&] {
    if (glm::length(body.velocity()) > 7.5f) body.setVelocity(glm::normalize(body.velocity()) * 7.5f);
  });
  const math::Vec3 start = body.position();
  steps(10);
  largest = glm::length(body.velocity());
  EXPECT_NEAR(largest, 7.5f, 1e-3f);
  // Every step moved at the clamped speed: ten steps of 0.02 s at 7.5 units per second.
  EXPECT_NEAR(glm::length(body.position() - start), 1.5f, 1e-3f);
}

TEST_F(WorldTest, GravitySettingsAndBadValues) {
  world->setGravity({0.f, -20.f, 0.f});
  world->setGravity2D({1.f, -3.f});
  EXPECT_EQ(world->gravity(), math::Vec3(0.f, -20.f, 0.f));
  EXPECT_EQ(world->gravity2D(), math::Vec2(1.f, -3.f));
  physics::Rigidbody& body = block("Faller", {0.f, 10.f, 0.f});
  steps(50);  // one second of free fall
  EXPECT_NEAR(body.velocity().y, -20.f, 0.05f);

  world->setFixedDeltaTime(0.f);
  world->setMaxStepsPerFrame(0);
  EXPECT_FLOAT_EQ(world->fixedDeltaTime(), 1.f / 50.f);
  EXPECT_EQ(world->maxStepsPerFrame(), 4);
  world->ignoreLayerCollision(32, 0);
  // One error for each refused call: the zero step, the zero cap and layer 32. The count spans the
  // whole test, so the valid settings above must log none.
  EXPECT_EQ(logs.count(engine::LogLevel::Error), 3u);
}

TEST_F(WorldTest, TheCollisionMatrixIsSymmetricAndDefaultsToAll) {
  EXPECT_EQ(world->collisionMask(5), physics::kAllLayers);
  world->ignoreLayerCollision(3, 12);
  EXPECT_TRUE(world->getIgnoreLayerCollision(12, 3));
  EXPECT_FALSE(world->layersCollide(3, 12));
  EXPECT_TRUE(world->layersCollide(3, 11));
  // Passing false restores the pair, here named in the opposite order from the call that ignored
  // it.
  world->ignoreLayerCollision(12, 3, false);
  EXPECT_TRUE(world->layersCollide(3, 12));
}

TEST_F(WorldTest, IgnoredLayersPassThroughEachOther) {
  // The floor's top is at y = 0, so a one-unit block resting on it has its centre at 0.5.
  staticBox("Floor", {0.f, -0.5f, 0.f}, {10.f, 1.f, 10.f}, 4);
  physics::Rigidbody& ghost = block("Ghost", {-2.f, 2.f, 0.f}, 3);
  physics::Rigidbody& solid = block("Solid", {2.f, 2.f, 0.f}, 5);
  world->ignoreLayerCollision(3, 4);
  steps(100);
  EXPECT_LT(ghost.position().y, -5.f);
  EXPECT_NEAR(solid.position().y, 0.5f, 0.05f);
}

TEST(NullWorldTest, NothingMovesAndCastsHitNothing) {
  enginetest::ManualEngine m;
  physics::NullWorld world;
  world.attach(m.engine);
  engine::SceneObject& o = m.engine.scene().create("Block");
  o.setPosition({1.f, 2.f, 3.f});
  o.addComponent<physics::BoxCollider>();
  auto& body = o.addComponent<physics::Rigidbody>();
  body.setVelocity({0.f, 5.f, 0.f});
  body.addForce({1.f, 0.f, 0.f}, physics::ForceMode::VelocityChange);
  body.addForce({100.f, 0.f, 0.f});  // a force needs a simulation
  for (int i = 0; i < 30; ++i) m.frame();
  EXPECT_EQ(o.position(), math::Vec3(1.f, 2.f, 3.f));
  // The velocity change adds (1, 0, 0) to the set (0, 5, 0) at once, while the plain force leaves
  // no trace.
  EXPECT_EQ(body.velocity(), math::Vec3(1.f, 5.f, 0.f));
  // The ray starts straight above the block and points down at it, so a miss shows that colliders
  // are not consulted.
  EXPECT_FALSE(world.raycast({1.f, 10.f, 3.f}, {0.f, -1.f, 0.f}).has_value());
  EXPECT_TRUE(world.capsuleCastAll({1.f, 2.f, 2.f}, {1.f, 2.f, 4.f}, 1.f, {0.f, 0.f, 1.f}, 1.f).empty());
  EXPECT_EQ(world.bodyCount(), 1u);
  EXPECT_EQ(&physics::World::of(&m.engine), &world);
  world.detach();
}

TEST(NullWorldTest, AnEngineWithoutAWorldGetsTheSharedNullWorld) {
  enginetest::ManualEngine m;
  physics::World& shared = physics::World::of(&m.engine);
  EXPECT_EQ(&shared, &physics::World::of(nullptr));
  engine::SceneObject& o = m.engine.scene().create("Block");
  auto& body = o.addComponent<physics::Rigidbody>();
  EXPECT_EQ(body.world(), &shared);
  m.engine.scene().destroy(&o);
  m.frame();
  // The shared world outlives this engine, so a body left registered by any test in the process
  // would show up in this count.
  EXPECT_EQ(shared.bodyCount(), 0u);
}

}  // namespace
