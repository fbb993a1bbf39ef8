#include "engine_test_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

using engine::Handle;
using engine::SceneObject;
using enginetest::ManualEngine;
using enginetest::Recorder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class LifecycleTest : public enginetest::JournalFixture {
 protected:
  engine::Scene& scene = m.engine.scene();

  Recorder& add(SceneObject& o, const std::string& tag) { return o.addComponent<Recorder>(journal, tag); }
};

TEST_F(LifecycleTest, FullLifeOfABehaviourOnAnActiveObject) {
  SceneObject& o = scene.create("o");
  Recorder& r = add(o, "a");
  EXPECT_THAT(take(), ElementsAre("a:awake", "a:onEnable"));

  m.frame();
  EXPECT_THAT(take(), ElementsAre("a:start", "a:update", "a:lateUpdate"));
  m.frame();
  EXPECT_THAT(take(), ElementsAre("a:update", "a:lateUpdate"));

  Handle<Recorder> h(&r);
  scene.destroy(&o);
  EXPECT_TRUE(o.isPendingDestroy());
  EXPECT_TRUE(h.alive()) << "destruction waits for the end of the frame";
  EXPECT_THAT(take(), IsEmpty());

  m.frame();
  EXPECT_THAT(take(), ElementsAre("a:update", "a:lateUpdate", "a:onDisable", "a:onDestroy"));
  EXPECT_FALSE(h.alive());
  EXPECT_TRUE(h.destroyed());
  EXPECT_EQ(scene.objectCount(), 0u);

  m.frame();
  EXPECT_THAT(take(), IsEmpty());
}

TEST_F(LifecycleTest, InactiveObjectDefersAwakeUntilActivated) {
  SceneObject& o = scene.create("o");
  o.setActive(false);
  Recorder& r = add(o, "a");
  m.frame();
  EXPECT_THAT(take(), IsEmpty());
  EXPECT_FALSE(r.hasAwoken());

  o.setActive(true);
  EXPECT_THAT(take(), ElementsAre("a:awake", "a:onEnable"));
  m.frame();
  EXPECT_THAT(take(), ElementsAre("a:start", "a:update", "a:lateUpdate"));

  o.setActive(false);
  EXPECT_THAT(take(), ElementsAre("a:onDisable"));
  m.frame();
  EXPECT_THAT(take(), IsEmpty());

  o.setActive(true);
  EXPECT_THAT(take(), ElementsAre("a:onEnable")) << "awake and start come only once";
  m.frame();
  EXPECT_THAT(take(), ElementsAre("a:update", "a:lateUpdate"));
}

TEST_F(LifecycleTest, DestroyingAnInactiveObjectSkipsOnDisableAndANeverAwokenOneSkipsOnDestroy) {
  SceneObject& seen = scene.create("seen");
  add(seen, "seen");
  seen.setActive(false);
  SceneObject& never = scene.create("never");
  never.setActive(false);
  add(never, "never");
  take();

  scene.destroy(&seen);
  scene.destroy(&never);
  m.frame();
  EXPECT_THAT(take(), ElementsAre("seen:onDestroy"));
}

TEST_F(LifecycleTest, DisabledBehaviourAwakesButStartsOnlyOnceEnabled) {
  SceneObject& o = scene.create("o");
  o.setActive(false);
  Recorder& r = add(o, "a");
  r.setEnabled(false);
  o.setActive(true);
  EXPECT_THAT(take(), ElementsAre("a:awake"));
  m.frame();
  EXPECT_THAT(take(), IsEmpty());

  r.setEnabled(true);
  EXPECT_THAT(take(), ElementsAre("a:onEnable"));
  m.frame();
  EXPECT_THAT(take(), ElementsAre("a:start", "a:update", "a:lateUpdate"));
  r.setEnabled(false);
  EXPECT_THAT(take(), ElementsAre("a:onDisable"));
  EXPECT_FALSE(r.isActiveAndEnabled());
}

TEST_F(LifecycleTest, DeactivatingAParentReachesOnlyChildrenThatWereActive) {
  SceneObject& parent = scene.create("p");
  SceneObject& kid = scene.create("k", &parent);
  SceneObject& off = scene.create("off", &parent);
  off.setActive(false);
  add(parent, "p");
  add(kid, "k");
  add(off, "off");
  take();

  parent.setActive(false);
  EXPECT_THAT(take(), ElementsAre("p:onDisable", "k:onDisable"));
  EXPECT_TRUE(kid.activeSelf());
  EXPECT_FALSE(kid.activeInHierarchy());

  parent.setActive(true);
  EXPECT_THAT(take(), ElementsAre("p:onEnable", "k:onEnable"));
  EXPECT_FALSE(off.activeInHierarchy());
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveObjectDisables) {
  SceneObject& hidden = scene.create("hidden");
  hidden.setActive(false);
  SceneObject& o = scene.create("o");
  add(o, "o");
  take();
  o.setParent(&hidden);
  EXPECT_THAT(take(), ElementsAre("o:onDisable"));
  o.setParent(nullptr);
  EXPECT_THAT(take(), ElementsAre("o:onEnable"));
}

