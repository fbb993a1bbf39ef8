/*
 * Checks collectors, reactive systems and system lists on small set-ups built in each test. A
 * collector listens to groups and holds the entities whose changes match its event; a reactive
 * system takes them at Execute, filters them and passes the rest to ExecuteEntities; a system list
 * walks its members phase by phase and enters nested lists at their place. The helper systems
 * write what they saw into vectors, and the tests compare these with the expected order. Helpers
 * that refer to a shared log need it to outlive them.
 */
#include "test_context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ecstest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

enum class Op { Add, Replace, Remove, Destroy };

struct GatherCase {
  const char* name;
  ecs::GroupEvent event;
  Op op;
  bool gathers;
};

class CollectorGathers : public ::testing::TestWithParam<GatherCase> {};

TEST_P(CollectorGathers, OnTheEventsItListensFor) {
  const GatherCase& tc = GetParam();
  TestContext ctx;
  TestEntity* e = ctx.CreateEntity();
  // For every operation but Add the component goes on before the collector exists, so this first
  // add isn't gathered and can't be mistaken for the operation under test.
  if (tc.op != Op::Add) e->AddAdId("a");
  auto collector = ctx.CreateCollector(TestMatcher::AdId(), tc.event);
  switch (tc.op) {
    case Op::Add:
      e->AddAdId("a");
      break;
    case Op::Replace:
      e->ReplaceAdId("b");
      break;
    case Op::Remove:
      e->RemoveAdId();
      break;
    case Op::Destroy:
      e->Destroy();
      break;
  }
  EXPECT_EQ(collector->count(), tc.gathers ? 1 : 0);
  EXPECT_EQ(collector->Contains(e), tc.gathers);
}

