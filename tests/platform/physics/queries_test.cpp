// Rays and capsule casts: nearest hits, layer masks per collider, overlaps at the start, and
// the neighbour push that a flying block makes through them.
#include "physics_fixture.h"

#include <glm/geometric.hpp>
#include <gmock/gmock.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

using physicstest::PhysicsFixture;

constexpr int kTapLayer = 12;
constexpr physics::LayerMask kTapMask = 4096;

class QueriesTest : public PhysicsFixture {
 protected:
  // A stack of three blocks on the tap layer with a roof block on layer 5 above them.
  void stack() {
    staticBox("Floor", {0.f, -0.5f, 0.f}, {10.f, 1.f, 10.f}, 0);
    for (int i = 0; i < 3; ++i) block("Block" + std::to_string(i), {0.f, 0.5f + 1.0f * i, 0.f}, kTapLayer);
    staticBox("Roof", {0.f, 6.f, 0.f}, {10.f, 0.2f, 10.f}, 5);
  }
};

TEST_F(QueriesTest, ARayFromTheCameraHitsTheTopBlockAndTheMaskSkipsOtherLayers) {
  stack();
  steps(30);
  const math::Vec3 camera(0.f, 20.f, -10.f);
  const math::Vec3 towardsTop = scene.find("Block2")->position() - camera;
  struct Case {
    physics::LayerMask mask;
    const char* expected;  // null: no hit
  };
  const std::vector<Case> cases = {
      {physics::kAllLayers, "Roof"},
      {kTapMask, "Block2"},
      {physics::layerBit(7), nullptr},
      {physics::layerBit(0) | physics::layerBit(5), "Roof"},
  };
  for (const Case& c : cases) {
    auto hit = world->raycast(camera, towardsTop, 1000.f, c.mask);
    SCOPED_TRACE(c.mask);
    if (!c.expected) {
      EXPECT_FALSE(hit.has_value());
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider->sceneObject().name(), c.expected);
    EXPECT_NEAR(glm::length(hit->point - (camera + glm::normalize(towardsTop) * hit->distance)), 0.f, 1e-3f);
  }
  auto top = world->raycast(camera, towardsTop, 1000.f, kTapMask);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->rigidbody(), scene.find("Block2")->getComponent<physics::Rigidbody>());
  EXPECT_GT(glm::dot(top->normal, -glm::normalize(towardsTop)), 0.f);
  // Too short a ray reaches nothing.
  EXPECT_FALSE(world->raycast(camera, towardsTop, 5.f, kTapMask));
}

TEST_F(QueriesTest, TheTopBlockOfThePileIsWhatARayFromAboveHits) {
  box(3.f);
  std::vector<physics::Rigidbody*> blocks;
  for (int i = 0; i < 40; ++i)
    blocks.push_back(&block("B" + std::to_string(i), {-2.f + (i % 5), 1.f + 1.1f * i, -2.f + (i % 4)}, kTapLayer));
  for (int i = 0; i < 400; ++i) world->step();
  auto top = *std::max_element(blocks.begin(), blocks.end(),
                               [](auto* a, auto* b) { return a->position().y < b->position().y; });
  const math::Vec3 p = top->position();
  auto hit = world->raycast(p + math::Vec3(0.f, 30.f, 0.f), {0.f, -1.f, 0.f}, 1000.f, kTapMask);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->rigidbody(), top);
}

TEST_F(QueriesTest, EachColliderOfABodyIsTestedOnItsOwnLayer) {
  // A block whose tap collider is a child object on the tap layer, the body's own on layer 8.
  physics::Rigidbody& body = block("Block", {0.f, 0.f, 0.f}, 8);
  body.setUseGravity(false);
  engine::SceneObject& tap = scene.create("Tap", &body.sceneObject());
  tap.setLayer(kTapLayer);
  tap.setLocalPosition({0.f, 2.f, 0.f});
  tap.addComponent<physics::BoxCollider>();
  auto hit = world->raycast({0.f, 10.f, 0.f}, {0.f, -1.f, 0.f}, 100.f, physics::layerBit(8));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->sceneObject().name(), "Block");
  EXPECT_NEAR(hit->point.y, 0.5f, 1e-3f);
  hit = world->raycast({0.f, 10.f, 0.f}, {0.f, -1.f, 0.f}, 100.f, kTapMask);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->sceneObject().name(), "Tap");
  EXPECT_EQ(hit->rigidbody(), &body);
  // Moving the tap object off the tap layer takes it out of the mask at once.
  tap.setLayer(0);
  EXPECT_FALSE(world->raycast({0.f, 10.f, 0.f}, {0.f, -1.f, 0.f}, 100.f, kTapMask));
  // A switched-off collider is not hit; switched on, it is again.
  tap.setLayer(kTapLayer);
  tap.getComponent<physics::BoxCollider>()->setEnabled(false);
  EXPECT_FALSE(world->raycast({0.f, 10.f, 0.f}, {0.f, -1.f, 0.f}, 100.f, kTapMask));
  tap.getComponent<physics::BoxCollider>()->setEnabled(true);
  EXPECT_TRUE(world->raycast({0.f, 10.f, 0.f}, {0.f, -1.f, 0.f}, 100.f, kTapMask));
}

