/*
 * Exercises ecs::Matcher from two sides: which entities it accepts, and how its index sets decide
 * equality, hashing, printed text and the group a context hands back. A table of cases drives the
 * matching checks, while the other tests build their matchers by hand. Contexts and entities
 * belong to the test that makes them, but the matchers taken from TestMatcher are shared by the
 * whole process, so a test must leave those unchanged.
 */
#include "test_context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace ecstest {
namespace {

using ::testing::HasSubstr;

struct MatchCase {
  // Becomes the suffix of the test name, so it must be unique in the table and free of spaces and
  // punctuation.
  const char* name;
  ecs::Matcher matcher;
  std::vector<int> held;
  bool matches;
};

class MatcherMatches : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatcherMatches, ByAllAnyAndNoneOfSets) {
  const MatchCase& tc = GetParam();
  TestContext ctx;
  TestEntity* e = ctx.CreateEntity();
  for (int i : tc.held) e->AddComponent(i, e->CreateComponent(i));
  EXPECT_EQ(tc.matcher.Matches(*e), tc.matches);
  // A group agrees with Matches.
  EXPECT_EQ(ctx.GetGroup(tc.matcher).ContainsEntity(e), tc.matches);
}

// In NoneOfPresent the entity holds indices 1 and 2: the all-of set {1} is satisfied, yet 2 is in
// the none-of set, so the result is false.
INSTANTIATE_TEST_SUITE_P(
    Table, MatcherMatches,
    ::testing::Values(
        MatchCase{"AllOfHoldsBoth", ecs::Matcher::AllOf({L::AdId, L::Score}), {L::AdId, L::Score, L::GameTag}, true},
        MatchCase{"AllOfMissingOne", ecs::Matcher::AllOf({L::AdId, L::Score}), {L::AdId}, false},
        MatchCase{"AnyOfOne", ecs::Matcher::AnyOf({L::AdId, L::Score}), {L::Score}, true},
        MatchCase{"AnyOfNone", ecs::Matcher::AnyOf({L::AdId, L::Score}), {L::GameTag}, false},
        MatchCase{"NoneOfAbsent", ecs::Matcher::AllOf({L::AdId}).NoneOf({L::Destroyed}), {L::AdId}, true},
        MatchCase{
            "NoneOfPresent", ecs::Matcher::AllOf({L::AdId}).NoneOf({L::Destroyed}), {L::AdId, L::Destroyed}, false},
        MatchCase{"FlagLikeData", ecs::Matcher::AllOf({L::ActiveGame}), {L::ActiveGame, L::Score}, true},
        MatchCase{"AnyOfWithNoneOf",
                  ecs::Matcher::AnyOf({L::AdId, L::Score}).NoneOf({L::GameTag}),
                  {L::Score, L::GameTag},
                  false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Matcher, IndexSetsAreSortedUniqueAndTheirUnionIsKept) {
  auto m = ecs::Matcher::AllOf({L::Score, L::AdId, L::Score});
  // NoneOf changes m in place. The all-of input {6, 1, 6} is kept as {1, 6}, this one as {1, 2},
  // and index 1, present in both, appears once in the union {1, 2, 6}.
  m.NoneOf({L::Destroyed, L::AdId});
  EXPECT_EQ(m.allOfIndices(), (std::vector<int>{L::AdId, L::Score}));
  EXPECT_EQ(m.noneOfIndices(), (std::vector<int>{L::AdId, L::Destroyed}));
  EXPECT_EQ(m.indices(), (std::vector<int>{L::AdId, L::Destroyed, L::Score}));
}

TEST(Matcher, EqualityAndHashFollowTheIndexSetsNotTheNames) {
  auto a = ecs::Matcher::AllOf({L::AdId, L::Score});
  auto b = ecs::Matcher::AllOf({L::Score, L::AdId});
  b.componentNames(&L::componentNames);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_FALSE(ecs::Matcher::AllOf({L::AdId}) == ecs::Matcher::AnyOf({L::AdId}));

  // A none-of set added after construction (after the hash was taken) counts.
  std::unordered_set<ecs::Matcher, ecs::MatcherHash> set{a};
  // b.hash() has already run above, so a hash remembered from then must not survive this call, or
  // the lookup of c, built separately with the same sets, would miss b.
  b.NoneOf({L::Destroyed});
  EXPECT_FALSE(a == b);
  EXPECT_EQ(set.count(b), 0u);
  auto c = ecs::Matcher::AllOf({L::AdId, L::Score}).NoneOf({L::Destroyed});
  set.insert(b);
  EXPECT_EQ(set.count(c), 1u);
}

TEST(Matcher, EqualMatchersShareOneGroup) {
  TestContext ctx;
  auto& g1 = ctx.GetGroup(ecs::Matcher::AllOf({TestMatcher::AdId()}).NoneOf({TestMatcher::Destroyed()}));
  auto& g2 = ctx.GetGroup(ecs::Matcher::AllOf({L::AdId}).NoneOf({L::Destroyed}));
  auto& g3 = ctx.GetGroup(ecs::Matcher::AllOf({L::AdId}));
  EXPECT_EQ(&g1, &g2);
  EXPECT_NE(&g1, &g3);

  // One matcher object used with two contexts finds each context's own group, also after
  // a context is gone and another takes its place.
  const ecs::Matcher& shared = TestMatcher::Score();
  auto other = std::make_unique<TestContext>();
  other->CreateEntity()->AddScore(1);
  EXPECT_EQ(other->GetGroup(shared).count(), 1);
  EXPECT_EQ(ctx.GetGroup(shared).count(), 0);
  EXPECT_EQ(other->GetGroup(shared).count(), 1);
  // The next context may be allocated at the address just freed, so a group remembered by context
  // address alone would be stale, and the checks below would expose it.
  other.reset();
  auto third = std::make_unique<TestContext>();
  EXPECT_EQ(third->GetGroup(shared).count(), 0);
  third->CreateEntity()->AddScore(2);
  EXPECT_EQ(&third->GetGroup(shared), &third->GetGroup(ecs::Matcher::AllOf({L::Score})));
  EXPECT_EQ(third->GetGroup(shared).count(), 1);
}

TEST(Matcher, FromMatchersRefusesAMultiIndexMatcherNamingItsIndexCount) {
  auto two = ecs::Matcher::AllOf({L::AdId, L::Score});
  // The unary plus turns each captureless lambda into a plain function pointer, giving the three
  // one common type that the braced list can deduce.
  for (auto build : {+[](const ecs::Matcher& m) { (void)ecs::Matcher::AllOf({m}); },
                     +[](const ecs::Matcher& m) { (void)ecs::Matcher::AnyOf({m}); },
                     +[](const ecs::Matcher& m) { (void)ecs::Matcher::AllOf({TestMatcher::AdId()}).NoneOf({m}); }}) {
    try {
      build(two);
      // FAIL returns from the test body, so the remaining builders are then skipped.
      FAIL() << "no error";
    } catch (const ecs::MatcherError& e) {
      EXPECT_THAT(e.what(), HasSubstr("was 2"));
    }
  }
}

TEST(Matcher, PrintedFormNamesComponentsIsCachedAndFollowsChanges) {
  auto m = ecs::Matcher::AllOf({TestMatcher::AdId(), TestMatcher::Score()});
  EXPECT_EQ(m.componentNames(), &L::componentNames);
  const std::string& first = m.ToString();
  EXPECT_EQ(first, "AllOf(AdId, Score)");
  EXPECT_EQ(&m.ToString(), &first);
  m.NoneOf({TestMatcher::Destroyed()});
  EXPECT_EQ(m.ToString(), "AllOf(AdId, Score).NoneOf(Destroyed)");
  // No names were attached here, so the raw indices are printed, in sorted order.
  EXPECT_EQ(ecs::Matcher::AnyOf({4, 1}).ToString(), "AnyOf(1, 4)");
}

TEST(Matcher, CompositeLeavesItsSingleIndexMatchersUnchanged) {
  auto open = ecs::Matcher::AllOf({TestMatcher::ModalStack()}).NoneOf({TestMatcher::Destroyed()});
  EXPECT_EQ(TestMatcher::Destroyed().ToString(), "AllOf(Destroyed)");
  EXPECT_TRUE(TestMatcher::Destroyed().noneOfIndices().empty());
  TestContext ctx;
  TestEntity* e = ctx.CreateEntity();
  e->isDestroyed(true);
  EXPECT_TRUE(TestMatcher::Destroyed().Matches(*e));
  // The entity lacks ModalStack and holds Destroyed, so both sets of this matcher reject it.
  EXPECT_FALSE(open.Matches(*e));
}

}  // namespace
}  // namespace ecstest
