/*
 * Checks on live scene objects that get-or-add hands back a component already present, and that
 * switching a list of behaviours on or off reaches its entries.
 */
#include "frame/util/engine_extensions.h"

#include "platform/engine/engine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Counter final : engine::Behaviour {
  int enables = 0;
  void onEnable() override { ++enables; }
};

TEST(EngineExtensionsTest, GetOrAddComponentAddsOnlyOnce) {
  engine::Engine engine;
  engine::SceneObject& object = engine.scene().create("holder");
  Counter& first = SceneObjectExtensions::GetOrAddComponent<Counter>(object);
  Counter& second = SceneObjectExtensions::GetOrAddComponent<Counter>(object);
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(object.getComponents<Counter>().size(), 1u);
}

TEST(EngineExtensionsTest, SetEnabledReachesEveryBehaviour) {
  engine::Engine engine;
  engine::SceneObject& object = engine.scene().create("holder");
  Counter& a = object.addComponent<Counter>();
  Counter& b = object.addComponent<Counter>();
  // The null entry must be skipped without ending the loop, or b behind it would keep its old
  // state.
  std::vector<engine::Behaviour*> all{&a, nullptr, &b};
  BehaviourExtensions::SetEnabled(all, false);
  EXPECT_FALSE(a.enabled());
  EXPECT_FALSE(b.enabled());
  BehaviourExtensions::SetEnabled(all, true);
  EXPECT_TRUE(a.enabled() && b.enabled());
  // One call comes from adding the component and one from switching it back on; disabling adds
  // none.
  EXPECT_EQ(a.enables, 2);
}

}  // namespace
