/*
 * Pins down what an entity does with its components: which calls succeed or throw while it is
 * alive or destroyed, what the errors say, and how component objects move between entity, pool and
 * shared flag instance. Changes are observed through the entity's own events and through the
 * groups of its context, and the order of both is checked. Tables cover single calls; longer tests
 * follow an entity through destroy, release and reuse, and check that throwing handlers leave no
 * work half done. Ownership is counted per owner address, with the context as first owner.
 */
#include "test_context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ecstest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The error a case expects; No means the call must not throw.
enum class Fails { No, NotEnabled, AlreadyHas, DoesNotHave };

// One call on an entity prepared by the two booleans. AdId is added before the entity is
// destroyed, so setting both tests what is left of a component after Destroy.
struct AccessCase {
  const char* name;
  bool holdsAdId;  // before the call
  bool destroyed;
  std::function<void(TestEntity&)> call;
  Fails fails;
  std::optional<std::string> adIdAfter;  // nullopt: does not hold AdId afterwards
};

class EntityAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(EntityAccess, ActsOrFailsAndLeavesTheEntityAsItWas) {
  const AccessCase& tc = GetParam();
  TestContext ctx;
  TestEntity* e = ctx.CreateEntity();
  if (tc.holdsAdId) e->AddAdId("old");
  if (tc.destroyed) e->Destroy();
  // The group is asked for after the setup, so it starts with the members that exist already: 1 if
  // the entity is alive and holds AdId, else 0.
  auto& group = ctx.GetGroup(TestMatcher::AdId());
  const int before = group.count();

  auto run = [&] { tc.call(*e); };
  switch (tc.fails) {
    case Fails::No:
      EXPECT_NO_THROW(run());
      break;
    case Fails::NotEnabled:
      EXPECT_THROW(run(), ecs::EntityIsNotEnabledError);
      break;
    case Fails::AlreadyHas:
      EXPECT_THROW(run(), ecs::EntityAlreadyHasComponentError);
      break;
    case Fails::DoesNotHave:
      EXPECT_THROW(run(), ecs::EntityDoesNotHaveComponentError);
      break;
  }
  // Only a failed call must leave the group alone; AddWhenAbsent, for example, rightly takes it
  // from 0 to 1.
  if (tc.fails != Fails::No) {
    EXPECT_EQ(group.count(), before);
  }
  EXPECT_EQ(e->hasAdId(), tc.adIdAfter.has_value());
  if (tc.adIdAfter) {
    EXPECT_EQ(e->adId().Value, *tc.adIdAfter);
  }
}

