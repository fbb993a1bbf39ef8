/*
 * Exercises the tree of scene objects: order among siblings, moves between parents, lookup of
 * behaviours, handles, change notices and poses. Objects are created through the scene, which owns
 * their life; destroy only asks for the end, and a following m.frame() carries it out. A move
 * touches several of these at once, since it changes the order in both parents, tells the
 * behaviours involved and either keeps the local pose or recomputes it.
 */
#include "engine_test_util.h"

#include <glm/gtc/quaternion.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using engine::Behaviour;
using engine::Handle;
using engine::SceneObject;
using enginetest::LogCapture;
using enginetest::ManualEngine;
using ::testing::ElementsAre;

namespace {

// Not derived from Behaviour, so a lookup by this type has to test what each behaviour really is,
// and cannot rely on a conversion from the base class.
struct ITappable {
  virtual ~ITappable() = default;
  virtual int tap() = 0;
};
struct Plain : Behaviour {};
struct Button : Behaviour, ITappable {
  int taps = 0;
  int tap() override { return ++taps; }
};
struct FancyButton : Button {};

std::vector<std::string> names(const std::vector<SceneObject*>& objects) {
  std::vector<std::string> out;
  for (auto* o : objects) out.push_back(o->name());
  return out;
}

class SceneObjectTest : public ::testing::Test {
 protected:
  ManualEngine m;
  engine::Scene& scene = m.engine.scene();
  LogCapture logs;
};

TEST_F(SceneObjectTest, LayerStaysWithinZeroToThirtyOne) {
  SceneObject& block = scene.create("Block");
  SceneObject& icon = scene.create("Icon", &block);
  EXPECT_EQ(block.layer(), 0);
  block.setLayer(12);
  EXPECT_EQ(block.layer(), 12);
  EXPECT_EQ(icon.layer(), 0);  // not inherited
  // The nearest values outside the range on either side; a refused value leaves the layer as it
  // was.
  for (int bad : {-1, 32}) {
    block.setLayer(bad);
    EXPECT_EQ(block.layer(), 12);
  }
  EXPECT_EQ(logs.count(engine::LogLevel::Error, {"Block", "outside 0 to 31"}), 2u);
  block.setLayer(31);
  EXPECT_EQ(block.layer(), 31);
}

TEST_F(SceneObjectTest, ChildrenKeepOrderAndSiblingIndexMovesThem) {
  SceneObject& p = scene.create("p");
  for (auto n : {"a", "b", "c", "d"}) scene.create(n, &p);
  EXPECT_THAT(names(p.children()), ElementsAre("a", "b", "c", "d"));

  p.child(3)->setAsFirstSibling();
  EXPECT_THAT(names(p.children()), ElementsAre("d", "a", "b", "c"));
  // The index is the place after the object has been taken out: removing d from d, a, b, c leaves
  // a, b, c, and inserting at 2 gives a, b, d, c.
  p.child(0)->setSiblingIndex(2);
  EXPECT_THAT(names(p.children()), ElementsAre("a", "b", "d", "c"));
  p.child(0)->setSiblingIndex(99);  // clamped
  EXPECT_THAT(names(p.children()), ElementsAre("b", "d", "c", "a"));
  // Negative values are clamped as well, here to 0.
  p.child(3)->setSiblingIndex(-5);
  EXPECT_THAT(names(p.children()), ElementsAre("a", "b", "d", "c"));
  EXPECT_EQ(p.findChild("d")->siblingIndex(), 2);
  p.findChild("a")->setAsLastSibling();
  EXPECT_THAT(names(p.children()), ElementsAre("b", "d", "c", "a"));
}

TEST_F(SceneObjectTest, ReparentingMovesToTheEndAndRefusesCycles) {
  SceneObject& a = scene.create("a");
  SceneObject& b = scene.create("b", &a);
  SceneObject& c = scene.create("c", &b);
  SceneObject& other = scene.create("other");
  scene.create("x", &other);

  EXPECT_TRUE(b.setParent(&other));
  EXPECT_THAT(names(other.children()), ElementsAre("x", "b"));
  EXPECT_EQ(a.childCount(), 0u);
  // c was never moved itself; it stays below b and so is found under the new path.
  EXPECT_EQ(scene.find("other/b/c"), &c);

  // c is below b, so accepting this would make a ring with no way up to a root. Being its own
  // parent is the shortest such ring, and both attempts leave the parent unchanged.
  EXPECT_FALSE(b.setParent(&c));
  EXPECT_FALSE(b.setParent(&b));
  EXPECT_EQ(b.parent(), &other);
  EXPECT_EQ(logs.count(engine::LogLevel::Error, {"cycle"}), 2u);

  EXPECT_TRUE(c.setParent(nullptr));
  // An object that loses its parent joins the roots at the end, after those already there.
  EXPECT_THAT(names(scene.roots()), ElementsAre("a", "other", "c"));
  EXPECT_EQ(&c.root(), &c);
  EXPECT_EQ(&b.root(), &other);
}

TEST_F(SceneObjectTest, FindsBehavioursByClassAndByInterface) {
  SceneObject& root = scene.create("root");
  root.addComponent<Plain>();
  SceneObject& mid = scene.create("mid", &root);
  SceneObject& hidden = scene.create("hidden", &mid);
  // hidden is created before leaf, so it comes first in the search. That makes the two calls below
  // give different buttons, depending on whether inactive objects count.
  hidden.setActive(false);
  auto& hiddenButton = hidden.addComponent<Button>();
  SceneObject& leaf = scene.create("leaf", &mid);
  auto& fancy = leaf.addComponent<FancyButton>();

  EXPECT_EQ(root.getComponent<ITappable>(), nullptr);
  EXPECT_EQ(root.getComponentInChildren<ITappable>(), &fancy) << "inactive objects are skipped";
  EXPECT_EQ(root.getComponentInChildren<ITappable>(true), &hiddenButton);
  EXPECT_EQ(root.getComponentsInChildren<Button>().size(), 1u);
  EXPECT_EQ(root.getComponentsInChildren<Button>(true).size(), 2u);
  // The search climbs past mid, which has no Plain, up to the root.
  EXPECT_EQ(leaf.getComponentInParent<Plain>(), root.getComponent<Plain>());
  EXPECT_EQ(leaf.getComponent<Button>(), &fancy) << "a derived class is found by its base";
  EXPECT_EQ(scene.findComponent<ITappable>(), &fancy);
  EXPECT_EQ(leaf.getComponent<ITappable>()->tap(), 1);
}

TEST_F(SceneObjectTest, HandleToAnInterfaceTellsDestroyedFromLive) {
  SceneObject& o = scene.create("o");
  auto& button = o.addComponent<Button>();
  // ITappable is the second base of Button, so this pointer need not have the same address as the
  // Behaviour. The handle must still follow the life of the behaviour from the interface alone.
  Handle<ITappable> tappable(static_cast<ITappable*>(&button));
  Handle<SceneObject> object = o.handle();
  Handle<SceneObject> empty;
  EXPECT_TRUE(tappable.alive());
  EXPECT_EQ(tappable->tap(), 1);
  // An empty handle never referred to anything, so it does not report a destroyed object, although
  // using it throws just as a dead one does.
  EXPECT_FALSE(empty.destroyed());

  scene.destroy(&o);
  m.frame();
  EXPECT_FALSE(tappable.alive());
  EXPECT_TRUE(tappable.destroyed());
  // A handle whose object is gone compares equal to null even though it was once set.
  EXPECT_TRUE(object == nullptr);
  EXPECT_THROW(tappable->tap(), engine::MissingObjectError);
  EXPECT_THROW(*empty, engine::MissingObjectError);
}

struct HierarchyWatcher : Behaviour {
  // Must be set before the first notice arrives, as the overrides use it unchecked.
  std::vector<std::string>* journal = nullptr;
  std::string tag;
  void onParentChanged() override { journal->push_back(tag + ":parent"); }
  void onChildrenChanged() override { journal->push_back(tag + ":children"); }
};

TEST_F(SceneObjectTest, HierarchyChangesReachTheBehavioursInvolved) {
  std::vector<std::string> journal;
  auto watch = [&](SceneObject& o) {
    auto& w = o.addComponent<HierarchyWatcher>();
    w.journal = &journal;
    w.tag = o.name();
  };
  SceneObject& a = scene.create("a");
  SceneObject& b = scene.create("b");
  SceneObject& moved = scene.create("moved", &a);
  SceneObject& below = scene.create("below", &moved);
  SceneObject& off = scene.create("off");
  off.setActive(false);
  // The watchers are added only after the tree is built, so the notices from building it do not
  // reach the journal.
  for (SceneObject* o : {&a, &b, &moved, &below, &off}) watch(*o);

  moved.setParent(&b);
  // The old parent hears first, then the new one, then the moved object and what lies below it.
  // below is told too, although its own direct parent is the same as before.
  EXPECT_THAT(journal, ElementsAre("a:children", "b:children", "moved:parent", "below:parent"));
  journal.clear();

  scene.create("new", &b);
  // b now holds moved and new, so index 1 is new. Adding a child and reordering the children each
  // give one notice, to the parent only.
  b.child(1)->setAsFirstSibling();
  scene.create("hidden", &off);  // never awoken: not told
  EXPECT_THAT(journal, ElementsAre("b:children", "b:children"));
  journal.clear();

  scene.destroy(&moved);
  m.frame();
  // Only the surviving parent is told; the destroyed objects get no notice of their own end.
  EXPECT_THAT(journal, ElementsAre("b:children"));
}

TEST_F(SceneObjectTest, WorldPoseFollowsTheParents) {
  SceneObject& parent = scene.create("parent");
  parent.setLocalPosition({10.f, 0.f, 0.f});
  parent.setLocalEulerAngles({0.f, 0.f, 90.f});
  parent.setLocalScale({2.f, 2.f, 2.f});
  SceneObject& kid = scene.create("kid", &parent);
  kid.setLocalPosition({1.f, 0.f, 0.f});

  // Scale comes first, then rotation, then translation: (1, 0, 0) becomes (2, 0, 0), a quarter
  // turn about z makes it (0, 2, 0), and the parent's position moves it to (10, 2, 0).
  const math::Vec3 world = kid.position();
  EXPECT_NEAR(world.x, 10.f, 1e-4f);
  EXPECT_NEAR(world.y, 2.f, 1e-4f);

  // A world position is turned back into the parent's space: reaching the origin takes a local
  // position of (0, 5, 0).
  kid.setPosition({0.f, 0.f, 0.f});
  EXPECT_NEAR(glm::length(kid.position()), 0.f, 1e-4f);

  kid.setLocalPosition({1.f, 0.f, 0.f});
  // With true the world pose is kept, so the former world values become the local ones: position
  // (10, 2, 0), scale 2 and 90 degrees about z.
  ASSERT_TRUE(kid.setParent(nullptr, true));
  EXPECT_NEAR(kid.localPosition().x, 10.f, 1e-4f);
  EXPECT_NEAR(kid.localPosition().y, 2.f, 1e-4f);
  EXPECT_NEAR(kid.localScale().x, 2.f, 1e-4f);
  EXPECT_NEAR(kid.localEulerAngles().z, 90.f, 1e-3f);

  // Without the flag the object jumps in the world: local (10, 2, 0) below this parent is now at
  // (6, 20, 0).
  ASSERT_TRUE(kid.setParent(&parent));  // local values stay
  EXPECT_NEAR(kid.localPosition().x, 10.f, 1e-4f);
}

TEST_F(SceneObjectTest, EulerAnglesRoundTrip) {
  const math::Vec3 cases[] = {
      {0, 0, 0}, {30, 0, 0}, {0, 45, 0}, {0, 0, 180}, {10, 20, 30}, {300, 200, 100}, {0, 0, 270},
  };
  // A quaternion and its negative are the same rotation, so the check takes the absolute value of
  // the dot product, which is 1 for equal rotations of either sign.
  for (const auto& c : cases) {
    SceneObject& o = scene.create("o");
    o.setLocalEulerAngles(c);
    SceneObject& back = scene.create("back");
    back.setLocalEulerAngles(o.localEulerAngles());
    // Equal rotations (the angles may come back in another but equivalent form).
    EXPECT_NEAR(std::abs(glm::dot(o.localRotation(), back.localRotation())), 1.f, 1e-5f)
        << c.x << "," << c.y << "," << c.z;
  }
  SceneObject& z = scene.create("z");
  z.setLocalEulerAngles({0, 0, 90});
  const math::Vec3 x = z.localRotation() * math::Vec3(1, 0, 0);
  EXPECT_NEAR(x.y, 1.f, 1e-5f) << "a positive z angle turns x towards y";
}

}  // namespace
