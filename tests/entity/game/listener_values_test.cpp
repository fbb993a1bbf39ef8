// Listeners receive the values of a change as they were when it was delivered, also when a
// listener replaces the component (twice, so the pooled old object is reused) inside its own
// callback. One case per kind of field that is not a plain number: text, list, set, vector.
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Each listener replaces the component twice from inside its callback, then checks that its
// own argument still holds the delivered value; a second listener checks it as well.
class Replacer : public IAnyLanguageListener,
                 public IAnyModalStackListener,
                 public IAnyGameUiBlockersListener,
                 public IBlockPositionListener {
 public:
  bool replace = true;
  // One line per delivery, in order of arrival. The tests read front(), the first delivery, so
  // callbacks caused by the replacements themselves would not disturb them.
  std::vector<std::string> seen;

  void OnAnyLanguage(AppEntity* e, const std::string& value) override {
    // A deep copy taken before the replacements. Had value been a reference into the component, it
    // would read "third language..." by the time of the comparison, while this copy still held the
    // delivered text.
    const std::string delivered = value;
    if (replace) {
      e->ReplaceLanguage("second language, long enough to live on the heap");
      e->ReplaceLanguage("third language, long enough to live on the heap too");
    }
    EXPECT_EQ(value, delivered);
    seen.push_back(value);
  }
  void OnAnyModalStack(AppEntity* e, ModalCategory category,
                       const std::shared_ptr<std::vector<GameEntity*>>& value) override {
    // Copies the pointer, not the list, so the comparison below is by identity. Holding this
    // reference also keeps the delivered list alive, so no new list can take over its address and
    // pass for it.
    const auto delivered = value;
    if (replace) {
      e->ReplaceModalStack(ModalCategory::Popup, std::make_shared<std::vector<GameEntity*>>());
      e->ReplaceModalStack(ModalCategory::ModalPopup, nullptr);
    }
    // The category comes by value, so a listener's own replacements cannot alter it. The check
    // tells more in the second listener, which would get ModalPopup if the arguments were read
    // afresh from the component for each callback.
    EXPECT_EQ(category, ModalCategory::Screen);
    EXPECT_EQ(value, delivered);
    seen.push_back("stack of " + std::to_string(value ? value->size() : 0));
  }
  void OnAnyGameUiBlockers(GameEntity* e, const std::shared_ptr<std::unordered_set<const void*>>& value) override {
    const auto delivered = value;
    if (replace) {
      e->ReplaceGameUiBlockers(nullptr);
      e->ReplaceGameUiBlockers(std::make_shared<std::unordered_set<const void*>>());
    }
    EXPECT_EQ(value, delivered);
    seen.push_back("blockers " + std::to_string(value ? value->size() : 0));
  }
  void OnBlockPosition(GameEntity* e, const math::Vec3& value) override {
    const math::Vec3 delivered = value;
    if (replace) {
      e->ReplaceBlockPosition({7.f, 7.f, 7.f});
      e->ReplaceBlockPosition({8.f, 8.f, 8.f});
    }
    EXPECT_EQ(value.x, delivered.x);
    EXPECT_EQ(value.y, delivered.y);
    EXPECT_EQ(value.z, delivered.z);
    // The casts drop the fraction digits std::to_string would print for a float: 1.f gives "1",
    // not "1.000000".
    seen.push_back("at " + std::to_string(static_cast<int>(value.x)) + "," + std::to_string(static_cast<int>(value.y)) +
                   "," + std::to_string(static_cast<int>(value.z)));
  }
};

class ListenerValues : public ::testing::Test {
 protected:
  ListenerValues() { second.replace = false; }
  // Members are built in this order: the references need contexts, and the event systems need the
  // references. Moving contexts down would bind them to an object not yet built.
  Contexts contexts;
  AppContext& app = contexts.app();
  GameContext& game = contexts.game();
  AppEventSystems appEvents{app};
  GameEventSystems gameEvents{game};
  Replacer first;
  Replacer second;  // listens after the first: sees the delivered value too
};

TEST_F(ListenerValues, TextStaysAsDelivered) {
  AppEntity* listener = app.CreateEntity();
  // Registration order matters: the first listener's replacements must come before the second is
  // called, or the second would prove nothing.
  listener->AddAnyLanguageListener(&first);
  listener->AddAnyLanguageListener(&second);
  app.CreateEntity()->AddLanguage("first language, long enough to live on the heap as well");
  appEvents.Execute();
  // ASSERT ends the test here when nothing was delivered, since front() on an empty vector is
  // undefined.
  ASSERT_FALSE(first.seen.empty());
  EXPECT_EQ(first.seen.front(), "first language, long enough to live on the heap as well");
  ASSERT_FALSE(second.seen.empty());
  EXPECT_EQ(second.seen.front(), "first language, long enough to live on the heap as well");
}

TEST_F(ListenerValues, ListStaysAsDelivered) {
  AppEntity* listener = app.CreateEntity();
  listener->AddAnyModalStackListener(&first);
  listener->AddAnyModalStackListener(&second);
  auto stack = std::make_shared<std::vector<GameEntity*>>(3, nullptr);
  app.CreateEntity()->AddModalStack(ModalCategory::Screen, stack);
  appEvents.Execute();
  ASSERT_FALSE(first.seen.empty());
  EXPECT_EQ(first.seen.front(), "stack of 3");
  ASSERT_FALSE(second.seen.empty());
  EXPECT_EQ(second.seen.front(), "stack of 3");
}

TEST_F(ListenerValues, SetStaysAsDelivered) {
  GameEntity* listener = game.CreateEntity();
  listener->AddAnyGameUiBlockersListener(&first);
  listener->AddAnyGameUiBlockersListener(&second);
  // Only the two distinct addresses matter; they give the set two elements, hence "blockers 2".
  int a = 0, b = 0;
  game.CreateEntity()->AddGameUiBlockers(
      std::make_shared<std::unordered_set<const void*>>(std::unordered_set<const void*>{&a, &b}));
  gameEvents.Execute();
  ASSERT_FALSE(first.seen.empty());
  EXPECT_EQ(first.seen.front(), "blockers 2");
  ASSERT_FALSE(second.seen.empty());
  EXPECT_EQ(second.seen.front(), "blockers 2");
}

TEST_F(ListenerValues, VectorStaysAsDelivered) {
  GameEntity* block = game.CreateEntity();
  // An own-entity listener, so it sits on the block that changes, unlike the any-entity listeners
  // above, which sit on an entity of their own.
  block->AddBlockPositionListener(&first);
  block->AddBlockPositionListener(&second);
  block->AddBlockPosition({1.f, 2.f, 3.f});
  gameEvents.Execute();
  ASSERT_FALSE(first.seen.empty());
  EXPECT_EQ(first.seen.front(), "at 1,2,3");
  ASSERT_FALSE(second.seen.empty());
  EXPECT_EQ(second.seen.front(), "at 1,2,3");
}

}  // namespace