// The destroyed rows show which check comes first. RemoveOnDestroyed has no AdId, yet expects
// NotEnabled, so a write tests for a live entity before it tests for the component. Reading has no
// such test: GetOnDestroyed fails with DoesNotHave because Destroy took the component away.
INSTANTIATE_TEST_SUITE_P(
    Table, EntityAccess,
    ::testing::Values(
        AccessCase{"AddWhenAbsent", false, false, [](TestEntity& e) { e.AddAdId("new"); }, Fails::No, "new"},
        AccessCase{"AddWhenPresent", true, false, [](TestEntity& e) { e.AddAdId("new"); }, Fails::AlreadyHas, "old"},
        AccessCase{"ReplaceWhenAbsentAdds", false, false, [](TestEntity& e) { e.ReplaceAdId("new"); }, Fails::No,
                   "new"},
        AccessCase{"ReplaceWhenPresent", true, false, [](TestEntity& e) { e.ReplaceAdId("new"); }, Fails::No, "new"},
        AccessCase{"RemoveWhenPresent", true, false, [](TestEntity& e) { e.RemoveAdId(); }, Fails::No, std::nullopt},
        AccessCase{"RemoveWhenAbsent", false, false, [](TestEntity& e) { e.RemoveAdId(); }, Fails::DoesNotHave,
                   std::nullopt},
        AccessCase{"GetWhenAbsent", false, false, [](TestEntity& e) { (void)e.adId(); }, Fails::DoesNotHave,
                   std::nullopt},
        AccessCase{"HasNeverFails", false, true, [](TestEntity& e) { EXPECT_FALSE(e.hasAdId()); }, Fails::No,
                   std::nullopt},
        AccessCase{"AddOnDestroyed", false, true, [](TestEntity& e) { e.AddAdId("new"); }, Fails::NotEnabled,
                   std::nullopt},
        AccessCase{"ReplaceOnDestroyed", false, true, [](TestEntity& e) { e.ReplaceAdId("new"); }, Fails::NotEnabled,
                   std::nullopt},
        AccessCase{"RemoveOnDestroyed", false, true, [](TestEntity& e) { e.RemoveAdId(); }, Fails::NotEnabled,
                   std::nullopt},
        AccessCase{"FlagOnOnDestroyed", false, true, [](TestEntity& e) { e.isActiveGame(true); }, Fails::NotEnabled,
                   std::nullopt},
        AccessCase{"FlagOffOnDestroyedDoesNothing", false, true,
                   [](TestEntity& e) {
                     // The flag is already off, so there is nothing to change and the call returns
                     // without the error that switching it on gives.
                     e.isActiveGame(false);
                     EXPECT_FALSE(e.isActiveGame());
                   },
                   Fails::No, std::nullopt},
        AccessCase{"GetOnDestroyed", true, true, [](TestEntity& e) { (void)e.adId(); }, Fails::DoesNotHave,
                   std::nullopt}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Each call must end in an error about AdId, starting from a live entity without components.
struct MessageCase {
  const char* name;
  std::function<void(TestEntity&)> call;
};

class EntityErrorText : public ::testing::TestWithParam<MessageCase> {};

TEST_P(EntityErrorText, NamesTheComponentAndTheEntity) {
  TestContext ctx;
  // Two entities are made first so that the expected number is 2 and not a zero that an unset
  // field could also show.
  ctx.CreateEntity();
  ctx.CreateEntity();
  TestEntity* e = ctx.CreateEntity();  // creation index 2
  try {
    GetParam().call(*e);
    FAIL() << "no error";
  } catch (const ecs::Error& err) {
    // Caught as the base type, so one body serves the different error classes; each text has to
    // name the component, the entity and the context.
    EXPECT_THAT(err.what(), HasSubstr("'AdId'"));
    EXPECT_THAT(err.what(), HasSubstr("Entity_2"));
    EXPECT_THAT(err.what(), HasSubstr("Test"));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EntityErrorText,
                         ::testing::Values(MessageCase{"Get", [](TestEntity& e) { (void)e.adId(); }},
                                           MessageCase{"Remove", [](TestEntity& e) { e.RemoveAdId(); }},
                                           MessageCase{"AddTwice",
                                                       [](TestEntity& e) {
                                                         e.AddAdId("a");
                                                         e.AddAdId("b");
                                                       }},
                                           MessageCase{"AddOnDestroyed",
                                                       [](TestEntity& e) {
                                                         e.Destroy();
                                                         e.AddAdId("a");
                                                       }}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Entity, DestroyRemovesComponentsInAscendingOrderHeardByGroupsThenFallsSilent) {
  TestContext ctx;
  std::vector<std::string> log;
  // Recorders are made and components added in the order Score, AdId, ActiveGame. The expected
  // removal order is the reverse, so neither of these orders could produce it by chance.
  GroupRecorder score(ctx.GetGroup(TestMatcher::Score()), "score", log);
  GroupRecorder adId(ctx.GetGroup(TestMatcher::AdId()), "adId", log);
  GroupRecorder active(ctx.GetGroup(TestMatcher::ActiveGame()), "active", log);
  TestEntity* e = ctx.CreateEntity();
  e->AddScore(7);
  e->AddAdId("a");
  e->isActiveGame(true);
  std::vector<int> entityHeard;
  e->OnComponentRemoved.Add([&](ecs::Entity*, int index, ecs::IComponent*) { entityHeard.push_back(index); });
  // Both start as true, so a handler that is never called fails the checks below.
  bool enabledDuringRemoval = true;
  bool inContextDuringRemoval = true;
  ctx.GetGroup(TestMatcher::AdId()).OnEntityRemoved.Add([&](auto&, TestEntity* x, int, ecs::IComponent*) {
    enabledDuringRemoval = x->isEnabled();
    inContextDuringRemoval = ctx.HasEntity(x);
  });
  // Drops the lines about the additions, leaving the log to Destroy alone.
  log.clear();

  e->Destroy();

  EXPECT_THAT(log, ElementsAre("active removed Entity_0 ActiveGame=-", "adId removed Entity_0 AdId=a",
                               "score removed Entity_0 Score=7"));
  EXPECT_THAT(entityHeard, ElementsAre(L::ActiveGame, L::AdId, L::Score));
  // The entity is already disabled and out of the context when handlers hear of the removals, so a
  // handler that tries to add a component to it gets the NotEnabled error.
  EXPECT_FALSE(enabledDuringRemoval);
  EXPECT_FALSE(inContextDuringRemoval);
  EXPECT_EQ(ctx.count(), 0);
  EXPECT_EQ(e->componentCount(), 0);
  EXPECT_EQ(e->retainCount(), 0);
  EXPECT_THROW(e->Destroy(), ecs::EntityIsNotEnabledError);

  // The reused object no longer reaches its former subscribers.
  TestEntity* again = ctx.CreateEntity();
  // The checks that follow mean something only if the same object came back, hence ASSERT.
  ASSERT_EQ(again, e);
  entityHeard.clear();
  again->AddAdId("b");
  again->RemoveAdId();
  EXPECT_TRUE(entityHeard.empty());
}

TEST(Entity, PoolHandsBackLastInFirstAndOldObjectsKeepTheirValues) {
  TestContext ctx;
  TestEntity* a = ctx.CreateEntity();
  TestEntity* b = ctx.CreateEntity();
  a->AddAdId("a");
  b->AddAdId("b");
  // These pointers stay usable after the removals below because the objects go to the pool instead
  // of being deleted.
  AdIdComponent* objA = &a->adId();
  AdIdComponent* objB = &b->adId();
  // The object of a goes in first and that of b last, so the next add has to take the one of b.
  a->RemoveAdId();
  b->RemoveAdId();
  ASSERT_EQ(ctx.GetComponentPool(L::AdId).size(), 2u);
  EXPECT_EQ(objB->Value, "b");  // pooled objects keep their values

  TestEntity* c = ctx.CreateEntity();
  c->AddAdId("c1");
  EXPECT_EQ(&c->adId(), objB);  // last in, first out
  TestEntity* d = ctx.CreateEntity();
  d->AddAdId("d1");
  EXPECT_EQ(&d->adId(), objA);

  // A replace puts another object in place; the old one is no longer the entity's and keeps
  // its value until a later replacement anywhere in the context takes it.
  AdIdComponent* held = &c->adId();
  // The pool is empty here, so c gets a new object and its old one goes to the pool afterwards.
  // Pooling the old one first could hand the same object straight back. The replace on d then
  // finds exactly that object in the pool.
  c->ReplaceAdId("c2");
  EXPECT_NE(&c->adId(), held);
  EXPECT_EQ(held->Value, "c1");
  d->ReplaceAdId("d2");
  EXPECT_EQ(&d->adId(), held);
  EXPECT_EQ(held->Value, "d2");
}

TEST(Entity, RefusedComponentGoesToThePoolAndIsReused) {
  TestContext ctx;
  TestEntity* e = ctx.CreateEntity();
  e->AddAdId("kept");
  AdIdComponent* held = &e->adId();
  EXPECT_THROW(e->AddAdId("refused"), ecs::EntityAlreadyHasComponentError);
  EXPECT_EQ(&e->adId(), held);
  // The add has filled an object before the entity refuses it. That object has no owner, so it
  // must go back to the pool; the one from the first add is still in use.
  ASSERT_EQ(ctx.GetComponentPool(L::AdId).size(), 1u);
  TestEntity* other = ctx.CreateEntity();
  other->AddAdId("x");
  EXPECT_EQ(ctx.GetComponentPool(L::AdId).size(), 0u);
}

TEST(Entity, ReplaceAnnouncesRemovedAddedUpdatedInHoldingGroupsOnly) {
  TestContext ctx;
  std::vector<std::string> log;
  GroupRecorder single(ctx.GetGroup(TestMatcher::AdId()), "adId", log);
  // Needs both components, so it stays silent until the Score is added.
  GroupRecorder both(ctx.GetGroup(ecs::Matcher::AllOf({TestMatcher::AdId(), TestMatcher::Score()})), "both", log);
  TestEntity* e = ctx.CreateEntity();
  e->ReplaceAdId("a");  // absent: an addition
  EXPECT_THAT(log, ElementsAre("adId added Entity_0 AdId=a"));
  log.clear();

  std::vector<std::string> entityLog;
  e->OnComponentReplaced.Add([&](ecs::Entity*, int, ecs::IComponent* prev, ecs::IComponent* next) {
    entityLog.push_back(static_cast<AdIdComponent*>(prev)->Value + "->" + static_cast<AdIdComponent*>(next)->Value);
  });
  e->ReplaceAdId("b");
  // Membership does not change, yet a replace is announced as removed with the old value, added
  // with the new one and updated with both. Listeners that follow only additions and removals thus
  // stay current.
  EXPECT_THAT(log, ElementsAre("adId removed Entity_0 AdId=a", "adId added Entity_0 AdId=b",
                               "adId updated Entity_0 AdId=a -> b"));
  EXPECT_THAT(entityLog, ElementsAre("a->b"));

  log.clear();
  // Now the entity is in both groups. On the next replace one group gets all three announcements
  // before the other gets its first.
  e->AddScore(1);
  e->ReplaceAdId("b");  // same value still counts as a replacement
  EXPECT_THAT(log,
              ElementsAre("both added Entity_0 Score=1", "adId removed Entity_0 AdId=b", "adId added Entity_0 AdId=b",
                          "adId updated Entity_0 AdId=b -> b", "both removed Entity_0 AdId=b",
                          "both added Entity_0 AdId=b", "both updated Entity_0 AdId=b -> b"));
}

TEST(Entity, FlagsShareOneInstanceAndWritingTheCurrentValueDoesNothing) {
  TestContext ctx;
  TestEntity* a = ctx.CreateEntity();
  TestEntity* b = ctx.CreateEntity();
  a->isDestroyed(true);
  b->isDestroyed(true);
  EXPECT_EQ(&a->GetComponent(L::Destroyed), &b->GetComponent(L::Destroyed));
  // Only the holding entity may lose the flag; the instance itself is still in use by b.
  a->isDestroyed(false);
  EXPECT_TRUE(b->isDestroyed());

  // Collects changes in either direction, so a write that wrongly counted as a change would show
  // up in the count.
  auto collector = ctx.CreateCollector(TestMatcher::ActiveGame(), ecs::GroupEvent::AddedOrRemoved);
  a->isActiveGame(false);
  EXPECT_EQ(collector->count(), 0);
  a->isActiveGame(true);
  // Forgets the real change just made, so the repeated write is measured alone.
  collector->ClearCollectedEntities();
  a->isActiveGame(true);
  EXPECT_EQ(collector->count(), 0);
}

TEST(Entity, ReportsHeldIndicesAscendingAndItsText) {
  TestContext ctx;
  ctx.CreateEntity();
  TestEntity* e = ctx.CreateEntity();
  // Added out of index order, to show that both the indices and the text come out sorted.
  e->AddScore(1);
  e->isActiveGame(true);
  e->AddAdId("x");
  EXPECT_THAT(e->GetComponentIndices(), ElementsAre(L::ActiveGame, L::AdId, L::Score));
  EXPECT_EQ(e->ToString(), "Entity_1(ActiveGameComponent, AdIdComponent, ScoreComponent)");
  EXPECT_EQ(e->Describe(), "Entity_1 of context Test");
}

// A call that breaks the ownership rules and how it must fail. The expected class differs per row
// and a type cannot be stored as a value, so a predicate stands for it. The count includes the
// context's own retain: 2 after RetainTwice, whose first retain succeeds, and 1 for the others.
struct OwnerCase {
  const char* name;
  // Does the failing call last; returns nothing.
  std::function<void(TestEntity&, const void* watcher, const void* context)> call;
  std::function<bool(const ecs::Error&)> isExpectedFamily;
  const char* ownerText;  // how the error names the owner
  int retainCountAfter;
};

// Makes a predicate that is true for E and for classes derived from it, since a pointer
// dynamic_cast gives null for any other type.
template <class E>
std::function<bool(const ecs::Error&)> Family() {
  return [](const ecs::Error& e) { return dynamic_cast<const E*>(&e) != nullptr; };
}

class EntityOwnerErrors : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(EntityOwnerErrors, FailNamingOwnerAndEntityAndChangeNothing) {
  const OwnerCase& tc = GetParam();
  TestContext ctx;
  TestEntity* e = ctx.CreateEntity();
  // Serves by its address alone; the value is never read.
  int watcher = 0;
  try {
    // The context retains its entities under its ContextBase address. The cast comes before the
    // conversion to a void pointer, which would otherwise carry the address of the derived object,
    // and that need not be the same.
    tc.call(*e, &watcher, static_cast<const ecs::ContextBase*>(&ctx));
    FAIL() << "no error";
  } catch (const ecs::Error& err) {
    EXPECT_TRUE(tc.isExpectedFamily(err)) << err.what();
    EXPECT_THAT(err.what(), HasSubstr("Entity_0"));
    EXPECT_THAT(err.what(), HasSubstr(tc.ownerText));
  }
  EXPECT_EQ(e->retainCount(), tc.retainCountAfter);
  // A live entity must keep at least one owner, so even the context's own release is refused.
  EXPECT_TRUE(e->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Table, EntityOwnerErrors,
    ::testing::Values(OwnerCase{"RetainTwice",
                                [](TestEntity& e, const void* w, const void*) {
                                  e.Retain(w, "Watcher");
                                  e.Retain(w, "Watcher");
                                },
                                Family<ecs::EntityIsAlreadyRetainedByOwnerError>(), "Watcher", 2},
                      OwnerCase{"ReleaseNotHeld",
                                [](TestEntity& e, const void* w, const void*) { e.Release(w, "Watcher"); },
                                Family<ecs::EntityIsNotRetainedByOwnerError>(), "Watcher", 1},
                      OwnerCase{"LastOwnerOfLiveEntity",
                                [](TestEntity& e, const void*, const void* c) { e.Release(c, "context Test"); },
                                Family<ecs::EntityIsNotDestroyedError>(), "context Test", 1}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Entity, DestroyedEntityIsReusedOnlyAfterItsLastOwnerLetsGo) {
  TestContext ctx;
  TestEntity* e = ctx.CreateEntity();
  int watcher = 0;
  e->Retain(&watcher, "Watcher");
  // Gives up the context's retain; the watcher's remains and keeps the object out of reuse.
  e->Destroy();
  EXPECT_EQ(ctx.retainedEntitiesCount(), 1);
  EXPECT_EQ(ctx.reusableEntitiesCount(), 0);
  // Nothing is reusable yet, so this must be another object.
  TestEntity* fresh = ctx.CreateEntity();
  EXPECT_NE(fresh, e);
  EXPECT_EQ(fresh->creationIndex(), 1);

  e->Release(&watcher, "Watcher");
  EXPECT_EQ(ctx.retainedEntitiesCount(), 0);
  EXPECT_EQ(ctx.reusableEntitiesCount(), 1);
  TestEntity* reused = ctx.CreateEntity();
  EXPECT_EQ(reused, e);
  // Creation indices are not reused with the object: 0 for its first life, 1 for the entity in
  // between, 2 now.
  EXPECT_EQ(reused->creationIndex(), 2);
  EXPECT_TRUE(reused->isEnabled());
  EXPECT_EQ(reused->retainCount(), 1);
  EXPECT_TRUE(reused->IsRetainedBy(static_cast<ecs::ContextBase*>(&ctx)));
  EXPECT_EQ(reused->componentCount(), 0);
}

}  // namespace
}  // namespace ecstest

namespace ecstest {
namespace {

TEST(Entity, ADestroyedEntityNobodyHoldsCannotBeRetained) {
  TestContext ctx;
  TestEntity* e = ctx.CreateEntity();
  e->Destroy();
  int late = 0;
  // The object already waits for reuse. A late retain would hold on to something the next
  // CreateEntity hands out as a different entity.
  EXPECT_THROW(e->Retain(&late, "Late"), ecs::EntityIsNotEnabledError);
  EXPECT_EQ(ctx.reusableEntitiesCount(), 1);
  EXPECT_EQ(ctx.CreateEntity(), e);
}

TEST(Context, SharedFlagInstancesSurviveAContextWithoutATypesTable) {
  {
    // The inner block ends this context's life before the second one starts, so the second would
    // meet a deleted instance if the first had freed it.
    ecs::Context<TestEntity> bare(L::TotalComponents, 0, ecs::ContextInfo{"Bare", &L::componentNames, nullptr});
    TestEntity* a = bare.CreateEntity();
    TestEntity* b = bare.CreateEntity();
    a->isActiveGame(true);
    b->isActiveGame(true);
    a->isActiveGame(false);  // the shared instance goes to the pool
  }                          // the context deletes pooled and held objects, but not the shared instance
  TestContext ctx;
  TestEntity* e = ctx.CreateEntity();
  e->isActiveGame(true);
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ(&e->GetComponent(L::ActiveGame), (&ecs::SharedInstance<ActiveGameComponent, TestEntity>()));
}

}  // namespace
}  // namespace ecstest

namespace ecstest {
namespace {

// Under the sanitizer build a lost component object shows as a leak; here the pool is
// checked directly too.
TEST(Entity, AThrowingHandlerLosesNoComponentObject) {
  TestContext ctx;
  auto& group = ctx.GetGroup(TestMatcher::AdId());
  bool throwNow = false;
  group.OnEntityRemoved.Add([&](auto&, TestEntity*, int, ecs::IComponent*) {
    if (throwNow) throw std::runtime_error("handler failed");
  });
  TestEntity* e = ctx.CreateEntity();
  e->AddAdId("a");
  AdIdComponent* first = &e->adId();
  throwNow = true;
  // The handler throws on the removed announcement, yet the new value is in place and the old
  // object has reached the pool.
  EXPECT_THROW(e->ReplaceAdId("b"), std::runtime_error);
  EXPECT_EQ(e->adId().Value, "b");
  ASSERT_EQ(ctx.GetComponentPool(L::AdId).size(), 1u);
  EXPECT_EQ(ctx.GetComponentPool(L::AdId).back(), first);
  // The same holds for a removal: the component is gone and the pool now has both objects, first a
  // and then b.
  EXPECT_THROW(e->RemoveAdId(), std::runtime_error);
  EXPECT_FALSE(e->hasAdId());
  EXPECT_EQ(ctx.GetComponentPool(L::AdId).size(), 2u);
}

}  // namespace
}  // namespace ecstest

namespace ecstest {
namespace {

TEST(Entity, DestroyCompletesWhenAHandlerThrowsThenReportsTheError) {
  TestContext ctx;
  auto& scores = ctx.GetGroup(TestMatcher::Score());
  ctx.GetGroup(TestMatcher::AdId()).OnEntityRemoved.Add([](auto&, TestEntity*, int, ecs::IComponent*) {
    throw std::runtime_error("handler failed");
  });
  TestEntity* e = ctx.CreateEntity();
  e->AddAdId("a");
  e->AddScore(1);
  // AdId is removed before Score, so the error arises with work left to do. It is held back until
  // the remaining component is gone and the context has let go, then thrown to the caller.
  EXPECT_THROW(e->Destroy(), std::runtime_error);
  EXPECT_FALSE(e->isEnabled());
  EXPECT_EQ(e->componentCount(), 0);  // Score (after AdId) was still removed
  EXPECT_EQ(scores.count(), 0);
  EXPECT_EQ(ctx.count(), 0);
  EXPECT_EQ(ctx.reusableEntitiesCount(), 1);
}

}  // namespace
}  // namespace ecstest