// Awake of the root's behaviour looks for a behaviour that the builder adds later, on a child.
TEST_F(LifecycleTest, BuiltTreeAwakesAfterTheWholeTreeExists) {
  Recorder* found = nullptr;
  SceneObject* root = scene.build("tree", nullptr, [&](SceneObject& r) {
    Recorder& top = add(r, "root");
    top.onAwakeDo = [&](Recorder& self) {
      for (auto* rec : self.sceneObject().getComponentsInChildren<Recorder>())
        if (rec->tag() == "child") found = rec;
    };
    SceneObject& child = scene.create("child", &r);
    add(child, "child");
    EXPECT_THAT(journal->lines, IsEmpty()) << "nothing awakes while building";
  });
  ASSERT_NE(root, nullptr);
  EXPECT_NE(found, nullptr);
  EXPECT_THAT(take(), ElementsAre("root:awake", "root:onEnable", "child:awake", "child:onEnable"));
}

TEST_F(LifecycleTest, BuilderThatThrowsLeavesNothingBehind) {
  SceneObject* root = scene.build("tree", nullptr, [&](SceneObject& r) {
    add(r, "root");
    scene.create("child", &r);
    throw std::runtime_error("broken template");
  });
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(scene.objectCount(), 0u);
  EXPECT_THAT(take(), IsEmpty());
  EXPECT_EQ(logs.count(engine::LogLevel::Error, {"tree", "broken template"}), 1u);
}

TEST_F(LifecycleTest, BehaviourAddedDuringUpdateStartsInTheNextFrame) {
  SceneObject& o = scene.create("o");
  Recorder& a = add(o, "a");
  m.frame();
  take();
  a.onUpdateDo = [&](Recorder& self) {
    self.onUpdateDo = nullptr;
    add(self.sceneObject(), "b");
  };
  m.frame();
  EXPECT_THAT(take(), ElementsAre("a:update", "b:awake", "b:onEnable", "a:lateUpdate"));
  m.frame();
  EXPECT_THAT(take(), ElementsAre("b:start", "a:update", "b:update", "a:lateUpdate", "b:lateUpdate"));
}

TEST_F(LifecycleTest, DestroyingAParentTakesItsSubtreeParentFirst) {
  SceneObject& p = scene.create("p");
  SceneObject& k = scene.create("k", &p);
  add(p, "p");
  add(k, "k");
  Handle<SceneObject> kid(&k);
  m.frame();
  take();

  scene.destroy(&p);
  scene.destroy(&p);  // twice is once
  m.frame();
  EXPECT_THAT(take(), ElementsAre("p:update", "k:update", "p:lateUpdate", "k:lateUpdate", "p:onDisable", "k:onDisable",
                                  "p:onDestroy", "k:onDestroy"));
  EXPECT_FALSE(kid.alive());
  EXPECT_EQ(scene.rootCount(), 0u);
}

TEST_F(LifecycleTest, DestroyingOneBehaviourKeepsItsObject) {
  SceneObject& o = scene.create("o");
  Recorder& a = add(o, "a");
  add(o, "b");
  m.frame();
  take();
  scene.destroy(&a);
  m.frame();
  EXPECT_THAT(take(),
              ElementsAre("a:update", "b:update", "a:lateUpdate", "b:lateUpdate", "a:onDisable", "a:onDestroy"));
  ASSERT_EQ(o.behaviourCount(), 1u);
  EXPECT_EQ(o.getComponent<Recorder>()->tag(), "b");
}

TEST_F(LifecycleTest, DestructionRequestedInOnDestroyHappensInTheSameFrame) {
  SceneObject& first = scene.create("first");
  SceneObject& second = scene.create("second");
  add(first, "first").onDestroyDo = [&](Recorder&) { scene.destroy(&second); };
  add(second, "second");
  take();
  scene.destroy(&first);
  m.frame();
  auto lines = take();
  EXPECT_THAT(std::vector<std::string>(lines.end() - 4, lines.end()),
              ElementsAre("first:onDisable", "first:onDestroy", "second:onDisable", "second:onDestroy"));
  EXPECT_EQ(scene.objectCount(), 0u);
}

