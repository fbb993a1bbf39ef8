// The typed walk of a group (Group::With): rows read from the group's columns must always be
// what the entities hold, in the group's order, while members come, go and replace their
// components during the walk.

#include "test_context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace ecstest {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Eight entities with the scores 0..7 in creation order, all in the Score group.
struct Walked {
  TestContext ctx;
  ecs::Group<TestEntity>& group = ctx.GetGroup(TestMatcher::Score());
  std::vector<TestEntity*> es;

  Walked() {
    for (int i = 0; i < 8; ++i) {
      es.push_back(ctx.CreateEntity());
      es.back()->AddScore(i);
    }
  }
  TestEntity* WithScore(int value) {
    for (TestEntity* e : group)
      if (e->score().Value == value) return e;
    return nullptr;
  }
};

// The scores a typed walk reads, checking each row against its entity.
std::vector<int> WalkScores(const ecs::Group<TestEntity>& group,
                            const std::function<void(TestEntity*, ScoreComponent&)>& body = {}) {
  std::vector<int> out;
  for (auto [e, score] : group.With<ScoreComponent>()) {
    EXPECT_EQ(&score, &e->score()) << "row of Entity_" << e->creationIndex();
    out.push_back(score.Value);
    if (body) body(e, score);
  }
  return out;
}

// The plain walk's scores, for comparison.
std::vector<int> PlainScores(const ecs::Group<TestEntity>& group) {
  std::vector<int> out;
  for (TestEntity* e : group) out.push_back(e->score().Value);
  return out;
}

