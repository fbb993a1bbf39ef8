// A long, seeded sequence of mixed changes, some made from inside group walks and group
// announcements; after every step each group, collector and index must agree with a plain
// recomputation from the live entities.

#include "test_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace ecstest {
namespace {

// How the typed walks of the sequence go: by range-for or by ForEach.
enum class Walk { RangeFor, ForEach };

class ConsistencyTest : public ::testing::TestWithParam<std::tuple<unsigned, Walk>> {};

// Each of the 3000 steps picks a live entity, if there is one, and an operation, applies it and
// brings a small model of the collector up to date. Then the groups, the typed walks, the index
// and the collector are compared with the live entities and that model.
TEST_P(ConsistencyTest, GroupsCollectorsAndIndicesFollowEveryChange) {
  const Walk walkForm = std::get<1>(GetParam());
  // The engine gives the same numbers for a seed on every platform, but uniform_int_distribution
  // doesn't have to, so replaying a failing step needs the same standard library.
  std::mt19937 rng(std::get<0>(GetParam()));
  TestContext ctx;
  const std::vector<ecs::Matcher> matchers = {
      ecs::Matcher::AllOf({L::AdId}),
      ecs::Matcher::AllOf({L::AdId, L::Score}),
      ecs::Matcher::AnyOf({L::Score, L::ActiveGame}).NoneOf({L::Destroyed}),
      ecs::Matcher::AllOf({L::ActiveGame}),
  };
  // groups[g] belongs to matchers[g]; the checks rely on the two having the same order.
  std::vector<ecs::Group<TestEntity>*> groups;
  for (const auto& m : matchers) groups.push_back(&ctx.GetGroup(m));
  auto collector = ctx.CreateCollector(matchers[1], ecs::GroupEvent::AddedOrRemoved);
  auto index = std::make_shared<ecs::PrimaryEntityIndex<TestEntity, std::string>>(
      "AdId", *groups[0], [](TestEntity*, ecs::IComponent* c) { return static_cast<AdIdComponent*>(c)->Value; });
  ctx.AddEntityIndex(index);
  auto& byAdId = *index;
  // A handler that sometimes destroys an entity as it joins the flag group.
  groups[3]->OnEntityAdded.Add([&](auto&, TestEntity* e, int, ecs::IComponent*) {
    // The destruction happens inside isActiveGame, while the join is still being announced: an
    // entity with score 14 that gets the flag is already destroyed when the call returns.
    if (e->hasScore() && e->score().Value % 7 == 0) e->Destroy();
  });

  // Typed walks keep their columns from here on; each step checks them against the entities.
  auto typedWalk = [&](std::size_t g) {
    std::vector<TestEntity*> out;
    if (walkForm == Walk::ForEach) {
      if (g == 0) {
        groups[0]->With<AdIdComponent>().ForEach([&](TestEntity* x, AdIdComponent& adId) {
          // Compares addresses: the column must give the component the entity has now, not one
          // that was replaced.
          EXPECT_EQ(&adId, &x->adId());
          out.push_back(x);
        });
      } else if (g == 1) {
        groups[1]->With<ScoreComponent, AdIdComponent>().ForEach(
            [&](TestEntity* x, ScoreComponent& score, AdIdComponent& adId) {
              EXPECT_EQ(&score, &x->score());
              EXPECT_EQ(&adId, &x->adId());
              out.push_back(x);
            });
      } else if (g == 3) {
        groups[3]->With<ActiveGameComponent>().ForEach([&](TestEntity* x, ActiveGameComponent& flag) {
          EXPECT_EQ(&flag, &x->GetComponent(L::ActiveGame));
          out.push_back(x);
        });
      } else {
        // Members of group 2 may have Score or ActiveGame, so neither component is certain to be
        // there for a typed walk, and the plain walk is used.
        for (TestEntity* x : *groups[g]) out.push_back(x);
      }
    } else if (g == 0) {
      for (auto [x, adId] : groups[0]->With<AdIdComponent>()) {
        EXPECT_EQ(&adId, &x->adId());
        out.push_back(x);
      }
    } else if (g == 1) {
      for (auto [x, score, adId] : groups[1]->With<ScoreComponent, AdIdComponent>()) {
        EXPECT_EQ(&score, &x->score());
        EXPECT_EQ(&adId, &x->adId());
        out.push_back(x);
      }
    } else if (g == 3) {
      for (auto [x, flag] : groups[3]->With<ActiveGameComponent>()) {
        EXPECT_EQ(&flag, &x->GetComponent(L::ActiveGame));
        out.push_back(x);
      }
    } else {
      for (TestEntity* x : *groups[g]) out.push_back(x);
    }
    return out;
  };
  for (std::size_t g = 0; g < matchers.size(); ++g) typedWalk(g);

  std::set<TestEntity*> expectedCollected;
  auto pick = [&]() -> TestEntity* {
    auto all = ctx.GetEntities();
    if (all.empty()) return nullptr;
    return all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(rng)];
  };
  // Creation indices don't repeat within this sequence, so the primary index meets no key twice.
  // Writing the same key again is still a replacement that the collector gathers.
  auto key = [](TestEntity* e) { return "k" + std::to_string(e->creationIndex()); };
  auto snapshotMembership = [&](TestEntity* e) { return e && e->isEnabled() && matchers[1].Matches(*e); };

