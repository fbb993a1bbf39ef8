// Steady-state work of the framework allocates nothing. A counting replacement of the global
// allocation functions counts the allocations made on this thread while a scope is open.

#include "test_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <set>
#include <vector>

namespace {

// Replaces the global allocation functions for the whole test program and uses them to show that
// settled ECS work needs no new memory. An AllocationCount resets and opens the counter of its
// thread, and its destructor closes it. Most tests first run the same work uncounted, until pools
// and containers have their size, then repeat it in a scope and expect zero. Scopes must not nest:
// an inner one clears the outer count and ends the counting when it closes.
thread_local bool counting = false;
// Constant-initialised and per thread, so operator new can read them even before main, and other
// threads do not disturb a count.
thread_local long allocations = 0;

void* Allocate(std::size_t size) {
  if (counting) ++allocations;
  // malloc(0) may return null, which would be taken for exhausted memory below, while operator new
  // must return a real pointer even for size zero.
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  if (counting) ++allocations;
  const std::size_t a = static_cast<std::size_t>(align);
  // aligned_alloc takes a size that is a multiple of the alignment, so it is rounded up: 40 bytes
  // at alignment 32 become (40 + 31) / 32 * 32 = 64.
  void* p = std::aligned_alloc(a, (size + a - 1) / a * a);
  if (!p) throw std::bad_alloc();
  return p;
}

// Counts what the enclosed code allocates.
class AllocationCount {
 public:
  AllocationCount() {
    allocations = 0;
    counting = true;
  }
  ~AllocationCount() { counting = false; }
  long value() const { return allocations; }
};

}  // namespace