struct WalkCase {
  const char* name;
  std::function<void(Walked&)> before;                                // changes before the walk
  std::function<void(Walked&, TestEntity*, ScoreComponent&)> during;  // in the walk's body
  std::vector<int> seen;                                              // scores the walk reads
  std::vector<int> after;                                             // a fresh walk afterwards
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class GroupWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(GroupWalkTest, RowsFollowTheGroup) {
  const WalkCase& c = GetParam();
  Walked w;
  (void)w.group.With<ScoreComponent>();  // the column exists from the start
  if (c.before) c.before(w);
  std::function<void(TestEntity*, ScoreComponent&)> body;
  if (c.during) body = [&](TestEntity* e, ScoreComponent& s) { c.during(w, e, s); };
  EXPECT_THAT(WalkScores(w.group, body), ElementsAreArray(c.seen));
  EXPECT_THAT(WalkScores(w.group), ElementsAreArray(c.after));
  EXPECT_THAT(PlainScores(w.group), ElementsAreArray(c.after));
  EXPECT_EQ(w.group.count(), static_cast<int>(c.after.size()));
}

const WalkCase kWalkCases[] = {
    {"JoinOrderNotCreationOrder",
     [](Walked& w) {
       w.es[1]->RemoveScore();
       w.es[1]->AddScore(10);
       w.es[0]->RemoveScore();
       w.es[0]->AddScore(11);
     },
     nullptr,
     {2, 3, 4, 5, 6, 7, 10, 11},
     {2, 3, 4, 5, 6, 7, 10, 11}},
    {"HolesBeforeTheWalkAreSkipped",
     [](Walked& w) {
       w.es[0]->RemoveScore();
       w.es[3]->Destroy();
       w.es[7]->RemoveScore();
     },
     nullptr,
     {1, 2, 4, 5, 6},
     {1, 2, 4, 5, 6}},
    {"CompactionKeepsOrderAndRows",  // five of eight leave: the slots close up
     [](Walked& w) {
       for (int i : {0, 2, 3, 5, 6}) w.es[static_cast<std::size_t>(i)]->RemoveScore();
       w.es[2]->AddScore(20);
       w.es[4]->ReplaceScore(40);
     },
     nullptr,
     {1, 40, 7, 20},
     {1, 40, 7, 20}},
    {"CurrentMemberLeaves",
     nullptr,
     [](Walked&, TestEntity* e, ScoreComponent& s) {
       if (s.Value % 2 == 0) e->RemoveScore();
     },
     {0, 1, 2, 3, 4, 5, 6, 7},
     {1, 3, 5, 7}},
    {"LaterMembersLeave",
     nullptr,
     [](Walked& w, TestEntity*, ScoreComponent& s) {
       if (s.Value == 1) {
         w.es[2]->RemoveScore();
         w.es[5]->Destroy();
       }
     },
     {0, 1, 3, 4, 6, 7},
     {0, 1, 3, 4, 6, 7}},
    {"MostLeaveDuringTheWalk",  // compaction waits for the walk's end
     nullptr,
     [](Walked& w, TestEntity*, ScoreComponent& s) {
       if (s.Value == 0)
         for (int i = 1; i < 7; ++i) w.es[static_cast<std::size_t>(i)]->RemoveScore();
     },
     {0, 7},
     {0, 7}},
    {"MembersJoinAndAreVisited",
     nullptr,
     [](Walked& w, TestEntity*, ScoreComponent& s) {
       if (s.Value == 3) w.ctx.CreateEntity()->AddScore(30);
       if (s.Value == 30) w.ctx.CreateEntity()->AddScore(31);
     },
     {0, 1, 2, 3, 4, 5, 6, 7, 30, 31},
     {0, 1, 2, 3, 4, 5, 6, 7, 30, 31}},
    {"LeaverRejoinsAtTheEnd",
     nullptr,
     [](Walked& w, TestEntity*, ScoreComponent& s) {
       if (s.Value == 2) {
         w.es[5]->RemoveScore();
         w.es[5]->AddScore(50);
       }
     },
     {0, 1, 2, 3, 4, 6, 7, 50},
     {0, 1, 2, 3, 4, 6, 7, 50}},
    {"LaterMemberReplacesItsComponent",
     nullptr,
     [](Walked& w, TestEntity*, ScoreComponent& s) {
       if (s.Value == 1) w.es[4]->ReplaceScore(44);
     },
     {0, 1, 2, 3, 44, 5, 6, 7},
     {0, 1, 2, 3, 44, 5, 6, 7}},
    {"CurrentMemberReplacesItsComponent",  // the row keeps the old object; the group moves on
     nullptr,
     [](Walked&, TestEntity* e, ScoreComponent& s) {
       if (s.Value < 8) e->ReplaceScore(s.Value + 100);
     },
     {0, 1, 2, 3, 4, 5, 6, 7},
     {100, 101, 102, 103, 104, 105, 106, 107}},
    {"WritesThroughTheRowReachTheEntity",
     nullptr,
     [](Walked&, TestEntity*, ScoreComponent& s) { s.Value *= 10; },
     {0, 1, 2, 3, 4, 5, 6, 7},
     {0, 10, 20, 30, 40, 50, 60, 70}},
    {"DestroyCurrentAndLaterAndCreate",
     nullptr,
     [](Walked& w, TestEntity* e, ScoreComponent& s) {
       if (s.Value == 2) {
         w.WithScore(5)->Destroy();
         e->Destroy();
         w.ctx.CreateEntity()->AddScore(100);  // reuses a destroyed entity
       }
     },
     {0, 1, 2, 3, 4, 6, 7, 100},
     {0, 1, 3, 4, 6, 7, 100}},
    {"EveryMemberDestroyed",
     nullptr,
     [](Walked&, TestEntity* e, ScoreComponent&) { e->Destroy(); },
     {0, 1, 2, 3, 4, 5, 6, 7},
     {}},
    // Where the members' objects lie: the walk steps through neighbouring objects in runs and
    // must follow every break in them.
    {"ObjectsInReverseOrder",  // the pool hands the objects back last first
     [](Walked& w) {
       for (TestEntity* e : w.es) e->RemoveScore();
       for (std::size_t i = 0; i < w.es.size(); ++i) w.es[i]->AddScore(10 + static_cast<int>(i));
     },
     nullptr,
     {10, 11, 12, 13, 14, 15, 16, 17},
     {10, 11, 12, 13, 14, 15, 16, 17}},
    {"ReplacedObjectsBreakTheRun",
     [](Walked& w) {
       w.es[2]->ReplaceScore(22);
       w.es[5]->ReplaceScore(55);
       w.es[6]->ReplaceScore(66);
     },
     nullptr,
     {0, 1, 22, 3, 4, 55, 66, 7},
     {0, 1, 22, 3, 4, 55, 66, 7}},
    {"EveryOtherObjectReplaced",  // runs too short to keep
     [](Walked& w) {
       for (std::size_t i = 1; i < w.es.size(); i += 2) w.es[i]->ReplaceScore(static_cast<int>(i) * 11);
     },
     nullptr,
     {0, 11, 2, 33, 4, 55, 6, 77},
     {0, 11, 2, 33, 4, 55, 6, 77}},
    {"ReplaceAheadInsideARun",
     nullptr,
     [](Walked& w, TestEntity*, ScoreComponent& s) {
       if (s.Value == 0) w.es[1]->ReplaceScore(10);
       if (s.Value == 10) w.es[7]->ReplaceScore(70);
     },
     {0, 10, 2, 3, 4, 5, 6, 70},
     {0, 10, 2, 3, 4, 5, 6, 70}},
};

// The same cases through ForEach, the walk that calls a function per row.
TEST_P(GroupWalkTest, ForEachFollowsTheGroup) {
  const WalkCase& c = GetParam();
  Walked w;
  (void)w.group.With<ScoreComponent>();
  if (c.before) c.before(w);
  std::vector<int> seen;
  w.group.With<ScoreComponent>().ForEach([&](TestEntity* e, ScoreComponent& score) {
    EXPECT_EQ(&score, &e->score()) << "row of Entity_" << e->creationIndex();
    seen.push_back(score.Value);
    if (c.during) c.during(w, e, score);
  });
  EXPECT_THAT(seen, ElementsAreArray(c.seen));
  EXPECT_THAT(WalkScores(w.group), ElementsAreArray(c.after));
  EXPECT_EQ(w.group.count(), static_cast<int>(c.after.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupWalkTest, ::testing::ValuesIn(kWalkCases),
                         [](const ::testing::TestParamInfo<WalkCase>& testInfo) {
                           return std::string(testInfo.param.name);
                         });

// Shapes of groups, where their members' objects lie, for walks over one and two columns.
struct Shape {
  const char* name;
  std::function<void(TestContext&, std::vector<TestEntity*>&)> make;
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

// Entities with a Score, an AdId and the ActiveGame flag each, made one after the other.
void MakeMembers(TestContext& ctx, std::vector<TestEntity*>& es, int count) {
  for (int i = 0; i < count; ++i) {
    es.push_back(ctx.CreateEntity());
    es.back()->AddScore(i);
    es.back()->AddAdId("a" + std::to_string(i));
    es.back()->isActiveGame(true);
  }
}

class ForEachShapeTest : public ::testing::TestWithParam<Shape> {};

// ForEach hands out the rows of the range-for, the same objects in the same order, with the
// member or without.
TEST_P(ForEachShapeTest, SameRowsAsTheRangeFor) {
  TestContext ctx;
  auto& scores = ctx.GetGroup(TestMatcher::Score());
  auto& both = ctx.GetGroup(ecs::Matcher::AllOf({L::Score, L::AdId}));
  auto& flagged = ctx.GetGroup(ecs::Matcher::AllOf({L::ActiveGame, L::Score}));
  std::vector<TestEntity*> es;
  GetParam().make(ctx, es);

  using One = std::vector<std::pair<TestEntity*, const ScoreComponent*>>;
  One rangeFor, withMember;
  std::vector<const ScoreComponent*> rangeForObjects, objects;
  for (auto [e, score] : scores.With<ScoreComponent>()) {
    rangeFor.emplace_back(e, &score);
    rangeForObjects.push_back(&score);
  }
  scores.With<ScoreComponent>().ForEach(
      [&](TestEntity* e, ScoreComponent& score) { withMember.emplace_back(e, &score); });
  scores.With<ScoreComponent>().ForEach([&](const ScoreComponent& score) { objects.push_back(&score); });
  EXPECT_EQ(withMember, rangeFor);
  EXPECT_EQ(objects, rangeForObjects);
  EXPECT_EQ(rangeFor.size(), static_cast<std::size_t>(scores.count()));

  using Two = std::vector<std::tuple<TestEntity*, const ScoreComponent*, const AdIdComponent*>>;
  Two rangeForTwo, forEachTwo;
  for (auto [e, score, adId] : both.With<ScoreComponent, AdIdComponent>()) rangeForTwo.emplace_back(e, &score, &adId);
  both.With<ScoreComponent, AdIdComponent>().ForEach(
      [&](TestEntity* e, ScoreComponent& score, AdIdComponent& adId) { forEachTwo.emplace_back(e, &score, &adId); });
  EXPECT_EQ(forEachTwo, rangeForTwo);
  for (const auto& [e, score, adId] : forEachTwo) {
    EXPECT_EQ(score, &e->score());
    EXPECT_EQ(adId, &e->adId());
  }

  std::vector<std::pair<const ecs::IComponent*, const ScoreComponent*>> rangeForFlag, forEachFlag;
  for (auto [e, flag, score] : flagged.With<ActiveGameComponent, ScoreComponent>())
    rangeForFlag.emplace_back(&flag, &score);
  flagged.With<ActiveGameComponent, ScoreComponent>().ForEach(
      [&](ActiveGameComponent& flag, ScoreComponent& score) { forEachFlag.emplace_back(&flag, &score); });
  EXPECT_EQ(forEachFlag, rangeForFlag);
  EXPECT_EQ(forEachFlag.size(), static_cast<std::size_t>(flagged.count()));
}

const Shape kShapes[] = {
    {"Empty", [](TestContext&, std::vector<TestEntity*>&) {}},
    {"OneMember", [](TestContext& ctx, std::vector<TestEntity*>& es) { MakeMembers(ctx, es, 1); }},
    {"ObjectsSideBySide", [](TestContext& ctx, std::vector<TestEntity*>& es) { MakeMembers(ctx, es, 40); }},
    {"ManyMembersOverSeveralChunks",  // the pools' chunks end inside the group
     [](TestContext& ctx, std::vector<TestEntity*>& es) { MakeMembers(ctx, es, 6000); }},
    {"HolesAndRejoins",
     [](TestContext& ctx, std::vector<TestEntity*>& es) {
       MakeMembers(ctx, es, 30);
       for (std::size_t i : {0u, 7u, 8u, 9u, 29u}) es[i]->RemoveScore();
       es[8]->AddScore(80);
       es[12]->Destroy();
       es[20]->RemoveAdId();
     }},
    {"ObjectsInReverseOrder",  // runs that step backwards
     [](TestContext& ctx, std::vector<TestEntity*>& es) {
       MakeMembers(ctx, es, 20);
       for (TestEntity* e : es) e->RemoveScore();
       for (std::size_t i = 0; i < es.size(); ++i) es[i]->AddScore(static_cast<int>(i));
     }},
    {"ReplacedObjectsBreakTheRuns",
     [](TestContext& ctx, std::vector<TestEntity*>& es) {
       MakeMembers(ctx, es, 30);
       for (std::size_t i : {3u, 4u, 17u}) es[i]->ReplaceScore(static_cast<int>(i) + 100);
       for (std::size_t i : {10u, 25u}) es[i]->ReplaceAdId("b");
     }},
    {"TooScatteredForRuns",  // every other object replaced: read from the columns
     [](TestContext& ctx, std::vector<TestEntity*>& es) {
       MakeMembers(ctx, es, 24);
       for (std::size_t i = 1; i < es.size(); i += 2) es[i]->ReplaceScore(static_cast<int>(i));
     }},
    {"MostLeftAndTheSlotsClosedUp",
     [](TestContext& ctx, std::vector<TestEntity*>& es) {
       MakeMembers(ctx, es, 30);
       for (std::size_t i = 0; i < 20; ++i) es[i]->RemoveScore();
       for (std::size_t i = 0; i < 5; ++i) es[i]->AddScore(static_cast<int>(i));
     }},
};

INSTANTIATE_TEST_SUITE_P(Shapes, ForEachShapeTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& testInfo) {
                           return std::string(testInfo.param.name);
                         });

// Changes made by the function halfway through a walk over two columns whose runs break at
// different members, as the range-for sees them.
TEST(GroupWalk, ForEachOverTwoColumnsFollowsChangesAhead) {
  TestContext ctx;
  auto& group = ctx.GetGroup(ecs::Matcher::AllOf({L::Score, L::AdId}));
  std::vector<TestEntity*> es;
  MakeMembers(ctx, es, 12);
  es[3]->ReplaceAdId("b3");
  es[7]->ReplaceScore(70);
  const auto changeAhead = [&](TestEntity* e) {
    if (e == es[4]) {
      es[6]->ReplaceAdId("c6");
      es[8]->RemoveAdId();
      es[10]->ReplaceScore(100);
      ctx.CreateEntity()->AddScore(120);  // no AdId: not a member
      es.push_back(ctx.CreateEntity());
      es.back()->AddScore(130);
      es.back()->AddAdId("a13");
    }
  };
  std::vector<std::string> rows;
  group.With<ScoreComponent, AdIdComponent>().ForEach([&](TestEntity* e, ScoreComponent& score, AdIdComponent& adId) {
    EXPECT_EQ(&score, &e->score()) << "row of Entity_" << e->creationIndex();
    EXPECT_EQ(&adId, &e->adId()) << "row of Entity_" << e->creationIndex();
    rows.push_back(adId.Value + ":" + std::to_string(score.Value));
    changeAhead(e);
  });
  EXPECT_THAT(rows, ElementsAreArray({"a0:0", "a1:1", "a2:2", "b3:3", "a4:4", "a5:5", "c6:6", "a7:70", "a9:9",
                                      "a10:100", "a11:11", "a13:130"}));
}

// A function that throws ends the walk there and the exception reaches the caller; the group
// is changed and walked as before.
TEST(GroupWalk, ForEachEndsWhenTheFunctionThrows) {
  Walked w;
  std::vector<int> seen;
  EXPECT_THROW(w.group.With<ScoreComponent>().ForEach([&](ScoreComponent& score) {
    seen.push_back(score.Value);
    if (score.Value == 3) throw std::runtime_error("stop");
  }),
               std::runtime_error);
  EXPECT_THAT(seen, ElementsAreArray({0, 1, 2, 3}));
  for (int i = 0; i < 6; ++i) w.es[static_cast<std::size_t>(i)]->RemoveScore();
  EXPECT_THAT(WalkScores(w.group), ElementsAreArray({6, 7}));
}

TEST(GroupWalk, ColumnMadeLateStartsFromTheMembersInOrder) {
  Walked w;
  w.es[0]->RemoveScore();
  w.es[0]->AddScore(9);
  w.es[4]->Destroy();
  EXPECT_THAT(WalkScores(w.group), ElementsAreArray({1, 2, 3, 5, 6, 7, 9}));
}

// Iterators stepped without being read (std::next) pass one member per step, over holes,
// in both walks.
TEST(GroupWalk, StepsThatAreNotReadPassOneMemberEach) {
  Walked w;
  w.es[0]->Destroy();
  w.es[4]->RemoveScore();
  w.es[5]->RemoveScore();
  const std::vector<int> members = {1, 2, 3, 6, 7};
  const auto walk = w.group.With<ScoreComponent>();
  for (std::size_t k = 0; k < members.size(); ++k) {
    auto [e, score] = *std::next(walk.begin(), static_cast<std::ptrdiff_t>(k));
    EXPECT_EQ(score.Value, members[k]) << "typed walk, step " << k;
    EXPECT_EQ((*std::next(w.group.begin(), static_cast<std::ptrdiff_t>(k)))->score().Value, members[k])
        << "plain walk, step " << k;
  }
  EXPECT_TRUE(std::next(walk.begin(), static_cast<std::ptrdiff_t>(members.size())) == walk.end());
  EXPECT_TRUE(std::next(w.group.begin(), static_cast<std::ptrdiff_t>(members.size())) == w.group.end());
  EXPECT_TRUE(std::next(walk.begin(), 2) == std::next(std::next(walk.begin()), 1));
  EXPECT_FALSE(std::next(walk.begin(), 2) == std::next(walk.begin(), 3));
}

TEST(GroupWalk, TwoComponentsOfAnAllOfGroupAndTheNoneOfSet) {
  TestContext ctx;
  auto& group = ctx.GetGroup(ecs::Matcher::AllOf({L::Score, L::AdId}).NoneOf({L::Destroyed}));
  std::vector<TestEntity*> es;
  for (int i = 0; i < 5; ++i) {
    es.push_back(ctx.CreateEntity());
    es.back()->AddScore(i);
    es.back()->AddAdId("a" + std::to_string(i));
  }
  auto walk = [&] {
    std::vector<std::string> out;
    for (auto [e, score, adId] : group.With<ScoreComponent, AdIdComponent>()) {
      EXPECT_EQ(&score, &e->score());
      EXPECT_EQ(&adId, &e->adId());
      out.push_back(adId.Value + ":" + std::to_string(score.Value));
    }
    return out;
  };
  EXPECT_THAT(walk(), ElementsAreArray({"a0:0", "a1:1", "a2:2", "a3:3", "a4:4"}));
  es[1]->isDestroyed(true);  // leaves through the none-of set
  es[2]->ReplaceAdId("b2");
  es[3]->RemoveScore();
  es[3]->AddScore(33);  // rejoins at the end
  es[1]->isDestroyed(false);
  EXPECT_THAT(walk(), ElementsAreArray({"a0:0", "b2:2", "a4:4", "a3:33", "a1:1"}));
  // one column serves walks over fewer or reordered components
  std::vector<int> scores;
  for (auto [e, adId, score] : group.With<AdIdComponent, ScoreComponent>()) scores.push_back(score.Value);
  EXPECT_THAT(scores, ElementsAreArray({0, 2, 4, 33, 1}));
}

// Two columns whose runs of neighbouring objects break at different members, read whole and
// with changes made halfway through the walk.
TEST(GroupWalk, ColumnsWhoseRunsBreakAtDifferentMembers) {
  TestContext ctx;
  auto& group = ctx.GetGroup(ecs::Matcher::AllOf({L::Score, L::AdId}));
  std::vector<TestEntity*> es;
  for (int i = 0; i < 12; ++i) {
    es.push_back(ctx.CreateEntity());
    es.back()->AddScore(i);
    es.back()->AddAdId("a" + std::to_string(i));
  }
  es[3]->ReplaceAdId("b3");
  es[7]->ReplaceScore(70);
  es[9]->RemoveScore();  // a hole, then a member again at the end
  es[9]->AddScore(90);
  auto walk = [&](const std::function<void(TestEntity*)>& body) {
    std::vector<std::string> out;
    for (auto [e, score, adId] : group.With<ScoreComponent, AdIdComponent>()) {
      EXPECT_EQ(&score, &e->score()) << "row of Entity_" << e->creationIndex();
      EXPECT_EQ(&adId, &e->adId()) << "row of Entity_" << e->creationIndex();
      out.push_back(adId.Value + ":" + std::to_string(score.Value));
      if (body) body(e);
    }
    return out;
  };
  EXPECT_THAT(walk({}), ElementsAreArray({"a0:0", "a1:1", "a2:2", "b3:3", "a4:4", "a5:5", "a6:6", "a7:70", "a8:8",
                                          "a10:10", "a11:11", "a9:90"}));
  const auto changeAhead = [&](TestEntity* e) {
    if (e == es[4]) {
      es[6]->ReplaceAdId("c6");
      es[8]->RemoveAdId();
      es[10]->ReplaceScore(100);
    }
  };
  EXPECT_THAT(walk(changeAhead), ElementsAreArray({"a0:0", "a1:1", "a2:2", "b3:3", "a4:4", "a5:5", "c6:6", "a7:70",
                                                   "a10:100", "a11:11", "a9:90"}));
  EXPECT_THAT(walk({}), ElementsAreArray({"a0:0", "a1:1", "a2:2", "b3:3", "a4:4", "a5:5", "c6:6", "a7:70", "a10:100",
                                          "a11:11", "a9:90"}));
}

// A flag's members all hold its one shared object: a walk over it and a data component.
TEST(GroupWalk, AFlagColumnAndADataColumn) {
  TestContext ctx;
  auto& group = ctx.GetGroup(ecs::Matcher::AllOf({L::ActiveGame, L::Score}));
  std::vector<TestEntity*> es;
  for (int i = 0; i < 9; ++i) {
    es.push_back(ctx.CreateEntity());
    es.back()->isActiveGame(true);
    es.back()->AddScore(i);
  }
  es[4]->isActiveGame(false);
  es[6]->ReplaceScore(60);
  std::vector<int> scores;
  for (auto [e, flag, score] : group.With<ActiveGameComponent, ScoreComponent>()) {
    EXPECT_EQ(&flag, &e->GetComponent(L::ActiveGame));
    EXPECT_EQ(&score, &e->score());
    scores.push_back(score.Value);
  }
  EXPECT_THAT(scores, ElementsAreArray({0, 1, 2, 3, 5, 60, 7, 8}));
}

// A handler of one group that walks another group holding the same entity reads the new
// object: every column takes up a replace before anything is announced.
TEST(GroupWalk, HandlersOfAReplaceReadTheNewObjectInEveryGroup) {
  TestContext ctx;
  auto& scores = ctx.GetGroup(TestMatcher::Score());
  auto& both = ctx.GetGroup(ecs::Matcher::AllOf({L::Score, L::AdId}));
  TestEntity* e = ctx.CreateEntity();
  e->AddScore(1);
  e->AddAdId("x");
  std::vector<int> heard;
  auto readBoth = [&] {
    for (auto [member, score] : both.With<ScoreComponent>()) heard.push_back(score.Value);
  };
  auto readScores = [&] {
    for (auto [member, score] : scores.With<ScoreComponent>()) heard.push_back(score.Value);
  };
  readBoth();
  readScores();
  heard.clear();
  scores.OnEntityUpdated.Add([&](auto&, TestEntity*, int, ecs::IComponent*, ecs::IComponent*) { readBoth(); });
  both.OnEntityRemoved.Add([&](auto&, TestEntity*, int, ecs::IComponent*) { readScores(); });
  e->ReplaceScore(2);
  EXPECT_THAT(heard, ElementsAreArray({2, 2}));
}

TEST(GroupWalk, AComponentTheMatcherDoesNotRequireIsAnError) {
  TestContext ctx;
  ctx.CreateEntity()->AddScore(1);
  auto& scores = ctx.GetGroup(TestMatcher::Score());
  auto& any = ctx.GetGroup(ecs::Matcher::AnyOf({L::Score, L::AdId}));
  for (ecs::Group<TestEntity>* g : {&scores, &any}) {
    try {
      (void)g->With<AdIdComponent>();
      ADD_FAILURE() << "expected a MatcherError for " << g->ToString();
    } catch (const ecs::MatcherError& e) {
      EXPECT_THAT(e.what(), HasSubstr("Cannot walk " + g->ToString()));
      EXPECT_THAT(e.what(), HasSubstr("ecstest::AdIdComponent"));
    }
  }
  EXPECT_THAT(WalkScores(scores), ElementsAreArray({1}));  // the failed call changed nothing
}

}  // namespace
}  // namespace ecstest