  for (int step = 0; step < 3000; ++step) {
    TestEntity* e = pick();
    // Has to be read before the operation; the model below compares it with the state afterwards.
    const bool wasIn = snapshotMembership(e);
    const int op = std::uniform_int_distribution<int>(0, 10)(rng);
    bool replacedAdIdOrScore = false;
    switch (op) {
      case 0:
      case 1:
        ctx.CreateEntity();
        e = nullptr;
        break;
      case 2:
        if (e) e->Destroy();
        break;
      case 3:
        if (e) {
          e->ReplaceAdId(key(e));
          replacedAdIdOrScore = true;
        }
        break;
      case 4:
        if (e && e->hasAdId()) e->RemoveAdId();
        break;
      case 5:
        if (e) {
          e->ReplaceScore(std::uniform_int_distribution<int>(0, 50)(rng));
          replacedAdIdOrScore = true;
        }
        break;
      case 6:
        if (e && e->hasScore()) e->RemoveScore();
        break;
      case 7:
        if (e) e->isActiveGame(!e->isActiveGame());
        break;
      case 8:
        if (e && e->isEnabled()) e->isDestroyed(!e->isDestroyed());
        break;
      case 9:  // change entities while walking a group directly
        // Creation index 9 loses AdId, 10 is destroyed, 15 loses AdId because the first test wins,
        // and 7 stays. The walk has to go on although its current member leaves.
        for (TestEntity* x : *groups[0]) {
          if (x->creationIndex() % 3 == 0)
            x->RemoveAdId();
          else if (x->creationIndex() % 5 == 0)
            x->Destroy();
        }
        e = nullptr;
        break;
      case 10: {  // the same through a typed walk
        // Score 4 loses AdId, 5 is destroyed, 6 is replaced by 7, and 7 is left alone. The new
        // value is computed before the replacement, so score is not read afterwards.
        auto change = [](TestEntity* x, ScoreComponent& score) {
          if (score.Value % 4 == 0)
            x->RemoveAdId();
          else if (score.Value % 4 == 1)
            x->Destroy();
          else if (score.Value % 4 == 2)
            x->ReplaceScore(score.Value + 1);
        };
        if (walkForm == Walk::ForEach)
          groups[1]->With<ScoreComponent, AdIdComponent>().ForEach(
              [&](TestEntity* x, ScoreComponent& score, AdIdComponent&) { change(x, score); });
        else
          for (auto [x, score, adId] : groups[1]->With<ScoreComponent, AdIdComponent>()) change(x, score);
        e = nullptr;
        break;
      }
    }
    if (e) {
      const bool isIn = snapshotMembership(e);
      // The collector gathers an entity that joined, left or had a component replaced within the
      // group. Giving AdId to an entity with a score is a join; a new score for one without AdId
      // stays outside the group and is not expected.
      if (wasIn != isIn || (wasIn && isIn && replacedAdIdOrScore)) expectedCollected.insert(e);
    }
    // The walks change many entities that the model doesn't follow, so both sides start again from
    // empty.
    if (op == 9 || op == 10) {
      expectedCollected.clear();
      collector->ClearCollectedEntities();
    }

    const auto live = ctx.GetEntities();
    for (std::size_t g = 0; g < matchers.size(); ++g) {
      std::vector<TestEntity*> expected;
      for (TestEntity* x : live)
        if (matchers[g].Matches(*x)) expected.push_back(x);
      std::vector<TestEntity*> walked;
      for (TestEntity* x : *groups[g]) walked.push_back(x);
      // The typed walk must agree with the plain one in order as well. The live entities may come
      // in another order, so that comparison is made on sorted vectors.
      ASSERT_EQ(typedWalk(g), walked) << "typed walk of group " << g << " at step " << step;
      auto sortedWalk = walked;
      std::sort(sortedWalk.begin(), sortedWalk.end());
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(sortedWalk, expected) << "group " << g << " at step " << step;
      ASSERT_EQ(groups[g]->count(), static_cast<int>(expected.size()));
      for (TestEntity* x : live) ASSERT_EQ(groups[g]->ContainsEntity(x), matchers[g].Matches(*x));
      // join order: creation order is not required, but the walk has no repeats
      ASSERT_EQ(std::set<TestEntity*>(walked.begin(), walked.end()).size(), walked.size());
    }
    for (TestEntity* x : live) {
      if (x->hasAdId()) {
        ASSERT_EQ(byAdId.GetEntity(x->adId().Value), x);
      }
    }
    // Every holder of an AdId was found above; with equal sizes the index can't have an old key
    // left over.
    ASSERT_EQ(byAdId.size(), static_cast<std::size_t>(groups[0]->count()));
    for (TestEntity* x : collector->collectedEntities()) ASSERT_TRUE(x->IsRetainedBy(collector.get()));
    if (op != 9 && op != 10 && op != 0 && op != 1 && e) {
      ASSERT_EQ(collector->Contains(e), expectedCollected.count(e) != 0) << "step " << step << " op " << op;
    }
    // Starts at step 0 and lets go of destroyed entities now and then, so that their objects can
    // be reused in later steps.
    if (step % 97 == 0) {
      collector->ClearCollectedEntities();
      expectedCollected.clear();
    }
  }
  // The collector has to go first: its holds on destroyed entities would keep the retained count
  // above 0.
  collector.reset();
  ctx.Reset();
  EXPECT_EQ(ctx.count(), 0);
  EXPECT_EQ(ctx.retainedEntitiesCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ConsistencyTest,
                         ::testing::Combine(::testing::Values(1u, 2u, 3u, 42u),
                                            ::testing::Values(Walk::RangeFor, Walk::ForEach)),
                         [](const ::testing::TestParamInfo<std::tuple<unsigned, Walk>>& testInfo) {
                           return (std::get<1>(testInfo.param) == Walk::ForEach ? "ForEach" : "RangeFor") +
                                  std::to_string(std::get<0>(testInfo.param));
                         });

}  // namespace
}  // namespace ecstest
