// Entity accessors of each kind, on one representative component each.

#include "entity/app/generated/App.h"
#include "entity/app/generated/Audio.h"
#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

// Exercises the accessors of entities and contexts, reading back the stored values and, where it
// matters, the group events that a write causes. GroupRecorder logs those events as text in the
// order they arrive; a test creates it after the set-up writes it does not want logged, or clears
// the log. Flags and listener removal run as tables, with one row per case and shared test bodies.
// GoogleTest builds a fresh fixture for each test, so its context starts out empty.
class AppEntityTest : public ::testing::Test {
 protected:
  AppContext app;
};

// --- data ---------------------------------------------------------------------------------

TEST_F(AppEntityTest, DataAccessorsAddReplaceRemove) {
  AppEntity* e = app.CreateEntity();
  GroupRecorder<AppContext, AppEntity> rec(app, AppMatcher::AdId());
  EXPECT_FALSE(e->hasAdId());
  // Reading or removing an absent component throws, so callers that are not sure must ask
  // hasAdId() first.
  EXPECT_THROW(e->adId(), ecs::EntityDoesNotHaveComponentError);
  EXPECT_THROW(e->RemoveAdId(), ecs::EntityDoesNotHaveComponentError);

  e->ReplaceAdId("first");  // replace on an absent component adds it
  EXPECT_TRUE(e->hasAdId());
  EXPECT_EQ(e->adId().Value, "first");
  EXPECT_THAT(rec.log, ElementsAre("added 0"));

  EXPECT_THROW(e->AddAdId("second"), ecs::EntityAlreadyHasComponentError);
  EXPECT_EQ(e->adId().Value, "first");

  rec.log.clear();
  e->ReplaceAdId("first");  // an equal value still counts as a replacement
  // A replacement reaches the group as removed, added, updated in that order, so code that reacts
  // to "added" runs again even for an unchanged value.
  EXPECT_THAT(rec.log, ElementsAre("removed 0", "added 0", "updated 0"));

  e->RemoveAdId();
  EXPECT_FALSE(e->hasAdId());
  EXPECT_THROW(e->RemoveAdId(), ecs::EntityDoesNotHaveComponentError);
}

TEST_F(AppEntityTest, ArgumentsFollowFieldDeclarationOrder) {
  AppEntity* e = app.CreateEntity();
  e->AddSafeArea(1, 2, 3, 4);
  EXPECT_EQ(e->safeArea().Top, 1);
  EXPECT_EQ(e->safeArea().Bottom, 2);
  EXPECT_EQ(e->safeArea().Left, 3);
  EXPECT_EQ(e->safeArea().Right, 4);
  auto stack = std::make_shared<std::vector<GameEntity*>>();
  e->AddModalStack(ModalCategory::Popup, stack);
  EXPECT_EQ(e->modalStack().Category, ModalCategory::Popup);
  EXPECT_EQ(e->modalStack().Value, stack);  // the list passes by reference
}

// A replacement swaps in another object and does not overwrite the current one. A pointer kept
// from before first reads the stale "a" and later the "c" of an unrelated entity, so component
// addresses must not be held across a replace.
TEST_F(AppEntityTest, ReplacePutsAnotherObjectInPlaceAndPoolsTheOld) {
  AppEntity* e = app.CreateEntity();
  e->AddAdId("a");
  AdIdComponent* old = &e->adId();
  e->ReplaceAdId("b");
  EXPECT_NE(&e->adId(), old);
  EXPECT_EQ(old->Value, "a");  // pooled objects keep their values until reused
  app.CreateEntity()->AddAdId("c");
  EXPECT_EQ(old->Value, "c");  // the next add took it from the pool
}

TEST_F(AppEntityTest, LtvKeepsItsFullPrecision) {
  // Floats near 1.2 million are 0.125 apart and would drop this fraction; doubles there are about
  // 2.3e-10 apart, so even the 1e-9 step below survives.
  const double revenue = 1234567.000000123;  // not representable as a 32-bit float
  app.SetLtv(revenue);
  EXPECT_EQ(app.ltv().Value, revenue);
  app.ReplaceLtv(app.ltv().Value + 1e-9);
  EXPECT_EQ(app.ltv().Value, revenue + 1e-9);
}