TEST_F(LifecycleTest, ExceptionInOneBehaviourIsLoggedAndTheOthersGoOn) {
  SceneObject& o = scene.create("Thrower");
  Recorder& bad = add(o, "bad");
  add(o, "good");
  SceneObject& other = scene.create("other");
  add(other, "other");
  bad.onUpdateDo = [](Recorder&) { throw std::out_of_range("index 7 is past the end"); };
  bad.onStartDo = [](Recorder&) { throw std::logic_error("bad start"); };
  take();

  m.frame();
  m.frame();
  EXPECT_EQ(o.getComponents<Recorder>()[1]->updates, 2);
  EXPECT_EQ(other.getComponent<Recorder>()->updates, 2);
  EXPECT_EQ(logs.count(engine::LogLevel::Error, {"std::out_of_range", "index 7 is past the end", "update", "Thrower"}),
            2u);
  EXPECT_EQ(logs.count(engine::LogLevel::Error, {"std::logic_error", "bad start", "start"}), 1u);
  EXPECT_EQ(bad.updates, 2) << "a behaviour whose start threw still updates";
}

TEST_F(LifecycleTest, ExceptionThatIsNotAStdExceptionIsCaughtToo) {
  SceneObject& o = scene.create("o");
  add(o, "a").onUpdateDo = [](Recorder&) { throw 42; };
  add(o, "b");
  m.frame();
  EXPECT_EQ(o.getComponents<Recorder>()[1]->updates, 1);
  EXPECT_EQ(logs.count(engine::LogLevel::Error, {"unknown exception"}), 1u);
}

TEST_F(LifecycleTest, LoadSceneKeepsMarkedRootsOnly) {
  SceneObject& keep = scene.create("keep");
  SceneObject& drop = scene.create("drop");
  add(drop, "drop");
  keep.markSurvivesSceneLoads();
  Handle<SceneObject> dropped(&drop);
  scene.loadScene();
  m.frame();
  EXPECT_FALSE(dropped.alive());
  ASSERT_EQ(scene.rootCount(), 1u);
  EXPECT_EQ(scene.root(0), &keep);
}

// A view that marks itself while it hangs under another object (an effect under the camera
// rig): the mark stays its own, quietly; the rig is not marked by it, the effect goes with an
// unmarked rig, and once detached to the top it is kept.
TEST_F(LifecycleTest, AMarkedChildSharesItsRootsFateUntilItIsARootItself) {
  SceneObject& rig = scene.create("rig");
  SceneObject& effect = scene.create("effect", &rig);
  SceneObject& detached = scene.create("detached", &rig);
  effect.markSurvivesSceneLoads();
  detached.markSurvivesSceneLoads();
  EXPECT_EQ(logs.entries.size(), 0u) << logs.entries.front().message;
  EXPECT_TRUE(effect.survivesSceneLoads());
  EXPECT_FALSE(rig.survivesSceneLoads()) << "a child's mark does not reach its root";
  detached.setParent(nullptr);
  Handle<SceneObject> rigHandle(&rig), effectHandle(&effect), detachedHandle(&detached);
  scene.loadScene();
  m.frame();
  EXPECT_FALSE(rigHandle.alive());
  EXPECT_FALSE(effectHandle.alive()) << "a child cannot outlive its root";
  ASSERT_TRUE(detachedHandle.alive());
  ASSERT_EQ(scene.rootCount(), 1u);
  EXPECT_EQ(scene.root(0), &detached);
}

TEST_F(LifecycleTest, QuitAndEngineEndDestroyEverythingWithCallbacks) {
  {
    ManualEngine local;
    SceneObject& o = local.engine.scene().create("o");
    o.addComponent<Recorder>(journal, "a");
    local.frame();
    take();
  }
  EXPECT_THAT(take(), ElementsAre("a:quit", "a:onDisable", "a:onDestroy"));
}

// Behaviours with only some of the frame callbacks: the scene stops visiting a class for the
// callbacks it lacks, and never for one it has (also one it inherits, or gets back on enable).
struct Counts {
  int starts = 0, updates = 0, lateUpdates = 0;
};
class StartOnly : public engine::Behaviour {
 public:
  explicit StartOnly(Counts& c) : c_(c) {}

 protected:
  void start() override { ++c_.starts; }
  Counts& c_;
};
class UpdateOnly : public StartOnly {
 public:
  using StartOnly::StartOnly;

 protected:
  void update() override { ++c_.updates; }
};
class LateOnly : public StartOnly {
 public:
  using StartOnly::StartOnly;

 protected:
  void lateUpdate() override { ++c_.lateUpdates; }
};
class InheritsUpdate final : public UpdateOnly {
 public:
  using UpdateOnly::UpdateOnly;
};

