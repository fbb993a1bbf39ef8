/*
 * Checks how a context creates, numbers, resets and reuses entities, and how its groups follow
 * component changes. A change on an entity passes through the context's groups, which update their
 * membership and then tell handlers and collectors. Several tests change entities from inside a
 * handler or a walk, where the order of these steps shows. Groups keep the order in which entities
 * joined, so the expected lists are exact sequences.
 */
#include "test_context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ecstest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::vector<int> CreationIndices(const ecs::Group<TestEntity>& group) {
  std::vector<int> out;
  for (TestEntity* e : group) out.push_back(e->creationIndex());
  return out;
}

// Three components against two names: the constructor must throw, and its message has to give the
// context's name and the number of components.
TEST(Context, RefusesANamesTableOfAnotherLength) {
  const std::vector<std::string> names = {"A", "B"};
  try {
    ecs::Context<TestEntity> ctx(3, 0, ecs::ContextInfo{"Short", &names, nullptr});
    FAIL() << "no error";
  } catch (const ecs::ContextInfoError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Short"));
    EXPECT_THAT(e.what(), HasSubstr("3"));
  }
}

TEST(Context, KeepsItsTablesAndNumbersEntitiesFromTheStartIndex) {
  TestContext ctx;
  // Compares addresses: the context keeps pointers to the tables instead of copies, so the tables
  // must outlive it.
  EXPECT_EQ(ctx.contextInfo().componentNames, &L::componentNames);
  EXPECT_EQ(ctx.contextInfo().componentTypes, &L::componentTypes);
  EXPECT_EQ(ctx.ToString(), "Test");
  EXPECT_EQ(ctx.CreateEntity()->creationIndex(), 0);
  TestEntity* second = ctx.CreateEntity();
  EXPECT_EQ(second->creationIndex(), 1);
  second->Destroy();
  EXPECT_EQ(ctx.CreateEntity()->creationIndex(), 2);  // a reused object gets the next number

  ecs::Context<TestEntity> from10(L::TotalComponents, 10, ecs::ContextInfo{"Ten", &L::componentNames, nullptr});
  EXPECT_EQ(from10.CreateEntity()->creationIndex(), 10);
}

// Nothing else holds the three entities, so their objects are all reusable right after Reset, and
// numbering begins at the start index again.
TEST(Context, ResetDestroysEveryEntityAndRestartsTheCreationIndex) {
  TestContext ctx;
  auto& group = ctx.GetGroup(TestMatcher::AdId());
  for (int i = 0; i < 3; ++i) ctx.CreateEntity()->AddAdId("x");
  ctx.Reset();
  EXPECT_EQ(ctx.count(), 0);
  EXPECT_EQ(group.count(), 0);
  EXPECT_EQ(ctx.reusableEntitiesCount(), 3);
  EXPECT_EQ(ctx.CreateEntity()->creationIndex(), 0);
}

TEST(Context, AnnouncesCreationAndHandlersMayAddComponentsAtOnce) {
  TestContext ctx;
  auto& tagged = ctx.GetGroup(TestMatcher::GameTag());
  // The handler runs inside CreateEntity, so the tag is there and the group has the entity when
  // the call returns.
  ctx.OnEntityCreated.Add([](ecs::Context<TestEntity>&, TestEntity* e) { e->ReplaceGameTag("Twinspot"); });
  TestEntity* e = ctx.CreateEntity();
  EXPECT_EQ(e->gameTag().Value, "Twinspot");
  EXPECT_TRUE(tagged.ContainsEntity(e));
  EXPECT_THAT(ctx.GetEntities(), ElementsAre(e));
}

TEST(Group, IsFilledAtCreationAndAnnouncesOnlyMembershipChanges) {
  TestContext ctx;
  TestEntity* a = ctx.CreateEntity();
  a->AddAdId("a");
  ctx.CreateEntity()->AddScore(1);
  auto& adIds = ctx.GetGroup(TestMatcher::AdId());
  EXPECT_THAT(adIds.GetEntities(), ElementsAre(a));

  std::vector<std::string> log;
  GroupRecorder rec(adIds, "adId", log);
  GroupRecorder open(ctx.GetGroup(ecs::Matcher::AllOf({L::AdId}).NoneOf({L::Destroyed})), "open", log);
  a->AddScore(2);         // not involved: nothing
  a->isDestroyed(true);   // leaves "open" only
  a->isDestroyed(false);  // joins "open" again
  EXPECT_THAT(log, ElementsAre("open removed Entity_0 Destroyed=-", "open added Entity_0 Destroyed=-"));
}