TEST_F(AppEntityTest, DestroyedEntityRefusesWritesAndReadsEmpty) {
  AppEntity* e = app.CreateEntity();
  e->AddAdId("x");
  e->isActiveGame(true);
  e->Destroy();
  EXPECT_FALSE(e->hasAdId());
  EXPECT_FALSE(e->isActiveGame());
  // Clearing a flag that is already clear changes nothing, so even a destroyed entity accepts it;
  // setting the flag is a real write and throws.
  EXPECT_NO_THROW(e->isActiveGame(false));
  EXPECT_THROW(e->isActiveGame(true), ecs::EntityIsNotEnabledError);
  EXPECT_THROW(e->AddAdId("y"), ecs::EntityIsNotEnabledError);
  EXPECT_THROW(e->ReplaceAdId("y"), ecs::EntityIsNotEnabledError);
  // The cast picks the overload for a single listener; a bare nullptr would also fit the one that
  // takes a shared list.
  EXPECT_THROW(e->AddAnyActiveGameListener(static_cast<IAnyActiveGameListener*>(nullptr)),
               ecs::EntityIsNotEnabledError);
}

// --- flags, one per prefix -----------------------------------------------------------------

struct FlagCase {
  const char* name;
  int index;
  // Getter and setter share one name, as in &AppEntity::isActiveGame given twice in a row; the
  // member's type decides which overload is taken.
  bool (AppEntity::*get)() const;
  void (AppEntity::*set)(bool);
  bool (AppContext::*contextGet)();
  void (AppContext::*contextSet)(bool);
};
// GoogleTest finds this through the argument's namespace and prints the name in failures in place
// of raw bytes.
void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class FlagAccessors : public ::testing::TestWithParam<FlagCase> {
 protected:
  AppContext app;
};

// Writes false, true, true, false: only the second and the fourth change anything, which leaves
// one "added" and one "removed" in the log.
TEST_P(FlagAccessors, WriteActsOnlyOnAChange) {
  const FlagCase& c = GetParam();
  AppEntity* e = app.CreateEntity();
  GroupRecorder<AppContext, AppEntity> rec(app, AppMatcher::AllOf({c.index}));
  EXPECT_FALSE((e->*c.get)());
  (e->*c.set)(false);
  EXPECT_TRUE(rec.log.empty());
  (e->*c.set)(true);
  (e->*c.set)(true);
  EXPECT_TRUE((e->*c.get)());
  EXPECT_TRUE(e->HasComponent(c.index));
  EXPECT_THAT(rec.log, ElementsAre("added 0"));
  (e->*c.set)(false);
  EXPECT_FALSE(e->HasComponent(c.index));
  EXPECT_THAT(rec.log, ElementsAre("added 0", "removed 0"));
}

// Holders of a flag share one component object, so clearing it on one entity must only detach it
// there and leave the others set.
TEST_P(FlagAccessors, EveryHolderHoldsTheOneSharedInstance) {
  const FlagCase& c = GetParam();
  AppEntity* a = app.CreateEntity();
  AppEntity* b = app.CreateEntity();
  (a->*c.set)(true);
  (b->*c.set)(true);
  EXPECT_EQ(&a->GetComponent(c.index), &b->GetComponent(c.index));
  (a->*c.set)(false);
  EXPECT_TRUE((b->*c.get)());
}