TEST_F(LifecycleTest, EachBehaviourGetsExactlyTheCallbacksItsClassHasEveryFrame) {
  struct Case {
    const char* name;
    void (*add)(SceneObject&, Counts&);
    int updates, lateUpdates;  // after three frames
  };
  const Case cases[] = {
      {"start only", [](SceneObject& o, Counts& c) { o.addComponent<StartOnly>(c); }, 0, 0},
      {"update only", [](SceneObject& o, Counts& c) { o.addComponent<UpdateOnly>(c); }, 3, 0},
      {"lateUpdate only", [](SceneObject& o, Counts& c) { o.addComponent<LateOnly>(c); }, 0, 3},
      {"inherited update", [](SceneObject& o, Counts& c) { o.addComponent<InheritsUpdate>(c); }, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& o = scene.create(c.name);
    Counts counts;
    c.add(o, counts);
    for (int i = 0; i < 3; ++i) m.frame();
    EXPECT_EQ(counts.starts, 1);
    EXPECT_EQ(counts.updates, c.updates);
    EXPECT_EQ(counts.lateUpdates, c.lateUpdates);
    // Switched off and on again: the same callbacks, no more and no fewer.
    o.setActive(false);
    m.frame();
    o.setActive(true);
    m.frame();
    EXPECT_EQ(counts.starts, 1);
    EXPECT_EQ(counts.updates, c.updates ? 4 : 0);
    EXPECT_EQ(counts.lateUpdates, c.lateUpdates ? 4 : 0);
    scene.destroy(&o);
    m.frame();
  }
}

TEST_F(LifecycleTest, ABehaviourWithoutUpdatesStillStartsWhenAddedLater) {
  SceneObject& o = scene.create("o");
  Counts first, second;
  o.addComponent<StartOnly>(first);
  m.frame();
  m.frame();
  o.addComponent<LateOnly>(second);
  m.frame();
  m.frame();
  EXPECT_EQ(first.starts, 1);
  EXPECT_EQ(second.starts, 1);
  EXPECT_EQ(second.lateUpdates, 2);
}

// The scene keeps its list of behaviours to update between frames; every change of what is
// live or of the tree's order must reach it, and one destroyed mid-frame must not be reached.
TEST_F(LifecycleTest, UpdateOrderFollowsTheTreeAfterEachChange) {
  struct Case {
    const char* name;
    void (*change)(engine::Scene&, SceneObject& a, SceneObject& b, SceneObject& c, Recorder& ra, Recorder& rb);
    std::vector<std::string> updates;  // the next frame's update lines
  };
  const Case cases[] = {
      {"nothing changed",
       [](engine::Scene&, SceneObject&, SceneObject&, SceneObject&, Recorder&, Recorder&) {},
       {"a:update", "b:update", "c:update"}},
      {"first moved last",
       [](engine::Scene&, SceneObject& a, SceneObject&, SceneObject&, Recorder&, Recorder&) { a.setAsLastSibling(); },
       {"b:update", "c:update", "a:update"}},
      {"last put under the first",
       [](engine::Scene&, SceneObject& a, SceneObject&, SceneObject& c, Recorder&, Recorder&) { c.setParent(&a); },
       {"a:update", "c:update", "b:update"}},
      {"one disabled",
       [](engine::Scene&, SceneObject&, SceneObject&, SceneObject&, Recorder&, Recorder& rb) { rb.setEnabled(false); },
       {"a:update", "c:update"}},
      {"one deactivated and activated again",
       [](engine::Scene&, SceneObject&, SceneObject& b, SceneObject&, Recorder&, Recorder&) {
         b.setActive(false);
         b.setActive(true);
       },
       {"a:update", "b:update", "c:update"}},
      {"one destroyed at once by an earlier update",
       [](engine::Scene& s, SceneObject&, SceneObject& b, SceneObject&, Recorder& ra, Recorder&) {
         ra.onUpdateDo = [&s, &b](Recorder& self) {
           self.onUpdateDo = nullptr;
           s.destroyImmediate(&b);
         };
       },
       {"a:update", "c:update"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& oa = scene.create("a");
    SceneObject& ob = scene.create("b");
    SceneObject& oc = scene.create("c");
    Recorder& ra = add(oa, "a");
    Recorder& rb = add(ob, "b");
    add(oc, "c");
    m.frame();
    m.frame();  // a steady frame on the kept list
    take();
    c.change(scene, oa, ob, oc, ra, rb);
    m.frame();
    std::vector<std::string> updates;
    for (const std::string& line : take())
      if (line.ends_with(":update")) updates.push_back(line);
    EXPECT_EQ(updates, c.updates);
    scene.clear();
    m.frame();
  }
}

}  // namespace