TEST(Group, SingleEntityIsNoneTheEntityOrAnErrorListingThem) {
  TestContext ctx;
  auto& group = ctx.GetGroup(TestMatcher::AdId());
  EXPECT_EQ(group.GetSingleEntity(), nullptr);
  TestEntity* a = ctx.CreateEntity();
  a->AddAdId("a");
  EXPECT_EQ(group.GetSingleEntity(), a);
  a->ReplaceAdId("b");
  EXPECT_EQ(group.GetSingleEntity(), a);
  TestEntity* b = ctx.CreateEntity();
  b->AddAdId("c");
  try {
    group.GetSingleEntity();
    FAIL() << "no error";
  } catch (const ecs::GroupSingleEntityError& e) {
    EXPECT_THAT(e.what(), HasSubstr("AllOf(AdId)"));
    EXPECT_THAT(e.what(), HasSubstr("2 entities"));
    EXPECT_THAT(e.what(), HasSubstr("\nEntity_0(AdIdComponent)"));
    EXPECT_THAT(e.what(), HasSubstr("\nEntity_1(AdIdComponent)"));
  }
  a->RemoveAdId();
  EXPECT_EQ(group.GetSingleEntity(), b);
}

TEST(Group, KeepsJoinOrderAsEntitiesComeAndGo) {
  TestContext ctx;
  auto& group = ctx.GetGroup(TestMatcher::Score());
  std::vector<TestEntity*> es;
  for (int i = 0; i < 6; ++i) {
    es.push_back(ctx.CreateEntity());
    es.back()->AddScore(i);
  }
  // Of the entities 0 to 5, 1, 3 and 4 leave, which keeps 0, 2, 5 in their order; 1 later joins
  // again at the end, not at its old place.
  es[1]->RemoveScore();
  es[3]->Destroy();
  es[4]->RemoveScore();
  EXPECT_THAT(CreationIndices(group), ElementsAre(0, 2, 5));
  es[1]->AddScore(9);
  EXPECT_THAT(CreationIndices(group), ElementsAre(0, 2, 5, 1));
  EXPECT_EQ(group.count(), 4);
}

TEST(Group, DirectIterationSurvivesHandlersThatDestroyAndCreate) {
  TestContext ctx;
  auto& group = ctx.GetGroup(TestMatcher::Score());
  for (int i = 0; i < 8; ++i) ctx.CreateEntity()->AddScore(i);
  std::vector<int> seen;
  for (TestEntity* e : group) {
    // Read before the entity may be destroyed further down, so 2 is still recorded.
    seen.push_back(e->score().Value);
    if (e->score().Value == 2) {
      // destroy a later member and the current one, add a new member
      for (TestEntity* other : group.GetEntities())
        if (other->score().Value == 5) other->Destroy();
      e->Destroy();
      ctx.CreateEntity()->AddScore(100);
    }
  }
  // Member 5 left before the walk got to it and is skipped; 100 joined during the walk and is
  // visited at its end. Destroying the current member 2 doesn't make the walk miss 3.
  EXPECT_THAT(seen, ElementsAre(0, 1, 2, 3, 4, 6, 7, 100));
  std::vector<int> after;
  for (TestEntity* e : group) after.push_back(e->score().Value);
  EXPECT_THAT(after, ElementsAre(0, 1, 3, 4, 6, 7, 100));
}

TEST(Group, HandlerThatDestroysTheEntityKeepsOtherGroupsConsistent) {
  TestContext ctx;
  auto& first = ctx.GetGroup(TestMatcher::AdId());
  auto& second = ctx.GetGroup(ecs::Matcher::AnyOf({L::AdId, L::Score}));
  // Runs while AddAdId is still telling the groups about the change. The destruction takes the
  // entity out of second too, and its pending join must not be announced afterwards.
  first.OnEntityAdded.Add([](auto&, TestEntity* e, int, ecs::IComponent*) { e->Destroy(); });
  auto collector = std::make_unique<ecs::Collector<TestEntity>>(second, ecs::GroupEvent::Added);
  TestEntity* e = ctx.CreateEntity();
  e->AddAdId("a");
  EXPECT_FALSE(e->isEnabled());
  EXPECT_EQ(second.count(), 0);
  // The destroyed entity left "second" before its join was announced: nothing to gather.
  EXPECT_EQ(collector->count(), 0);
}

}  // namespace
}  // namespace ecstest