// The news and deletes are replaced as a set: memory handed out here comes from malloc, so each
// delete form must end in free.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // Allocate reports failure by throwing, but this form promises null, and an exception leaving a
  // noexcept function would end the program.
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// free also takes memory from aligned_alloc, so the aligned forms need no path of their own.
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace ecstest {
namespace {

class ScoreSystem : public ecs::ReactiveSystem<TestEntity> {
 public:
  explicit ScoreSystem(TestContext& ctx) : ReactiveSystem(ctx.CreateCollector(TestMatcher::Score())) {}
  // An entity stays collected after its score is removed, so its presence is checked again on
  // delivery.
  bool Filter(TestEntity* e) override { return e->hasScore(); }
  void ExecuteEntities(std::vector<TestEntity*>& es) override { delivered += static_cast<int>(es.size()); }
  int delivered = 0;
};

TEST(Allocation, TheCountCatchesAnAllocation) {
  AllocationCount count;
  auto* p = new int(3);
  delete p;
  // Tests the counter itself: were the replacements not in use, the zeros expected elsewhere would
  // prove nothing. Only the new counts, not the delete.
  EXPECT_EQ(count.value(), 1);
}

TEST(Allocation, AComponentReplacedEveryFrameSettlesOnTwoPooledObjects) {
  TestContext ctx;
  auto first = ctx.CreateCollector(TestMatcher::Score());
  auto second = ctx.CreateCollector(ecs::Matcher::AnyOf({L::Score, L::AdId}), ecs::GroupEvent::AddedOrRemoved);
  ScoreSystem system(ctx);
  TestEntity* e = ctx.CreateEntity();
  e->AddScore(0);
  constexpr int kFrames = 200;
  std::vector<ecs::IComponent*> held(kFrames, nullptr);  // filled without allocating
  long counted = 0;
  for (int i = 1; i < kFrames; ++i) {
    AllocationCount count;
    e->ReplaceScore(i);
    held[static_cast<std::size_t>(i)] = &e->GetComponent(L::Score);
    system.Execute();
    first->ClearCollectedEntities();
    second->ClearCollectedEntities();
    if (i > 3) counted += count.value();  // the first frames make the second object
  }
  EXPECT_EQ(counted, 0);
  // Slot 0 is never filled and is skipped. Two addresses remain because the component in use and
  // the one just replaced take turns.
  EXPECT_EQ(std::set<ecs::IComponent*>(held.begin() + 1, held.end()).size(), 2u);
  // One delivery per pass, 199 in all; the first AddScore merges into the first pass, as an entity
  // is collected once.
  EXPECT_EQ(system.delivered, kFrames - 1);
}

TEST(Allocation, FlagTogglesAndGroupAnnouncementsAllocateNothing) {
  TestContext ctx;
  auto& group = ctx.GetGroup(TestMatcher::ActiveGame());
  auto collector = ctx.CreateCollector(TestMatcher::ActiveGame(), ecs::GroupEvent::AddedOrRemoved);
  int heard = 0;
  group.OnEntityAdded.Add([&](auto&, TestEntity*, int, ecs::IComponent*) { ++heard; });
  group.OnEntityRemoved.Add([&](auto&, TestEntity*, int, ecs::IComponent*) { ++heard; });
  TestEntity* e = ctx.CreateEntity();
  // Four toggles end with the flag off, so each call in the counted loop is a real change.
  for (int i = 0; i < 4; ++i) {
    e->isActiveGame(i % 2 == 0);
    collector->ClearCollectedEntities();
  }
  heard = 0;
  long counted;
  {
    AllocationCount count;
    for (int i = 0; i < 100; ++i) {
      e->isActiveGame(true);
      (void)ctx.GetGroup(TestMatcher::ActiveGame()).GetSingleEntity();  // a unique-holder lookup
      e->isActiveGame(false);
      collector->ClearCollectedEntities();
    }
    // Copied out before the scope closes, so that the assertions, which may allocate, run
    // uncounted.
    counted = count.value();
  }
  EXPECT_EQ(counted, 0);
  // 100 rounds with one addition and one removal each; the warm-up events were cleared above.
  EXPECT_EQ(heard, 200);
}

TEST(Allocation, CreatingAndDestroyingEntitiesReusesTheirObjects) {
  TestContext ctx;
  auto& group = ctx.GetGroup(TestMatcher::Score());
  for (int i = 0; i < 3; ++i) {
    TestEntity* e = ctx.CreateEntity();
    e->AddScore(i);
    e->Destroy();
  }
  long counted;
  {
    AllocationCount count;
    for (int i = 0; i < 100; ++i) {
      TestEntity* e = ctx.CreateEntity();
      e->AddScore(i);
      e->Destroy();
    }
    counted = count.value();
  }
  EXPECT_EQ(counted, 0);
  EXPECT_EQ(group.count(), 0);
}

// A frame that walks a group through its column while members replace, leave and join
// settles: the columns grow with the slots and keep their room after a compaction. The walk
// by range-for and by ForEach.
void ExpectTypedWalksSettle(const std::function<void(ecs::Group<TestEntity>&, long&)>& walk) {
  TestContext ctx;
  auto& group = ctx.GetGroup(ecs::Matcher::AllOf({L::Score, L::AdId}));
  std::vector<TestEntity*> es;
  for (int i = 0; i < 10; ++i) {
    es.push_back(ctx.CreateEntity());
    es.back()->AddScore(i);
    es.back()->AddAdId("id");
  }
  long sum = 0;
  auto frame = [&](int i) {
    walk(group, sum);
    TestEntity* e = es[static_cast<std::size_t>(i % 10)];
    e->ReplaceScore(i);
    e->RemoveScore();  // leaves: a hole, compacted every few frames
    e->AddScore(i);    // joins at the end
  };
  // Each of the ten entities leaves and rejoins four times, which lets the columns reach their
  // lasting size before counting starts.
  for (int i = 0; i < 40; ++i) frame(i);
  long counted;
  {
    AllocationCount count;
    for (int i = 40; i < 240; ++i) frame(i);
    counted = count.value();
  }
  EXPECT_EQ(counted, 0);
  EXPECT_EQ(group.count(), 10);
  // Shows that the walk really read scores; an empty walk would also allocate nothing.
  EXPECT_GT(sum, 0);
}

TEST(Allocation, TypedWalksAndTheColumnsTheyReadAllocateNothing) {
  // The lambda is wrapped in its std::function before the counting scope opens, so the wrapper's
  // own storage is not counted.
  ExpectTypedWalksSettle([](ecs::Group<TestEntity>& group, long& sum) {
    for (auto [e, score, adId] : group.With<ScoreComponent, AdIdComponent>()) sum += score.Value;
  });
  ExpectTypedWalksSettle([](ecs::Group<TestEntity>& group, long& sum) {
    group.With<ScoreComponent, AdIdComponent>().ForEach(
        [&](const ScoreComponent& score, const AdIdComponent&) { sum += score.Value; });
  });
}

}  // namespace
}  // namespace ecstest