TEST_F(QueriesTest, TriggersAreHitUnlessTheQueryIgnoresThem) {
  engine::SceneObject& field = staticBox("Field", {0.f, 0.f, 0.f}, {2.f, 2.f, 2.f});
  field.getComponent<physics::BoxCollider>()->setIsTrigger(true);
  EXPECT_TRUE(world->raycast({0.f, 5.f, 0.f}, {0.f, -1.f, 0.f}));
  EXPECT_FALSE(
      world->raycast({0.f, 5.f, 0.f}, {0.f, -1.f, 0.f}, 100.f, physics::kAllLayers, physics::QueryTriggers::Ignore));
}

TEST_F(QueriesTest, ACapsuleCastFindsWhatItOverlapsAtTheStartAndWhatItMeets) {
  world->setGravity({0.f, 0.f, 0.f});
  block("Overlapped", {0.3f, 0.f, 0.f}, kTapLayer);  // inside the capsule where it starts
  block("Ahead", {0.f, 0.f, 3.2f}, kTapLayer);       // met after 0.7 of the sweep (its face at 2.7)
  block("Aside", {3.f, 0.f, 0.f}, kTapLayer);        // never met
  block("OtherLayer", {-0.3f, 0.f, 0.f}, 8);         // overlapped, but not on the mask
  const math::Vec3 b(0.f, 0.f, 0.f);
  const math::Vec3 forward(0.f, 0.f, 1.f);
  auto hits = world->capsuleCastAll(b - 1.5f * forward, b + 1.5f * forward, 0.5f, forward, 1.f, kTapMask);
  std::vector<std::string> names;
  for (const auto& h : hits) names.push_back(h.collider->sceneObject().name());
  ASSERT_THAT(names, ::testing::ElementsAre("Overlapped", "Ahead"));
  EXPECT_EQ(hits[0].distance, 0.f);
  EXPECT_EQ(hits[0].normal, -forward);
  EXPECT_NEAR(hits[1].distance, 0.7f, 0.02f);
  // With every layer the block on layer 8 is found too; with no direction only overlaps count.
  EXPECT_EQ(world->capsuleCastAll(b - 1.5f * forward, b + 1.5f * forward, 0.5f, forward, 1.f).size(), 3u);
  EXPECT_EQ(world->capsuleCastAll(b - 1.5f * forward, b + 1.5f * forward, 0.5f, math::Vec3(0.f), 1.f, kTapMask).size(),
            1u);
}

// The flying block's neighbour push: for each hit that has a body, d = the unit vector from
// the block to it, s = the squared x-y distance clamped to at least 0.1,
// k = clamp((1 / s x 0.3 + 0.7) x 10, 0, 10), and d x k is added to its velocity at once.
void pushNeighbours(physics::World& world, const math::Vec3& b) {
  const math::Vec3 forward(0.f, 0.f, 1.f);
  for (const physics::RaycastHit& hit :
       world.capsuleCastAll(b - 1.5f * forward, b + 1.5f * forward, 0.5f, forward, 1.f, kTapMask)) {
    physics::Rigidbody* other = hit.rigidbody();
    if (!other) continue;
    const math::Vec3 to = other->position() - b;
    const math::Vec3 d = glm::normalize(to);
    const float s = std::clamp(to.x * to.x + to.y * to.y, 0.1f, std::numeric_limits<float>::max());
    const float k = std::clamp((1.f / s * 0.3f + 0.7f) * 10.f, 0.f, 10.f);
    other->addForce(d * k, physics::ForceMode::VelocityChange);
  }
}

