// Speed of the entity framework's hot paths, single thread, nanoseconds per operation.
#include "platform/ecs/test_context.h"  // tests/platform/ecs: the sample context

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace ecstest;

// Create an entity, add one component, destroy it (objects and components come from pools).
void BM_CreateAddDestroy(benchmark::State& state) {
  TestContext ctx;
  auto& group = ctx.GetGroup(TestMatcher::Score());
  for (auto _ : state) {
    TestEntity* e = ctx.CreateEntity();
    e->AddScore(1);
    e->Destroy();
  }
  benchmark::DoNotOptimize(group.count());
}
BENCHMARK(BM_CreateAddDestroy);

// Replace one component of an entity that sits in two groups, each watched by a collector.
// The collectors are cleared once per 64 replaces, as systems would once per frame.
void BM_ReplaceInTwoCollectedGroups(benchmark::State& state) {
  TestContext ctx;
  auto first = ctx.CreateCollector(TestMatcher::Score());
  auto second = ctx.CreateCollector(ecs::Matcher::AllOf({L::Score, L::AdId}), ecs::GroupEvent::AddedOrRemoved);
  TestEntity* e = ctx.CreateEntity();
  e->AddAdId("id");
  e->AddScore(0);
  int i = 0;
  for (auto _ : state) {
    e->ReplaceScore(++i);
    if ((i & 63) == 0) {
      first->ClearCollectedEntities();
      second->ClearCollectedEntities();
    }
  }
  benchmark::DoNotOptimize(first->count() + second->count());
}
BENCHMARK(BM_ReplaceInTwoCollectedGroups);