// The context's flag lives on an entity made for it. A second true makes no second entity, and
// false destroys the whole entity, not just the flag.
TEST_P(FlagAccessors, ContextFlagCreatesAndDestroysItsHolder) {
  const FlagCase& c = GetParam();
  (app.*c.contextSet)(true);
  (app.*c.contextSet)(true);
  EXPECT_TRUE((app.*c.contextGet)());
  EXPECT_EQ(app.count(), 1);
  AppEntity* holder = app.GetEntities()[0];
  holder->AddAdId("other");
  (app.*c.contextSet)(false);
  EXPECT_FALSE((app.*c.contextGet)());
  EXPECT_FALSE(holder->isEnabled());  // destroyed with everything it held
  EXPECT_EQ(app.count(), 0);
  (app.*c.contextSet)(false);  // no holder: nothing to do
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, FlagAccessors,
    ::testing::Values(FlagCase{"is", AppComponentsLookup::ActiveGame, &AppEntity::isActiveGame,
                               &AppEntity::isActiveGame, &AppContext::isActiveGame, &AppContext::isActiveGame},
                      FlagCase{"are", AppComponentsLookup::AdsDisabled, &AppEntity::areAdsDisabled,
                               &AppEntity::areAdsDisabled, &AppContext::areAdsDisabled, &AppContext::areAdsDisabled},
                      FlagCase{"do", AppComponentsLookup::InitializeServices, &AppEntity::doInitializeServices,
                               &AppEntity::doInitializeServices, &AppContext::doInitializeServices,
                               &AppContext::doInitializeServices}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --- listeners ------------------------------------------------------------------------------

struct Listener : IAnyActiveGameListener {
  void OnAnyActiveGame(AppEntity*) override {}
};

TEST_F(AppEntityTest, SingleListenerAddKeepsTheSameListAndAppendsDuplicates) {
  AppEntity* e = app.CreateEntity();
  GroupRecorder<AppContext, AppEntity> rec(app, AppMatcher::AnyActiveGameListener());
  Listener a, b;
  e->AddAnyActiveGameListener(&a);
  // Keeps a second reference to the list, so the checks below can tell an append in place from a
  // new list.
  auto list = e->anyActiveGameListener().value;
  EXPECT_THAT(*list, ElementsAre(&a));
  e->AddAnyActiveGameListener(&b);
  e->AddAnyActiveGameListener(&a);
  EXPECT_EQ(e->anyActiveGameListener().value, list);
  EXPECT_THAT(*list, ElementsAre(&a, &b, &a));
  // The first listener adds the component, one event; each later one is reported as a replacement,
  // three events. That makes seven, although the list object stays the same.
  EXPECT_THAT(rec.log,
              ElementsAre("added 0", "removed 0", "added 0", "updated 0", "removed 0", "added 0", "updated 0"));
}

struct RemoveCase {
  const char* name;
  std::vector<int> before;  // listener numbers in the list
  int remove;
  bool removeComponentWhenEmpty;
  bool componentAfter;
  std::vector<int> after;
};
void PrintTo(const RemoveCase& c, std::ostream* os) { *os << c.name; }

class ListenerRemove : public ::testing::TestWithParam<RemoveCase> {
 protected:
  AppContext app;
  Listener listeners[3];
};

TEST_P(ListenerRemove, TakesOutTheFirstOccurrence) {
  const RemoveCase& c = GetParam();
  AppEntity* e = app.CreateEntity();
  auto list = std::make_shared<std::vector<IAnyActiveGameListener*>>();
  for (int i : c.before) list->push_back(&listeners[i]);
  // The test holds the list too, so its contents can still be checked after the component has
  // gone.
  e->AddAnyActiveGameListener(list);
  GroupRecorder<AppContext, AppEntity> rec(app, AppMatcher::AnyActiveGameListener());
  e->RemoveAnyActiveGameListener(&listeners[c.remove], c.removeComponentWhenEmpty);
  // Stops on a mismatch, since reading the component further down would throw if it were absent.
  ASSERT_EQ(e->hasAnyActiveGameListener(), c.componentAfter);
  std::vector<IAnyActiveGameListener*> expected;
  for (int i : c.after) expected.push_back(&listeners[i]);
  EXPECT_EQ(*list, expected);
  if (c.componentAfter) {
    EXPECT_EQ(e->anyActiveGameListener().value, list);
    EXPECT_THAT(rec.log, ElementsAre("removed 0", "added 0", "updated 0"));  // replaced
  } else {
    EXPECT_THAT(rec.log, ElementsAre("removed 0"));
  }
}

// Only the first match goes: {0, 1, 0} without 0 is {1, 0}. An absent listener leaves the list as
// it was but still counts as a replacement, and an already empty list drops the component when the
// row asks for that.
INSTANTIATE_TEST_SUITE_P(Cases, ListenerRemove,
                         ::testing::Values(RemoveCase{"FirstOfDuplicates", {0, 1, 0}, 0, true, true, {1, 0}},
                                           RemoveCase{"LastRemovedDropsComponent", {2}, 2, true, false, {}},
                                           RemoveCase{"LastRemovedKeepsEmptyList", {2}, 2, false, true, {}},
                                           RemoveCase{"AbsentListenerStillReplaces", {0, 1}, 2, true, true, {0, 1}},
                                           RemoveCase{"EmptyListDropsComponent", {}, 1, true, false, {}}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(AppEntityTest, SingleListenerRemoveWithoutComponentFails) {
  Listener a;
  EXPECT_THROW(app.CreateEntity()->RemoveAnyActiveGameListener(&a, true), ecs::EntityDoesNotHaveComponentError);
}

// --- back-key handlers ------------------------------------------------------------------------

TEST_F(AppEntityTest, GoBackActionsAreRemovedByTargetAndMethod) {
  int screen = 0, popup = 0;
  std::vector<std::string> ran;
  auto actions = std::make_shared<std::vector<Action>>();
  // Stored before it is filled: the context shares the list, so the later pushes are seen without
  // a replace.
  app.SetGoBackActions(actions);
  actions->push_back(Action(&screen, "GoBack", [&] { ran.push_back("screen"); }));
  actions->push_back(Action(&popup, "GoBack", [&] { ran.push_back("popup"); }));
  actions->push_back(Action(&popup, "Block", [] {}));
  // A new closure for the same target and method finds the entry it stands for.
  auto it = std::find(actions->begin(), actions->end(), Action(&popup, "GoBack", nullptr));
  ASSERT_NE(it, actions->end());
  (*it)();
  // Called first and erased afterwards, since erase invalidates the iterator. The screen's entry
  // and the popup's "Block" remain, in that order.
  actions->erase(it);
  EXPECT_EQ(app.goBackActions().Value, actions);  // changed in place, never replaced
  ASSERT_EQ(actions->size(), 2u);
  EXPECT_EQ(actions->back().method(), "Block");
  actions->front()();
  EXPECT_THAT(ran, ElementsAre("popup", "screen"));
  Action().operator()();  // an empty action does nothing
}

// --- shared entity interfaces ------------------------------------------------------------------

TEST(EntityInterfaces, GameTagThroughTheInterfaceIsTheEntitysOwn) {
  AudioContext audio;
  AudioEntity* e = audio.CreateEntity();
  IGameTagEntity& tagged = *e;
  tagged.AddGameTag("Twinspot");
  EXPECT_TRUE(e->hasGameTag());
  // Equal addresses show that the interface reaches the entity's own component and not a copy.
  EXPECT_EQ(&tagged.gameTag(), &e->gameTag());
  EXPECT_THROW(tagged.AddGameTag("Other"), ecs::EntityAlreadyHasComponentError);
  tagged.ReplaceGameTag("Other");
  EXPECT_EQ(e->gameTag().Value, "Other");
  tagged.RemoveGameTag();
  EXPECT_FALSE(tagged.hasGameTag());

  AppContext app;
  IDestroyedEntity& destroyed = *app.CreateEntity();
  // This only sets a flag: the entity stays in the context, where the next line finds it.
  destroyed.isDestroyed(true);
  EXPECT_TRUE(app.GetEntities()[0]->isDestroyed());
}

// --- matchers ---------------------------------------------------------------------------------

TEST(Matchers, CachedPerComponentWithTheContextsNamesTable) {
  const ecs::Matcher& m = AppMatcher::AdId();
  EXPECT_EQ(&m, &AppMatcher::AdId());
  EXPECT_EQ(m.componentNames(), &AppComponentsLookup::componentNames());
  EXPECT_EQ(m.allOfIndices(), std::vector<int>{AppComponentsLookup::AdId});
  EXPECT_EQ(m.ToString(), "AllOf(AdId)");
  // A composite built from cached matchers leaves them alone.
  ecs::Matcher open = AppMatcher::AllOf({AppMatcher::Game()}).NoneOf({AppMatcher::Destroyed()});
  // NoneOf above used the cached matcher without changing it; a change would reach every later
  // user of Destroyed().
  EXPECT_TRUE(AppMatcher::Destroyed().noneOfIndices().empty());
  EXPECT_EQ(open.noneOfIndices(), std::vector<int>{AppComponentsLookup::Destroyed});
  ecs::Matcher two = AppMatcher::AllOf({AppMatcher::AdId(), AppMatcher::Game()});
  // Matchers of a single component can be combined, but one that covers two components is refused.
  EXPECT_THROW(AppMatcher::AllOf({std::cref(two)}), ecs::MatcherError);
}

}  // namespace
