// A box holding 150 dynamic rounded blocks (unit boxes, Bullet's rounded margin): the CPU
// time of one physics step while the pile falls and once it rests, and of the queries the
// puzzle makes among the resting pile (the tap ray, the neighbour-push capsule cast).
//
// BM_LevelPile*: the app's own level 62 as it drops (its blocks' poses and velocities and its
// box's colliders, read from a headless run of the app through its wiring), stepped by our
// world with the blocks built as the game builds them (body, box collider, tap trigger on a
// child) and, side by side, by a bare Bullet world holding the same boxes with the same
// margins, masses, damping, filters, step and solver.
#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "entity/game/generated.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/tween/tween.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBlocks = 150;
// Half the inner width of the box: the inner wall faces lie at x and z = -4 and 4, and the floor's
// top at y = 0.
constexpr float kHalf = 4.f;

// Members are destroyed in reverse order, so the world goes before the engine it is attached to.
// The pointers in blocks refer to components added to scene objects; they own nothing and are
// valid only as long as the Pile's scene keeps those objects.
struct Pile {
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  engine::Engine engine{engine::EngineOptions{clock, "assets"}};
  std::unique_ptr<physics::World> world = physics::makeBulletWorld();
  std::vector<physics::Rigidbody*> blocks;

  Pile() {
    world->attach(engine);
    engine::Scene& scene = engine.scene();
    auto wall = [&](const char* name, math::Vec3 p, math::Vec3 s) {
      engine::SceneObject& o = scene.create(name);
      o.setPosition(p);
      o.addComponent<physics::BoxCollider>(s);
    };
    // The floor's centre at y = -0.5 and height 1 put its top at y = 0. Its side of 2 * 4 + 2 = 10
    // spans the inner 8 plus the thickness 1 of a wall at either end.
    wall("Floor", {0.f, -0.5f, 0.f}, {2.f * kHalf + 2.f, 1.f, 2.f * kHalf + 2.f});
    wall("Left", {-kHalf - 0.5f, 20.f, 0.f}, {1.f, 40.f, 2.f * kHalf + 2.f});
    wall("Right", {kHalf + 0.5f, 20.f, 0.f}, {1.f, 40.f, 2.f * kHalf + 2.f});
    wall("Back", {0.f, 20.f, -kHalf - 0.5f}, {2.f * kHalf + 2.f, 40.f, 1.f});
    wall("Front", {0.f, 20.f, kHalf + 0.5f}, {2.f * kHalf + 2.f, 40.f, 1.f});
    // The fixed seed gives each Pile of a run the same blocks, so the benchmarks work on equal
    // piles. The braces below evaluate left to right, which also fixes which random number goes to
    // which axis.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-kHalf + 0.7f, kHalf - 0.7f);
    std::uniform_real_distribution<float> angle(-20.f, 20.f);
    for (int i = 0; i < kBlocks; ++i) {
      engine::SceneObject& o = scene.create("Block" + std::to_string(i));
      o.setLayer(12);
      // Centres stay within 3.3 of the middle across, and rise by 0.8 per block: 1 for the first,
      // 1 + 0.8 * 149 = 120.2 for the last, far above the 40-high walls.
      o.setPosition({across(random), 1.f + 0.8f * i, across(random)});
      o.setLocalEulerAngles({angle(random), angle(random), angle(random)});
      o.addComponent<physics::BoxCollider>();
      blocks.push_back(&o.addComponent<physics::Rigidbody>());
    }
    world->step();  // the bodies join the simulation
  }

  bool resting() const {
    for (auto* b : blocks)
      if (!b->isSleeping()) return false;
    return true;
  }
  // Gives up after 3000 steps without telling the caller; whoever needs a sleeping pile has to ask
  // resting() afterwards.
  void settle() {
    for (int i = 0; i < 3000 && !resting(); ++i) world->step();
  }
};