// Baseline of the replace above: a reactive store of the kind an entity library with owning
// storage keeps. The Score objects lie in a dense array reached through a sparse array of
// entity ids; each of two observers (as the two collectors above) keeps a dirty list, filled
// on replace with each entity once (a mark per entity) and cleared once per 64 replaces.
void BM_ReplaceReactiveBaseline(benchmark::State& state) {
  struct Observer {
    std::vector<std::uint32_t> dirty;
    std::vector<std::uint8_t> marked;
    void Mark(std::uint32_t entity) {
      if (marked[entity] != 0) return;
      marked[entity] = 1;
      dirty.push_back(entity);
    }
    void Clear() {
      for (std::uint32_t entity : dirty) marked[entity] = 0;
      dirty.clear();
    }
  };
  constexpr std::uint32_t kEntities = 16;
  std::vector<std::uint32_t> sparse(kEntities);
  std::vector<ScoreComponent> dense(kEntities);
  for (std::uint32_t i = 0; i < kEntities; ++i) sparse[i] = kEntities - 1 - i;
  Observer observers[2];
  for (Observer& o : observers) {
    o.marked.assign(kEntities, 0);
    o.dirty.reserve(kEntities);
  }
  std::uint32_t entity = 5;
  benchmark::DoNotOptimize(entity);
  int i = 0;
  for (auto _ : state) {
    dense[sparse[entity]].Value = ++i;
    for (Observer& o : observers) o.Mark(entity);
    if ((i & 63) == 0)
      for (Observer& o : observers) o.Clear();
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(observers[0].dirty.size() + observers[1].dirty.size());
}
BENCHMARK(BM_ReplaceReactiveBaseline);

// Entities with a Score (every third also with an AdId), in creation order.
void FillScores(TestContext& ctx, int count) {
  for (int i = 0; i < count; ++i) {
    TestEntity* e = ctx.CreateEntity();
    e->AddScore(i);
    if (i % 3 == 0) e->AddAdId("x");
  }
}

void ReportPerEntity(benchmark::State& state, int count) {
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["ns_per_entity"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The timed loop of the group walks: the Score group, reading each entity's score.
void WalkScores(benchmark::State& state, TestContext& ctx, int count) {
  auto& group = ctx.GetGroup(TestMatcher::Score());
  for (auto _ : state) {
    long sum = 0;
    for (TestEntity* e : group) sum += e->score().Value;
    benchmark::DoNotOptimize(sum);
  }
  ReportPerEntity(state, count);
}

// Walk a group of N entities, reading one component of each. Reported per entity.
void BM_IterateGroup(benchmark::State& state) {
  TestContext ctx;
  const int count = static_cast<int>(state.range(0));
  FillScores(ctx, count);
  WalkScores(state, ctx, count);
}
BENCHMARK(BM_IterateGroup)->Arg(10000)->Arg(100000);

// The typed walk: the same scores read from the group's column, without the entities.
void BM_WalkGroupColumn(benchmark::State& state) {
  TestContext ctx;
  const int count = static_cast<int>(state.range(0));
  FillScores(ctx, count);
  auto& group = ctx.GetGroup(TestMatcher::Score());
  for (auto _ : state) {
    long sum = 0;
    for (auto [e, score] : group.With<ScoreComponent>()) sum += score.Value;
    benchmark::DoNotOptimize(sum);
  }
  ReportPerEntity(state, count);
}
BENCHMARK(BM_WalkGroupColumn)->Arg(10000)->Arg(100000)->Arg(1000000);

// The same walk given a function (ForEach): within a run the members are a counted loop.
void BM_WalkGroupForEach(benchmark::State& state) {
  TestContext ctx;
  const int count = static_cast<int>(state.range(0));
  FillScores(ctx, count);
  auto& group = ctx.GetGroup(TestMatcher::Score());
  auto walk = [&group] {
    long sum = 0;
    group.With<ScoreComponent>().ForEach([&](const ScoreComponent& score) { sum += score.Value; });
    return sum;
  };
  long rangeFor = 0;
  for (auto [e, score] : group.With<ScoreComponent>()) rangeFor += score.Value;
  if (walk() != rangeFor) state.SkipWithError("ForEach read other values than the range-for");
  for (auto _ : state) benchmark::DoNotOptimize(walk());
  ReportPerEntity(state, count);
}
BENCHMARK(BM_WalkGroupForEach)->Arg(10000)->Arg(100000)->Arg(1000000);

// The typed walk over two components of a group of two (Score and AdId, every third entity).
void BM_WalkGroupTwoColumns(benchmark::State& state) {
  TestContext ctx;
  const int count = static_cast<int>(state.range(0));
  FillScores(ctx, count);
  auto& group = ctx.GetGroup(ecs::Matcher::AllOf({L::Score, L::AdId}));
  for (auto _ : state) {
    long sum = 0;
    for (auto [e, score, adId] : group.With<ScoreComponent, AdIdComponent>())
      sum += score.Value + static_cast<long>(adId.Value.size());
    benchmark::DoNotOptimize(sum);
  }
  ReportPerEntity(state, group.count());
}
BENCHMARK(BM_WalkGroupTwoColumns)->Arg(10000)->Arg(100000);

// The same two columns through ForEach (the AdId objects are 40 bytes in blocks of 48).
void BM_WalkGroupTwoColumnsForEach(benchmark::State& state) {
  TestContext ctx;
  const int count = static_cast<int>(state.range(0));
  FillScores(ctx, count);
  auto& group = ctx.GetGroup(ecs::Matcher::AllOf({L::Score, L::AdId}));
  for (auto _ : state) {
    long sum = 0;
    group.With<ScoreComponent, AdIdComponent>().ForEach([&](const ScoreComponent& score, const AdIdComponent& adId) {
      sum += score.Value + static_cast<long>(adId.Value.size());
    });
    benchmark::DoNotOptimize(sum);
  }
  ReportPerEntity(state, group.count());
}
BENCHMARK(BM_WalkGroupTwoColumnsForEach)->Arg(10000)->Arg(100000);

// Baseline of the walk: a plain contiguous array of the entity pointers of the same group,
// reading the same component through each.
void BM_IteratePlainArray(benchmark::State& state) {
  TestContext ctx;
  const int count = static_cast<int>(state.range(0));
  FillScores(ctx, count);
  const std::vector<TestEntity*> plain = ctx.GetGroup(TestMatcher::Score()).GetEntities();
  for (auto _ : state) {
    long sum = 0;
    for (TestEntity* e : plain) sum += e->score().Value;
    benchmark::DoNotOptimize(sum);
  }
  ReportPerEntity(state, count);
}
BENCHMARK(BM_IteratePlainArray)->Arg(10000)->Arg(100000);

// The walk over entities that each hold two components of one size, made one after the
// other entity by entity (as an entity's components usually are): with a pool per component
// type the Score objects still lie side by side.
void BM_IterateGroupTwoComponents(benchmark::State& state) {
  TestContext ctx;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    TestEntity* e = ctx.CreateEntity();
    e->AddScore(i);
    e->ReplaceModalStack(Category::Popup);
  }
  WalkScores(state, ctx, count);
}
BENCHMARK(BM_IterateGroupTwoComponents)->Arg(10000)->Arg(100000);

// For scale: the values alone in a contiguous array (no entities at all).
void BM_SumValueArray(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<int> values(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) values[static_cast<std::size_t>(i)] = i;
  for (auto _ : state) {
    long sum = 0;
    for (int v : values) sum += v;
    benchmark::DoNotOptimize(sum);
  }
  ReportPerEntity(state, count);
}
BENCHMARK(BM_SumValueArray)->Arg(10000)->Arg(100000)->Arg(1000000);

// Floors of the typed walk, for scale. The component objects themselves side by side in one
// array (what an owning, dense store per type would hold: each object is its vtable pointer
// and the value), read in order.
void BM_SumComponentObjects(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<ScoreComponent> objects(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) objects[static_cast<std::size_t>(i)].Value = i;
  for (auto _ : state) {
    long sum = 0;
    for (const ScoreComponent& c : objects) sum += c.Value;
    benchmark::DoNotOptimize(sum);
  }
  ReportPerEntity(state, count);
}
BENCHMARK(BM_SumComponentObjects)->Arg(10000)->Arg(100000)->Arg(1000000);

// A plain array of pointers to those dense objects, each tested for a hole: the least any walk
// does that hands out a reference per member from a column.
void BM_SumThroughPointerArray(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<ScoreComponent> objects(static_cast<std::size_t>(count));
  std::vector<const ScoreComponent*> column;
  column.reserve(objects.size());
  for (int i = 0; i < count; ++i) {
    objects[static_cast<std::size_t>(i)].Value = i;
    column.push_back(&objects[static_cast<std::size_t>(i)]);
  }
  for (auto _ : state) {
    long sum = 0;
    for (const ScoreComponent* c : column)
      if (c != nullptr) sum += c->Value;
    benchmark::DoNotOptimize(sum);
  }
  ReportPerEntity(state, count);
}
BENCHMARK(BM_SumThroughPointerArray)->Arg(10000)->Arg(100000);

// The same walk through a reused snapshot buffer, the form cleanup systems use.
void BM_SnapshotGroup10k(benchmark::State& state) {
  TestContext ctx;
  constexpr int kCount = 10000;
  for (int i = 0; i < kCount; ++i) ctx.CreateEntity()->AddScore(i);
  auto& group = ctx.GetGroup(TestMatcher::Score());
  std::vector<TestEntity*> buffer;
  for (auto _ : state) {
    long sum = 0;
    for (TestEntity* e : group.GetEntities(buffer)) sum += e->score().Value;
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_entity"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCount,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SnapshotGroup10k);

// A unique-holder lookup: the group of a cached matcher and its single entity.
void BM_UniqueHolderLookup(benchmark::State& state) {
  TestContext ctx;
  ctx.CreateEntity()->isActiveGame(true);
  for (auto _ : state) benchmark::DoNotOptimize(ctx.GetGroup(TestMatcher::ActiveGame()).GetSingleEntity());
}
BENCHMARK(BM_UniqueHolderLookup);

}  // namespace

namespace {
// Visiting only, no component read.
void BM_VisitGroup10k(benchmark::State& state) {
  ecstest::TestContext ctx;
  constexpr int kCount = 10000;
  for (int i = 0; i < kCount; ++i) ctx.CreateEntity()->AddScore(i);
  auto& group = ctx.GetGroup(ecstest::TestMatcher::Score());
  for (auto _ : state) {
    long sum = 0;
    for (ecstest::TestEntity* e : group) sum += reinterpret_cast<std::uintptr_t>(e);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_entity"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCount,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VisitGroup10k);
}  // namespace

namespace {
// Baseline: a plain vector of the same entity pointers.
void BM_VisitPlainVector10k(benchmark::State& state) {
  ecstest::TestContext ctx;
  constexpr int kCount = 10000;
  for (int i = 0; i < kCount; ++i) ctx.CreateEntity()->AddScore(i);
  std::vector<ecstest::TestEntity*> v = ctx.GetEntities();
  for (auto _ : state) {
    long sum = 0;
    for (ecstest::TestEntity* e : v) sum += e->score().Value;
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_entity"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCount,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VisitPlainVector10k);
}  // namespace