TEST_F(QueriesTest, TheNeighbourPushChangesEachNeighboursVelocityByTheFormula) {
  world->setGravity({0.f, 0.f, 0.f});
  struct Case {
    const char* name;
    math::Vec3 position;
    math::Vec3 size;
    float k;
  };
  // 0.5 away: 10 x (0.3 / 0.25 + 0.7) = 19, clamped to 10. 2 away (a wide block that still
  // reaches the capsule): 10 x (0.3 / 4 + 0.7) = 7.75.
  const std::vector<Case> cases = {
      {"Near", {0.5f, 0.f, 0.f}, math::Vec3(1.f), 10.f},
      {"Far", {0.f, 2.f, 0.f}, {1.f, 3.2f, 1.f}, 7.75f},
  };
  std::vector<physics::Rigidbody*> bodies;
  for (const Case& c : cases) bodies.push_back(&block(c.name, c.position, kTapLayer, c.size));
  const math::Vec3 flying(0.f, 0.f, 0.f);
  pushNeighbours(*world, flying);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const math::Vec3 expected = glm::normalize(cases[i].position - flying) * cases[i].k;
    EXPECT_NEAR(glm::length(bodies[i]->velocity() - expected), 0.f, 1e-4f);
  }
}

}  // namespace

namespace {

// Blocks built as the game builds them: a body with its box and a tap trigger on a child on
// the tap layer. The tap targets serve queries only; they must still be found where the step
// left their bodies, and a collider's centre must still count when the body has one box.
TEST_F(QueriesTest, TapTriggersAndCentredOrOffsetBoxesAreFoundWhereTheStepLeftThem) {
  staticBox("Floor", {0.f, -0.5f, 0.f}, {20.f, 1.f, 20.f}, 0);
  struct Case {
    const char* name;
    math::Vec3 start;
    math::Vec3 centre;  // of the body's box, on the body's own object
  };
  const Case cases[] = {{"Centred", {-3.f, 4.f, 0.f}, {0.f, 0.f, 0.f}}, {"Offset", {3.f, 4.f, 0.f}, {1.f, 0.f, 0.f}}};
  std::vector<engine::SceneObject*> taps;
  for (const Case& c : cases) {
    engine::SceneObject& root = scene.create(c.name);
    root.setPosition(c.start);
    root.addComponent<physics::Rigidbody>();
    root.addComponent<physics::BoxCollider>(math::Vec3(0.96f)).setCenter(c.centre);
    engine::SceneObject& tap = scene.create("Tap", &root);
    tap.setLayer(kTapLayer);
    tap.setLocalPosition(c.centre);
    tap.addComponent<physics::BoxCollider>(math::Vec3(1.f)).setIsTrigger(true);
    taps.push_back(&tap);
  }
  steps(1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const math::Vec3 at = taps[i]->position();
    const auto hit = world->raycast({at.x, 10.f, at.z}, {0.f, -1.f, 0.f}, 100.f, kTapMask);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->point.y, at.y + 0.5f, 0.01f) << cases[i].name << " before the fall";
  }
  steps(150);  // they fall onto the floor and rest there
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const math::Vec3 at = taps[i]->position();
    EXPECT_NEAR(at.y, 0.52f, 0.05f) << "the box rests on the floor at its own centre";
    const auto hit = world->raycast({at.x, 10.f, at.z}, {0.f, -1.f, 0.f}, 100.f, kTapMask);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(&hit->collider->sceneObject(), taps[i]);
    EXPECT_NEAR(hit->point.y, at.y + 0.5f, 0.01f) << "the tap box's top";
    EXPECT_FALSE(world->raycast({at.x + 1.5f, 10.f, at.z}, {0.f, -1.f, 0.f}, 100.f, kTapMask).has_value());
    const auto swept = world->capsuleCastAll(at - math::Vec3(0.f, 0.f, 3.f), at - math::Vec3(0.f, 0.f, 2.f), 0.3f,
                                             {0.f, 0.f, 1.f}, 2.f, kTapMask);
    ASSERT_EQ(swept.size(), 1u);
    EXPECT_EQ(&swept[0].collider->sceneObject(), taps[i]);
    EXPECT_EQ(swept[0].rigidbody(), taps[i]->parent()->getComponent<physics::Rigidbody>());
  }
  // A tap target made solid leaves the queries-only world, joins its body and collides: a
  // block dropped on it comes to rest on top of it.
  const math::Vec3 at = taps[0]->position();
  taps[0]->getComponent<physics::BoxCollider>()->setIsTrigger(false);
  taps[0]->setLocalPosition({0.f, 1.f, 0.f});
  EXPECT_EQ(world->raycast({at.x, 10.f, at.z}, {0.f, -1.f, 0.f}, 100.f, kTapMask, physics::QueryTriggers::Ignore)
                .value_or(physics::RaycastHit{})
                .collider,
            taps[0]->getComponent<physics::BoxCollider>());
  physics::Rigidbody& dropped = block("Dropped", {at.x, 6.f, at.z});
  steps(150);
  EXPECT_NEAR(dropped.position().y, at.y + 1.5f + 0.5f, 0.1f);
}

}  // namespace