// Per step while the pile falls: the first 2 s after the drop, each on a fresh pile.
void BM_StepFalling(benchmark::State& state) {
  for (auto _ : state) {
    // Building a pile costs far more than is to be shown, so it is kept out of the library's own
    // timers; the reported time is the manual one set below, which covers the steps alone.
    state.PauseTiming();
    Pile pile;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) pile.world->step();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The mean of the 100 steps: 50 ms in all is reported as 0.5 ms for the iteration.
    state.SetIterationTime(elapsed.count() / 100.0);
  }
}
// The iteration count is fixed because the library otherwise picks it from the reported time,
// which is a hundredth of the time stepped, and would go on for far too many piles.
BENCHMARK(BM_StepFalling)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_StepResting(benchmark::State& state) {
  Pile pile;
  pile.settle();
  // After SkipWithError the loop below runs no iteration, so a pile still moving yields an error
  // in place of a misleading time.
  if (!pile.resting()) state.SkipWithError("the pile did not come to rest");
  for (auto _ : state) pile.world->step();
}
BENCHMARK(BM_StepResting)->Unit(benchmark::kMicrosecond);

// The tap ray: from a camera above and in front of the box to a block, layer 12 only.
void BM_Raycast(benchmark::State& state) {
  Pile pile;
  pile.settle();
  std::vector<math::Vec3> targets;
  // Nothing steps the world in the timed loop, so positions taken once stay right for the whole
  // run.
  for (auto* b : pile.blocks) targets.push_back(b->position());
  const math::Vec3 camera(0.f, 25.f, -15.f);
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    // The direction is the unnormalised vector from camera to block centre. The camera stands
    // beyond the back wall's outer face at z = -5 and below its top, so the rays cross the wall;
    // the mask 4096 = 1 << 12 limits the test to the blocks' layer. The hit may be another block
    // lying in front of the target.
    auto hit = pile.world->raycast(camera, targets[i++ % targets.size()] - camera, 1000.f, 4096);
    hits += hit ? 1 : 0;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit_rate"] = benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMicrosecond);

// The neighbour push: a capsule from b - 1.5 z to b + 1.5 z, radius 0.5, swept 1 along z.
void BM_CapsuleCastAll(benchmark::State& state) {
  Pile pile;
  pile.settle();
  std::vector<math::Vec3> centres;
  for (auto* b : pile.blocks) centres.push_back(b->position());
  const math::Vec3 forward(0.f, 0.f, 1.f);
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    const math::Vec3 b = centres[i++ % centres.size()];
    // With its round ends the capsule reaches from z - 2 to z + 2 about the block's centre, and
    // the sweep extends that to z + 3. It therefore starts out overlapping the block it is centred
    // on.
    auto hits = pile.world->capsuleCastAll(b - 1.5f * forward, b + 1.5f * forward, 0.5f, forward, 1.f, 4096);
    found += hits.size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CapsuleCastAll)->Unit(benchmark::kMicrosecond);

// --- the app's level 62 pile --------------------------------------------------------------

struct BoxRecord {
  // Centre of the box itself in world space, with the collider's offset already applied, so a
  // replay needs neither parents nor offsets.
  math::Vec3 position{0.f};
  // The constructor takes w first: this is the identity rotation.
  math::Quat rotation{1.f, 0.f, 0.f, 0.f};
  math::Vec3 size{1.f};  // world size
  int layer = 0;
};

struct BlockRecord {
  BoxRecord box;
  math::Vec3 velocity{0.f}, angularVelocity{0.f};
  // Drag values as the engine's Rigidbody reports them, not Bullet damping; RawPile::Damping
  // converts them.
  float mass = 1.f, drag = 0.f, angularDrag = 0.f;
};

// Holds plain values only, no pointers into the app, so it stays usable after the run that
// produced it is gone. Bit b of masks[a] tells whether layer a collides with layer b.
struct LevelPile {
  std::vector<BoxRecord> statics;
  std::vector<BlockRecord> blocks;
  std::array<physics::LayerMask, physics::kLayerCount> masks{};
  math::Vec3 gravity{0.f};
  float dt = physics::World::kDefaultFixedDeltaTime;
};

// The length of each matrix column is the scale along that local axis, whatever the rotation: an
// object scaled by 2 in x and turned 90 degrees about z has the first column (0, 2, 0), of length
// 2. The sign of a mirrored axis is lost.
math::Vec3 WorldScale(const engine::SceneObject& o) {
  const glm::mat4 m = o.localToWorld();
  return {glm::length(math::Vec3(m[0])), glm::length(math::Vec3(m[1])), glm::length(math::Vec3(m[2]))};
}

// Runs the app headless on level 62 until its blocks are dropped, and records the pile.
LevelPile CaptureLevelPile() {
  LevelPile pile;
  std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-bench-XXXXXX").string();
  // mkdtemp writes the unique name over the X's in place, so the string must be writable. On
  // failure the pile returned is empty.
  if (mkdtemp(pattern.data()) == nullptr) return pile;
  const std::filesystem::path dir = pattern;
  {
    auto clock = std::make_shared<engine::ManualClock>();
    AppOptions options;
    options.dataDir = dir / "data";
    options.assetsRoot = TWINSPOT_ASSETS_DIR;
    options.clock = clock;
    options.regionLookupUrl = "http://127.0.0.1:9/";  // a closed local port: no network
    AppRun run(options);
    // Time moves only here, by 1/60 s a frame, so the app's clock does not depend on how fast the
    // machine runs the frames. The 900 frames allowed below are 15 s of app time.
    auto frame = [&] {
      clock->advance(1.0 / 60);
      run.engine().frame();
    };
    GameContext& game = run.contexts().game();
    for (int i = 0; i < 900 && !game.hasCurrentLevel(); ++i) frame();
    for (GameEntity* e : game.GetGroup(GameMatcher::ModalCategory()).GetEntities()) e->isDestroyed(true);
    game.isTutorialComplete(true);
    game.CreateEntity()->AddStartLevel(62);
    engine::Scene& scene = run.engine().scene();
    // Searched anew each frame, since blocks exist as kinematic bodies before the drop and count
    // only once they turn dynamic.
    auto dynamicBodies = [&] {
      std::vector<physics::Rigidbody*> found;
      for (engine::SceneObject* root : scene.roots())
        for (physics::Rigidbody* b : root->getComponentsInChildren<physics::Rigidbody>())
          if (!b->isKinematic()) found.push_back(b);
      return found;
    };
    // The frame the level drops its blocks: every block turns dynamic at once.
    for (int i = 0; i < 600 && dynamicBodies().size() < 100; ++i) frame();
    physics::World& world = physics::World::of(&run.engine());
    for (int l = 0; l < physics::kLayerCount; ++l) pile.masks[l] = world.collisionMask(l);
    pile.gravity = world.gravity();
    pile.dt = world.fixedDeltaTime();
    for (engine::SceneObject* root : scene.roots())
      for (physics::Collider* c : root->getComponentsInChildren<physics::Collider>()) {
        // Keeps solid, active boxes only. The check of the shape's kind is also what makes the
        // static_cast to BoxCollider below valid.
        if (!c->isActiveAndEnabled() || c->isTrigger() || c->shape().kind != physics::Shape::Kind::Box) continue;
        const engine::SceneObject& o = c->sceneObject();
        // The fourth component 1 makes the centre a point, so the object's translation applies to
        // it as well as rotation and scale.
        BoxRecord box{o.localToWorld() * glm::vec4(c->center(), 1.f), o.rotation(),
                      static_cast<const physics::BoxCollider*>(c)->size() * WorldScale(o), o.layer()};
        physics::Rigidbody* body = c->attachedRigidbody();
        // No body means a static box; a dynamic body on the collider's own object means a block.
        // Boxes of kinematic bodies, and boxes on a child of a body, go into neither list.
        if (!body) {
          pile.statics.push_back(box);
        } else if (!body->isKinematic() && &body->sceneObject() == &o) {
          pile.blocks.push_back(
              {box, body->velocity(), body->angularVelocity(), body->mass(), body->drag(), body->angularDrag()});
        }
      }
  }
  // The scope above has closed, so the app is already destroyed when the tween manager is reset
  // and its data directory removed.
  tween::resetDefaultManager();
  std::error_code ec;
  // The overload with an error code does not throw on a failed removal, so a leftover directory
  // does not cost the recorded pile.
  std::filesystem::remove_all(dir, ec);
  return pile;
}

// The app runs once, at the first call; later calls return the same record, so both worlds start
// from identical data.
const LevelPile& AppLevelPile() {
  static const LevelPile pile = CaptureLevelPile();
  return pile;
}

// Our world with the blocks as the game builds them.
struct OursPile {
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  engine::Engine engine{engine::EngineOptions{clock, "assets"}};
  std::unique_ptr<physics::World> world = physics::makeBulletWorld();
  std::vector<physics::Rigidbody*> blocks;

  explicit OursPile(const LevelPile& pile) {
    world->attach(engine);
    world->setGravity(pile.gravity);
    world->setFixedDeltaTime(pile.dt);
    // Only missing mask bits are passed on, as ignored pairs; pairs that do collide are left as a
    // new world has them.
    for (int a = 0; a < physics::kLayerCount; ++a)
      for (int b = 0; b < physics::kLayerCount; ++b)
        if (!(pile.masks[a] & physics::layerBit(b))) world->ignoreLayerCollision(a, b);
    engine::Scene& scene = engine.scene();
    for (const BoxRecord& s : pile.statics) {
      engine::SceneObject& o = scene.create("Static");
      o.setLayer(s.layer);
      o.setPosition(s.position);
      o.setRotation(s.rotation);
      // The recorded size is already scaled, so the object's own scale is left alone; applying it
      // here too would count it twice.
      o.addComponent<physics::BoxCollider>(s.size);
    }
    for (const BlockRecord& b : pile.blocks) {
      engine::SceneObject& o = scene.create("Block");
      o.setLayer(b.box.layer);
      o.setPosition(b.box.position);
      o.setRotation(b.box.rotation);
      auto& body = o.addComponent<physics::Rigidbody>();
      body.setMass(b.mass);
      body.setDrag(b.drag);
      body.setAngularDrag(b.angularDrag);
      o.addComponent<physics::BoxCollider>(b.box.size);
      engine::SceneObject& tap = scene.create("Tap", &o);
      tap.setLayer(12);
      tap.addComponent<physics::BoxCollider>(math::Vec3(1.f)).setIsTrigger(true);
      // Velocities are set before the first step, so the blocks carry on the motion they had in
      // the app at the moment of capture.
      body.setVelocity(b.velocity);
      body.setAngularVelocity(b.angularVelocity);
      blocks.push_back(&body);
    }
    world->step();
  }
  void step() { world->step(); }
  bool resting() const {
    return std::all_of(blocks.begin(), blocks.end(), [](auto* b) { return b->isSleeping(); });
  }
};

// The same boxes in a bare Bullet world.
struct RawPile {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  std::vector<std::unique_ptr<btBoxShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  float dt;

  static std::unique_ptr<btBoxShape> Box(const math::Vec3& size) {
    const math::Vec3 half = glm::max(size * 0.5f, math::Vec3(1e-4f));
    auto box = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
    // Bullet's box keeps its outer size when the margin changes, so the margin must fit inside it:
    // a plate 0.05 thick has a half extent of 0.025 and gets that as its margin, not 0.04.
    box->setMargin(std::min({0.04f, half.x, half.y, half.z}));
    return box;
  }
  static btTransform Pose(const BoxRecord& b) {
    const math::Quat r = glm::normalize(b.rotation);
    // glm's constructor takes w first, Bullet's takes it last.
    return btTransform(btQuaternion(r.x, r.y, r.z, r.w), btVector3(b.position.x, b.position.y, b.position.z));
  }
  // Bullet scales velocity by (1 - damping)^dt per step. Solving for a factor of 1 / (1 + drag *
  // dt) gives this formula: drag 1 at dt 0.02 yields 1 - 1.02^-50, about 0.63, and 0.37^0.02 is
  // again about 1 / 1.02. Zero or negative drag means no damping.
  float Damping(float drag) const {
    return drag <= 0.f ? 0.f : std::clamp(1.f - std::pow(1.f + drag * dt, -1.f / dt), 0.f, 1.f);
  }

  explicit RawPile(const LevelPile& pile) : dt(pile.dt) {
    // Set before any body is added, because addRigidBody hands the world's gravity on to the body.
    world.setGravity(btVector3(pile.gravity.x, pile.gravity.y, pile.gravity.z));
    // Bounds are then refreshed for active objects only, so sleeping blocks and statics cost
    // nothing in that pass.
    world.setForceUpdateAllAabbs(false);
    // The physics world's iteration count, so the two solve the same rows as often (the rows
    // themselves are Bullet's own here).
    world.getSolverInfo().m_numIterations = physics::kBulletSolverIterations;
    for (const BoxRecord& s : pile.statics) {
      shapes.push_back(Box(s.size));
      auto object = std::make_unique<btCollisionObject>();
      // The vector may grow and move its unique_ptrs, but the shapes themselves stay put, so this
      // raw pointer remains valid.
      object->setCollisionShape(shapes.back().get());
      object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      // The pose must be in place before the object is added: adding computes the bounds the
      // broadphase uses, and a sleeping static does not get them refreshed later.
      object->setWorldTransform(Pose(s));
      world.addCollisionObject(object.get(), static_cast<int>(physics::layerBit(s.layer)),
                               static_cast<int>(pile.masks[s.layer]));
      // A new collision object starts active; put to sleep, it is skipped by the refresh of
      // bounds.
      object->forceActivationState(ISLAND_SLEEPING);
      statics.push_back(std::move(object));
    }
    for (const BlockRecord& b : pile.blocks) {
      shapes.push_back(Box(b.box.size));
      btVector3 inertia(0.f, 0.f, 0.f);
      // A dynamic body needs the inertia of its shape; left at zero it would not turn under
      // contacts.
      shapes.back()->calculateLocalInertia(b.mass, inertia);
      btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, shapes.back().get(), inertia);
      auto body = std::make_unique<btRigidBody>(info);
      body->setWorldTransform(Pose(b.box));
      // With no motion state to supply a start pose, both transforms are set by hand;
      // setWorldTransform alone would leave the interpolation one at the identity.
      body->setInterpolationWorldTransform(Pose(b.box));
      body->setDamping(Damping(b.drag), Damping(b.angularDrag));
      body->setLinearVelocity(btVector3(b.velocity.x, b.velocity.y, b.velocity.z));
      body->setAngularVelocity(btVector3(b.angularVelocity.x, b.angularVelocity.y, b.angularVelocity.z));
      world.addRigidBody(body.get(), static_cast<int>(physics::layerBit(b.box.layer)),
                         static_cast<int>(pile.masks[b.box.layer]));
      bodies.push_back(std::move(body));
    }
  }
  ~RawPile() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
    for (auto& s : statics) world.removeCollisionObject(s.get());
  }
  // With zero substeps Bullet makes exactly one step of dt and keeps no leftover time, so one call
  // here matches one world->step().
  void step() { world.stepSimulation(dt, 0, dt); }
  bool resting() const {
    return std::all_of(bodies.begin(), bodies.end(),
                       [](const auto& b) { return b->getActivationState() == ISLAND_SLEEPING; });
  }
};

