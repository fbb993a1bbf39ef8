// A box holding 150 dynamic rounded blocks (unit boxes, Bullet's rounded margin): the CPU
// time of one physics step while the pile falls and once it rests, and of the queries the
// puzzle makes among the resting pile (the tap ray, the neighbour-push capsule cast).
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kBlocks = 150;
constexpr float kHalf = 4.f;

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
    wall("Floor", {0.f, -0.5f, 0.f}, {2.f * kHalf + 2.f, 1.f, 2.f * kHalf + 2.f});
    wall("Left", {-kHalf - 0.5f, 20.f, 0.f}, {1.f, 40.f, 2.f * kHalf + 2.f});
    wall("Right", {kHalf + 0.5f, 20.f, 0.f}, {1.f, 40.f, 2.f * kHalf + 2.f});
    wall("Back", {0.f, 20.f, -kHalf - 0.5f}, {2.f * kHalf + 2.f, 40.f, 1.f});
    wall("Front", {0.f, 20.f, kHalf + 0.5f}, {2.f * kHalf + 2.f, 40.f, 1.f});
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-kHalf + 0.7f, kHalf - 0.7f);
    std::uniform_real_distribution<float> angle(-20.f, 20.f);
    for (int i = 0; i < kBlocks; ++i) {
      engine::SceneObject& o = scene.create("Block" + std::to_string(i));
      o.setLayer(12);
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
  void settle() {
    for (int i = 0; i < 3000 && !resting(); ++i) world->step();
  }
};

// Per step while the pile falls: the first 2 s after the drop, each on a fresh pile.
void BM_StepFalling(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Pile pile;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) pile.world->step();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count() / 100.0);
  }
}
BENCHMARK(BM_StepFalling)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_StepResting(benchmark::State& state) {
  Pile pile;
  pile.settle();
  if (!pile.resting()) state.SkipWithError("the pile did not come to rest");
  for (auto _ : state) pile.world->step();
}
BENCHMARK(BM_StepResting)->Unit(benchmark::kMicrosecond);

// The tap ray: from a camera above and in front of the box to a block, layer 12 only.
void BM_Raycast(benchmark::State& state) {
  Pile pile;
  pile.settle();
  std::vector<math::Vec3> targets;
  for (auto* b : pile.blocks) targets.push_back(b->position());
  const math::Vec3 camera(0.f, 25.f, -15.f);
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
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
    auto hits = pile.world->capsuleCastAll(b - 1.5f * forward, b + 1.5f * forward, 0.5f, forward, 1.f, 4096);
    found += hits.size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CapsuleCastAll)->Unit(benchmark::kMicrosecond);

}  // namespace