// A replacement counts as leaving and joining at once, so it is gathered under Added and under
// Removed alike. Destroying an entity that has the component counts as a removal.
INSTANTIATE_TEST_SUITE_P(Table, CollectorGathers,
                         ::testing::Values(GatherCase{"AddedOnAdd", ecs::GroupEvent::Added, Op::Add, true},
                                           GatherCase{"AddedOnReplace", ecs::GroupEvent::Added, Op::Replace, true},
                                           GatherCase{"AddedOnRemove", ecs::GroupEvent::Added, Op::Remove, false},
                                           GatherCase{"RemovedOnAdd", ecs::GroupEvent::Removed, Op::Add, false},
                                           GatherCase{"RemovedOnReplace", ecs::GroupEvent::Removed, Op::Replace, true},
                                           GatherCase{"RemovedOnRemove", ecs::GroupEvent::Removed, Op::Remove, true},
                                           GatherCase{"RemovedOnDestroy", ecs::GroupEvent::Removed, Op::Destroy, true},
                                           GatherCase{"EitherOnAdd", ecs::GroupEvent::AddedOrRemoved, Op::Add, true},
                                           GatherCase{"EitherOnDestroy", ecs::GroupEvent::AddedOrRemoved, Op::Destroy,
                                                      true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Collector, GathersOnceRetainsAndKeepsADestroyedEntityFromReuse) {
  TestContext ctx;
  auto collector = ctx.CreateCollector(TestMatcher::AdId(), ecs::GroupEvent::AddedOrRemoved);
  TestEntity* e = ctx.CreateEntity();
  e->AddAdId("a");
  e->ReplaceAdId("b");
  e->ReplaceAdId("c");
  EXPECT_THAT(collector->collectedEntities(), ElementsAre(e));
  // The add and the two replacements are three events, yet the collector retains once: 1 for the
  // context and 1 for the collector. Destroy drops the first hold and ClearCollectedEntities the
  // second, which gives the 0 below.
  EXPECT_EQ(e->retainCount(), 2);
  e->Destroy();
  EXPECT_EQ(collector->count(), 1);
  EXPECT_NE(ctx.CreateEntity(), e);  // held by the collector: not reused
  collector->ClearCollectedEntities();
  EXPECT_EQ(e->retainCount(), 0);
  EXPECT_EQ(ctx.CreateEntity(), e);
}

TEST(Collector, OverSeveralGroupsAndActivation) {
  TestContext ctx;
  auto collector = ctx.CreateCollector({TestMatcher::AdId().Added(), TestMatcher::Score().Removed()});
  TestEntity* a = ctx.CreateEntity();
  TestEntity* b = ctx.CreateEntity();
  b->AddScore(1);
  a->AddAdId("a");
  b->RemoveScore();
  EXPECT_THAT(collector->collectedEntities(), ElementsAre(a, b));

  // Deactivating also empties the collector and gives back its hold, so a is left with the
  // context's one. The replacement with x is not gathered; the one with y is.
  collector->Deactivate();
  EXPECT_EQ(collector->count(), 0);
  EXPECT_EQ(a->retainCount(), 1);
  a->ReplaceAdId("x");
  EXPECT_EQ(collector->count(), 0);
  collector->Activate();
  collector->Activate();  // once is enough
  a->ReplaceAdId("y");
  EXPECT_THAT(collector->collectedEntities(), ElementsAre(a));

  auto& g = ctx.GetGroup(TestMatcher::AdId());
  EXPECT_THROW(ecs::Collector<TestEntity>({&g, &g}, {ecs::GroupEvent::Added}), ecs::CollectorError);
}

// A reactive system that records what it was given.
class RecordingSystem : public ecs::ReactiveSystem<TestEntity> {
 public:
  RecordingSystem(TestContext& ctx, ecs::GroupEvent ev, std::function<bool(TestEntity*)> filter)
      : ReactiveSystem(ctx.CreateCollector(TestMatcher::AdId(), ev)), filter_(std::move(filter)) {}
  bool Filter(TestEntity* e) override {
    ++filterCalls;
    return filter_(e);
  }
  // Stores creation indices instead of pointers, as an entity may be destroyed and its object
  // reused before the test looks at the record. It also notes whether this system itself retains
  // each entity during the call.
  void ExecuteEntities(std::vector<TestEntity*>& entities) override {
    std::vector<int> run;
    for (TestEntity* e : entities) {
      run.push_back(e->creationIndex());
      retainsSeen.push_back(e->IsRetainedBy(this));
    }
    // The run is recorded before onExecute is called, so a hook that throws still leaves its run
    // in the record.
    runs.push_back(run);
    if (onExecute) onExecute(entities);
  }
  std::vector<std::vector<int>> runs;
  std::vector<bool> retainsSeen;
  int filterCalls = 0;
  std::function<void(std::vector<TestEntity*>&)> onExecute;

 private:
  std::function<bool(TestEntity*)> filter_;
};

// Gathering and filtering happen at different times: the Added event puts both entities in the
// collector, and the filter sees them as they are when Execute runs. Entity 0 still has AdId and
// passes, entity 1 is dropped.
TEST(ReactiveSystem, FiltersAtExecuteTimeAndRetainsWhileExecuting) {
  TestContext ctx;
  RecordingSystem sys(ctx, ecs::GroupEvent::Added, [](TestEntity* e) { return e->hasAdId(); });
  TestEntity* a = ctx.CreateEntity();
  TestEntity* b = ctx.CreateEntity();
  a->AddAdId("a");
  b->AddAdId("b");
  b->RemoveAdId();  // gathered, but fails the filter now
  sys.Execute();
  EXPECT_THAT(sys.runs, ElementsAre(ElementsAre(0)));
  EXPECT_THAT(sys.retainsSeen, ElementsAre(true));
  EXPECT_EQ(a->retainCount(), 1);
  EXPECT_EQ(sys.collector().count(), 0);

  sys.Execute();  // nothing gathered: no filter, no execute
  EXPECT_EQ(sys.filterCalls, 2);
  EXPECT_EQ(sys.runs.size(), 1u);

  // The component has to come off before it can be added anew. That add is gathered, and the last
  // removal makes the filter refuse the entity.
  a->RemoveAdId();
  a->AddAdId("again");
  a->RemoveAdId();
  sys.Execute();  // gathered but none kept: no execute
  EXPECT_EQ(sys.runs.size(), 1u);
}

// An exception from ExecuteEntities passes out to the caller, but the holds are released and the
// collector is empty all the same, so a failed run leaves nothing retained and isn't repeated.
TEST(ReactiveSystem, ReleasesAndForgetsWhenExecuteThrows) {
  TestContext ctx;
  RecordingSystem sys(ctx, ecs::GroupEvent::Added, [](TestEntity*) { return true; });
  sys.onExecute = [](std::vector<TestEntity*>&) { throw std::runtime_error("listener failed"); };
  TestEntity* a = ctx.CreateEntity();
  a->AddAdId("a");
  EXPECT_THROW(sys.Execute(), std::runtime_error);
  EXPECT_EQ(a->retainCount(), 1);
  EXPECT_EQ(sys.collector().count(), 0);
  sys.onExecute = nullptr;
  sys.Execute();
  EXPECT_EQ(sys.runs.size(), 1u);  // the thrown run is not delivered again
}

// The collector is emptied before the entities are handed over, so the replacement made during the
// run is gathered for the next one and isn't lost when this run ends. Entity 1 is destroyed while
// the system still retains it; its object becomes reusable once that hold is released.
TEST(ReactiveSystem, ExecuteMayDestroyAndChangeEntities) {
  TestContext ctx;
  RecordingSystem sys(ctx, ecs::GroupEvent::Added, [](TestEntity*) { return true; });
  sys.onExecute = [&](std::vector<TestEntity*>& es) {
    for (TestEntity* e : es) {
      if (e->creationIndex() == 0)
        e->ReplaceAdId("changed");  // gathered for the next run
      else
        e->Destroy();
    }
  };
  TestEntity* a = ctx.CreateEntity();
  TestEntity* b = ctx.CreateEntity();
  a->AddAdId("a");
  b->AddAdId("b");
  sys.Execute();
  EXPECT_FALSE(b->isEnabled());
  EXPECT_EQ(ctx.reusableEntitiesCount(), 1);  // released after execute
  sys.onExecute = nullptr;
  sys.Execute();
  EXPECT_THAT(sys.runs, ElementsAre(ElementsAre(0, 1), ElementsAre(0)));
}

// Records the phases it runs in.
class PhaseRecorder : public ecs::IInitializeSystem,
                      public ecs::IExecuteSystem,
                      public ecs::ICleanupSystem,
                      public ecs::ITearDownSystem {
 public:
  PhaseRecorder(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void Initialize() override { log_.push_back("init " + name_); }
  void Execute() override { log_.push_back("exec " + name_); }
  void Cleanup() override { log_.push_back("cleanup " + name_); }
  void TearDown() override { log_.push_back("teardown " + name_); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

class CleanupOnly : public ecs::ICleanupSystem {
 public:
  explicit CleanupOnly(std::vector<std::string>& log) : log_(log) {}
  void Cleanup() override { log_.push_back("cleanup only"); }

 private:
  std::vector<std::string>& log_;
};

// The structure is root = [a, inner = [b, innermost = [c]], cleanup only, d]. Each phase goes
// through it from left to right and enters a nested list at its place, so c comes before d in all
// four.
TEST(Systems, RunEachPhaseDepthFirstInOrderOfAddition) {
  std::vector<std::string> log;
  ecs::Systems root;
  auto inner = std::make_shared<ecs::Systems>();
  auto innermost = std::make_shared<ecs::Systems>();
  innermost->Add(std::make_unique<PhaseRecorder>("c", log));
  inner->Add(std::make_unique<PhaseRecorder>("b", log)).Add(innermost);
  root.Add(std::make_unique<PhaseRecorder>("a", log))
      .Add(inner)
      .Add(std::make_unique<CleanupOnly>(log))
      .Add(std::make_unique<PhaseRecorder>("d", log));
  root.Initialize();
  root.Execute();
  root.Cleanup();
  root.TearDown();
  EXPECT_THAT(log, ElementsAre("init a", "init b", "init c", "init d",  //
                               "exec a", "exec b", "exec c", "exec d",  //
                               "cleanup a", "cleanup b", "cleanup c", "cleanup only", "cleanup d", "teardown a",
                               "teardown b", "teardown c", "teardown d"));
  // A nested list counts as one member: the execute list holds a, inner and d, and the cleanup
  // list holds these and the cleanup-only system.
  EXPECT_EQ(root.executeSystems().size(), 3u);
  EXPECT_EQ(root.cleanupSystems().size(), 4u);

  log.clear();
  root.Remove(*inner);
  root.Execute();
  root.Cleanup();
  EXPECT_THAT(log, ElementsAre("exec a", "exec d", "cleanup a", "cleanup only", "cleanup d"));
}

// The reactive system sits one level down, so the root's calls have to pass through feature to
// reach its collector. The replacement with b falls in the inactive time and leads to no run; the
// one with c gives the single run.
TEST(Systems, ActivateAndDeactivateReactiveSystemsRecursively) {
  TestContext ctx;
  ecs::Systems root;
  auto feature = std::make_shared<ecs::Systems>();
  auto sys = std::make_shared<RecordingSystem>(ctx, ecs::GroupEvent::Added, [](TestEntity*) { return true; });
  feature->Add(sys);
  root.Add(feature);
  TestEntity* e = ctx.CreateEntity();
  e->AddAdId("a");
  root.DeactivateReactiveSystems();
  EXPECT_EQ(sys->collector().count(), 0);  // forgets what it had
  e->ReplaceAdId("b");
  root.Execute();
  EXPECT_THAT(sys->runs, IsEmpty());
  root.ActivateReactiveSystems();
  e->ReplaceAdId("c");
  root.Execute();
  EXPECT_THAT(sys->runs, ElementsAre(ElementsAre(0)));
}

// Removes a member from the list during that member's own Execute. The walk has to keep the object
// alive until Execute returns and must still reach the member that moves up into the freed place.
TEST(Systems, AMemberMayRemoveItselfWhileItRuns) {
  std::vector<std::string> log;
  ecs::Systems root;
  struct SelfRemover : ecs::IExecuteSystem {
    ecs::Systems* owner = nullptr;
    std::vector<std::string>* log = nullptr;
    void Execute() override {
      owner->Remove(*this);
      log->push_back("removed");  // still alive while it runs
    }
  };
  auto self = std::make_shared<SelfRemover>();
  self->owner = &root;
  self->log = &log;
  root.Add(self);
  // Without this the test's own pointer would keep the object alive, and the test couldn't show
  // that the list does so.
  self.reset();
  root.Add(std::make_unique<PhaseRecorder>("after", log));
  root.Execute();
  EXPECT_THAT(log, ElementsAre("removed", "exec after"));  // the next member is not skipped
  EXPECT_EQ(root.executeSystems().size(), 1u);
  log.clear();
  root.Execute();
  EXPECT_THAT(log, ElementsAre("exec after"));
}

// A member that logs its name and, on its first run, changes the lists.
struct Actor final : ecs::IExecuteSystem {
  Actor(std::string label, std::vector<std::string>& lines) : name(std::move(label)), log(lines) {}
  void Execute() override {
    log.push_back(name);
    // act is moved to a local and emptied before it is called, so it fires once and the callable
    // stays alive until it returns. Later runs log the name and do nothing else.
    if (!act) return;
    auto once = std::move(act);
    act = nullptr;
    once();
  }
  std::string name;
  std::vector<std::string>& log;
  std::function<void()> act;
};

// root = [a, inner = [b, c], d]
struct Tree {
  // Members are initialised in the order they are declared, and the actors bind to log, so log has
  // to stand before them.
  std::vector<std::string> log;
  ecs::Systems root;
  std::shared_ptr<ecs::Systems> inner = std::make_shared<ecs::Systems>();
  std::shared_ptr<Actor> a = std::make_shared<Actor>("a", log), b = std::make_shared<Actor>("b", log),
                         c = std::make_shared<Actor>("c", log), d = std::make_shared<Actor>("d", log);
  Tree() {
    inner->Add(b).Add(c);
    root.Add(a).Add(inner).Add(d);
  }
  std::shared_ptr<Actor> Make(const char* name) { return std::make_shared<Actor>(name, log); }
};

// A row of a table of runs: what to arm the tree with, and the logs of the two runs after.
template <class T>
struct RunCase {
  const char* name;
  void (*arm)(T&);
  std::vector<std::string> first, second;
};

// The warm-up run comes before arming, so the change meets a list that has already run. The second
// compared run shows what the change has left behind.
template <class T>
void ExpectRuns(T& t, const RunCase<T>& c) {
  t.root.Execute();  // a first run builds whatever the list keeps for its runs
  t.log.clear();
  c.arm(t);
  t.root.Execute();
  EXPECT_EQ(t.log, c.first);
  t.log.clear();
  t.root.Execute();
  EXPECT_EQ(t.log, c.second);
}

// Changes made while a phase runs, in the list that runs or in a nested one, keep the rules:
// an addition runs in the same walk, a removal does not run afterwards, nothing else is
// skipped; the next run sees the new structure.
TEST(Systems, ChangesDuringARunKeepTheOrderRules) {
  // An actor added to inner runs after c and before d, while one added to the root runs after d.
  // Taking inner off the root while b runs leaves inner's own members as they are: the walk
  // finishes inner with c, and the next run is a, d. When d removes b, b has already run, so it is
  // missing from the second log alone.
  const RunCase<Tree> cases[] = {
      {"nothing", [](Tree&) {}, {"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
      {"a nested member adds one after it",
       [](Tree& t) { t.b->act = [&t] { t.inner->Add(t.Make("e")); }; },
       {"a", "b", "c", "e", "d"},
       {"a", "b", "c", "e", "d"}},
      {"a nested member removes the next one",
       [](Tree& t) { t.b->act = [&t] { t.inner->Remove(*t.c); }; },
       {"a", "b", "d"},
       {"a", "b", "d"}},
      {"a nested member removes its own list from the root",
       [](Tree& t) { t.b->act = [&t] { t.root.Remove(*t.inner); }; },
       {"a", "b", "c", "d"},
       {"a", "d"}},
      {"the last nested member removes itself",
       [](Tree& t) { t.c->act = [&t] { t.inner->Remove(*t.c); }; },
       {"a", "b", "c", "d"},
       {"a", "b", "d"}},
      {"a root member adds one at the end",
       [](Tree& t) { t.a->act = [&t] { t.root.Add(t.Make("f")); }; },
       {"a", "b", "c", "d", "f"},
       {"a", "b", "c", "d", "f"}},
      {"a nested member adds a list of its own",
       [](Tree& t) {
         // list is local to the hook; after Add, inner's shared pointer keeps it and g alive. g
         // runs in the same walk, between c and d.
         t.b->act = [&t] {
           auto list = std::make_shared<ecs::Systems>();
           list->Add(t.Make("g"));
           t.inner->Add(list);
         };
       },
       {"a", "b", "c", "g", "d"},
       {"a", "b", "c", "g", "d"}},
      {"a member removes an earlier one",
       [](Tree& t) { t.d->act = [&t] { t.inner->Remove(*t.b); }; },
       {"a", "b", "c", "d"},
       {"a", "c", "d"}},
  };
  for (const RunCase<Tree>& c : cases) {
    SCOPED_TRACE(c.name);
    // The changes stay in the lists, so each case needs a tree of its own.
    Tree t;
    ExpectRuns(t, c);
  }
}

// An always-due member that only counts its runs.
struct Filler final : ecs::IExecuteSystem {
  void Execute() override { ++runs; }
  int runs = 0;
};

// root = [fillers..., early, inner = [r], late]: r, a reactive system on AdId, logs "r".
struct DueTree {
  TestContext ctx;
  std::vector<std::string> log;
  ecs::Systems root;
  std::shared_ptr<ecs::Systems> inner = std::make_shared<ecs::Systems>();
  std::shared_ptr<Filler> filler = std::make_shared<Filler>();
  std::shared_ptr<Actor> early = std::make_shared<Actor>("early", log), late = std::make_shared<Actor>("late", log);
  std::shared_ptr<RecordingSystem> r =
      std::make_shared<RecordingSystem>(ctx, ecs::GroupEvent::Added, [](TestEntity*) { return true; });
  explicit DueTree(int fillers) {
    // The hook captures this, so a DueTree must stay where it was built.
    r->onExecute = [this](std::vector<TestEntity*>&) { log.push_back("r"); };
    inner->Add(r);
    for (int i = 0; i < fillers; ++i) root.Add(filler);  // one system at several places
    root.Add(early).Add(inner).Add(late);
  }
  void Gather() { ctx.CreateEntity()->AddAdId("x"); }
};

// An idle reactive system is passed over; it runs in the first walk that reaches it after its
// collector gathered, wherever it stands in the flat run (the fillers move it across the
// words of the run's bits).
TEST(Systems, AReactiveSystemRunsInTheFirstWalkThatReachesItAfterItGathers) {
  // r is logged when its collector has something at the moment the walk gets to it. Gathering in
  // early's hook comes in time for the same walk; gathering in late's hook comes after r's place,
  // so r waits for the next one. Clearing or deactivating keeps r out of both runs.
  const RunCase<DueTree> cases[] = {
      {"nothing gathered", [](DueTree&) {}, {"early", "late"}, {"early", "late"}},
      {"gathered before the run", [](DueTree& t) { t.Gather(); }, {"early", "r", "late"}, {"early", "late"}},
      {"an earlier member gathers",
       [](DueTree& t) { t.early->act = [&t] { t.Gather(); }; },
       {"early", "r", "late"},
       {"early", "late"}},
      {"a later member gathers",
       [](DueTree& t) { t.late->act = [&t] { t.Gather(); }; },
       {"early", "late"},
       {"early", "r", "late"}},
      {"gathered and cleared before the run",
       [](DueTree& t) {
         t.Gather();
         t.r->Clear();
       },
       {"early", "late"},
       {"early", "late"}},
      {"deactivated, then gathered",
       [](DueTree& t) {
         t.root.DeactivateReactiveSystems();
         t.Gather();
       },
       {"early", "late"},
       {"early", "late"}},
      {"it gathers in its own run",
       [](DueTree& t) {
         t.Gather();
         t.r->onExecute = [&t](std::vector<TestEntity*>&) {
           t.log.push_back("r");
           t.r->onExecute = [&t](std::vector<TestEntity*>&) { t.log.push_back("r"); };
           t.Gather();
         };
       },
       {"early", "r", "late"},
       {"early", "r", "late"}},
      {"gathered, then the lists change before the run",
       [](DueTree& t) {
         // Adding a member changes the structure after r has gathered, and r must still count as
         // due in the run that follows.
         t.Gather();
         t.root.Add(std::make_shared<Actor>("added", t.log));
       },
       {"early", "r", "late", "added"},
       {"early", "late", "added"}},
      {"an earlier member changes the lists and gathers",
       [](DueTree& t) {
         t.early->act = [&t] {
           t.inner->Add(std::make_shared<Actor>("added", t.log));
           t.Gather();
         };
       },
       {"early", "r", "added", "late"},
       {"early", "added", "late"}},
  };
  // early stands between the fillers and r, so r's leaf is fillers + 1. Leaves 63 and 64 lie on
  // the two sides of a multiple of 64, and 127 is the last leaf before the next one.
  for (int fillers : {0, 62, 63, 126}) {  // r at leaf 1, 63, 64, 127
    for (const RunCase<DueTree>& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(fillers) + " fillers");
      DueTree t(fillers);
      ExpectRuns(t, c);                        // the first run builds the flat run with r idle
      // ExpectRuns executes the root three times, and the one filler object runs once for each
      // place: 62 fillers give 186.
      EXPECT_EQ(t.filler->runs, 3 * fillers);  // always due
    }
  }
}

// r has one collector but stands in inner, under root, and for a while in gone. The first list to
// run after a gathering uses it up, and the others find nothing; a new gathering must make r due
// again wherever it stands.
TEST(Systems, AReactiveSystemInSeveralListsIsDueInEach) {
  TestContext ctx;
  auto r = std::make_shared<RecordingSystem>(ctx, ecs::GroupEvent::Added, [](TestEntity*) { return true; });
  ecs::Systems root;
  auto inner = std::make_shared<ecs::Systems>();
  inner->Add(r);
  root.Add(inner);
  root.Execute();
  inner->Execute();  // a run of its own, outside the root's
  auto gather = [&] {
    TestEntity* e = ctx.CreateEntity();
    e->AddAdId("x");
    return e->creationIndex();
  };
  const int e1 = gather();
  inner->Execute();
  root.Execute();  // nothing left for r
  const int e2 = gather();
  root.Execute();
  {
    // gone executes with nothing new gathered and is destroyed at the closing brace. After that, r
    // must still be due in inner for e3.
    ecs::Systems gone;  // a list that goes while the system lives on
    gone.Add(r);
    gone.Execute();
  }
  const int e3 = gather();
  inner->Execute();
  EXPECT_THAT(r->runs, ElementsAre(ElementsAre(e1), ElementsAre(e2), ElementsAre(e3)));
}

// Only Execute is a reactive system's idle step: its Cleanup runs in every walk.
TEST(Systems, AReactiveSystemsCleanupRunsWhenItGatheredNothing) {
  TestContext ctx;
  struct Cleaning final : RecordingSystem, ecs::ICleanupSystem {
    using RecordingSystem::RecordingSystem;
    void Cleanup() override { ++cleanups; }
    int cleanups = 0;
  };
  auto sys = std::make_shared<Cleaning>(ctx, ecs::GroupEvent::Added, [](TestEntity*) { return true; });
  ecs::Systems root;
  root.Add(sys);
  for (int i = 0; i < 3; ++i) {
    root.Execute();
    root.Cleanup();
  }
  EXPECT_TRUE(sys->runs.empty());
  EXPECT_EQ(sys->cleanups, 3);
}

// a's hook runs inner from within the root's walk, which logs b, c. The root's walk must keep its
// own place, so b, c come a second time and then d.
TEST(Systems, ANestedListRunOnItsOwnInsideARunWalksItsMembers) {
  Tree t;
  t.a->act = [&t] { t.inner->Execute(); };
  t.root.Execute();
  EXPECT_THAT(t.log, ElementsAre("a", "b", "c", "b", "c", "d"));
}

}  // namespace
}  // namespace ecstest

namespace ecstest {
namespace {

TEST(Collector, CollectorsSystemsAndIndicesMayOutliveTheirContext) {
  auto ctx = std::make_unique<TestContext>();
  auto collector = ctx->CreateCollector(TestMatcher::AdId());
  RecordingSystem system(*ctx, ecs::GroupEvent::Added, [](TestEntity*) { return true; });
  auto index = std::make_unique<ecs::EntityIndex<TestEntity, std::string>>(
      "GameTag", ctx->GetGroup(TestMatcher::GameTag()),
      [](TestEntity*, ecs::IComponent* c) { return static_cast<GameTagComponent*>(c)->Value; });
  TestEntity* e = ctx->CreateEntity();
  e->AddAdId("a");
  e->ReplaceGameTag("Twinspot");
  ASSERT_EQ(collector->count(), 1);
  ASSERT_EQ(index->GetEntities("Twinspot").size(), 1u);
  ctx.reset();  // deletes the entities
  // The end of the context must reach its observers: the collector and the index have to forget
  // entities that no longer exist. e is dangling from here on and must not be used.
  EXPECT_EQ(collector->count(), 0);
  EXPECT_TRUE(index->GetEntities("Twinspot").empty());
  system.Execute();
  EXPECT_TRUE(system.runs.empty());
  // These calls now meet groups that are gone, so none of them may go back to its group.
  collector->Activate();
  collector->Deactivate();
  index->Activate();
}  // destroying them afterwards touches nothing of the context

}  // namespace
}  // namespace ecstest