// Per step over the first 2 s after the level drops its blocks, a fresh pile each repetition.
template <class P>
void BM_LevelPileFalling(benchmark::State& state) {
  // Fetched before the loop, so the app's run is not part of any measured step.
  const LevelPile& recorded = AppLevelPile();
  if (recorded.blocks.empty()) state.SkipWithError("the app dropped no blocks");
  for (auto _ : state) {
    // Built outside the two clock readings; only the 100 steps enter the manual time.
    P pile(recorded);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) pile.step();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count() / 100.0);
  }
  state.counters["blocks"] = static_cast<double>(recorded.blocks.size());
}
BENCHMARK(BM_LevelPileFalling<OursPile>)
    ->Name("BM_LevelPileFalling/ours")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(10);
BENCHMARK(BM_LevelPileFalling<RawPile>)
    ->Name("BM_LevelPileFalling/bullet")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(10);

// Per step once the pile has come to rest.
template <class P>
void BM_LevelPileResting(benchmark::State& state) {
  const LevelPile& recorded = AppLevelPile();
  P pile(recorded);
  int steps = 0;
  // Counts the steps made here until all blocks sleep, at most 5000; a step taken inside P's
  // constructor is not included.
  for (; steps < 5000 && !pile.resting(); ++steps) pile.step();
  if (!pile.resting()) state.SkipWithError("the pile did not come to rest");
  for (auto _ : state) pile.step();
  state.counters["steps_to_rest"] = steps;
}
// No fixed iteration count, so the library may call the function several times while it looks for
// one; each call builds and settles a new pile, untimed, from the same record.
BENCHMARK(BM_LevelPileResting<OursPile>)->Name("BM_LevelPileResting/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelPileResting<RawPile>)->Name("BM_LevelPileResting/bullet")->Unit(benchmark::kMicrosecond);

}  // namespace
